// The settings tool's entry: the start script, the window and its pages, the device probe, the
// message loop, and the restart of the calling program at the end.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace setting {

// The whole program: argv0 the path it was started by, args the arguments after it. Returns the
// quit code, or 0 when the start-up stops.
int runSetting(const char* argv0, const std::vector<std::string>& args);

// Start-up in the program folder up to the shown window; false when the tool is to end (the reason
// was reported, or another copy or the game was brought to the front).
bool startSetting(const std::vector<std::string>& args);
// One pass of the message loop: every waiting message, then (when none waits) a preview step on the
// Message page and a redraw when needed. False when the quit message came; code then holds its code.
bool runSettingPass(int& code);
// How long the loop may rest after a pass: 0 while a frame is owed, the preview's time on the
// Message page, else -1 (until the player acts).
int settingRestMs();
// Rests between passes without polling, that long or until the player acts.
void restSetting();
int runSettingLoop();
// Turns runSettingLoop has taken (a pass and a rest each) since the program started: tests count
// them over a rest.
uint64_t settingLoopTurns();
// Destroys the window, starts the restart program when there is one, and forgets the controls.
void endSetting();

}  // namespace setting
