// The launcher's start-up: its folder, its archive, the layout table, the system-file check of the
// header, the window built from the table's rows, and the message loop.
#pragma once
#include <cstdint>
#include <string>

namespace launcher {

// The whole program: argv0 is the path it was started by. Returns the quit code, or 0 when the
// start-up stops.
int runLauncher(const char* argv0);

// Start-up up to the shown window, in the program folder. False when the launcher is to end (the
// reason was reported, or another launcher was brought to the front).
bool startLauncher();
// Builds the pictures and buttons of rows 1 and later in the window; false when a picture cannot be
// loaded (reported).
bool buildLauncherControls();
// The header's check of a system file: warns when the named library is missing.
void checkSystemFile(const std::string& name);
// How long the loop rests for input: 0 while the window owes a frame, else until the player acts or
// the next look for ended programs.
int launcherRestMs();
// Takes and dispatches messages until the quit message, drawing the window when it needs it;
// returns the quit code.
int runLauncherLoop();
// Rests runLauncherLoop has taken (each after a draw and a look for ended programs) since the
// program started: tests count them over a rest.
uint64_t launcherLoopTurns();
// Releases the window, the records, the table, the index and the buffer.
void endLauncher();

}  // namespace launcher
