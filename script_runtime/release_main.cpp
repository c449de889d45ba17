// Entry of the engine program.
#include "platform/window/end_signals.h"
#include "script_runtime/program_entry.h"

int main(int, char** argv) { return platform::finishProgram(runEngineProgram(argv[0])); }
