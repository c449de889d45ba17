// The engine program's entry: prepares the process and runs the main script loop.
#pragma once

// argv0: the path the program was started by. Returns the process exit code.
int runEngineProgram(const char* argv0);
