// The engine program's entry: prepares the process and runs the main script loop.
#pragma once

// Exit code of a run that ended because a start-up step failed (a `screen` whose display set-up
// failed); 0 while none did. The entry returns it.
extern int g_nExitCode;

// argv0: the path the program was started by. Returns the process exit code: 1 when the start-up
// failed (the script container or the start script) or g_nExitCode when a start-up step set it,
// else the value of the quit message when the run ended on one, else 1 when the settings file
// could not be written at the end, else 0; 128 + the signal number when SIGTERM, SIGINT or SIGHUP
// ended it (the settings are written as at any end).
int runEngineProgram(const char* argv0);
