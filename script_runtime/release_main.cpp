// Entry of the engine program.
#include "script_runtime/program_entry.h"

int main(int, char** argv) { return runEngineProgram(argv[0]); }
