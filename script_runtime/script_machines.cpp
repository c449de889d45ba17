// The Squirrel machine's pointer (see script_machines.h); the Lua state's is the Lua embedding's.
#include "script_runtime/script_machines.h"

SQVM* g_pSquirrelVM = nullptr;
