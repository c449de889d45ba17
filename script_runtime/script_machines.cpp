// The script machines' pointers (see script_machines.h).
#include "script_runtime/script_machines.h"

lua_State* g_pLuaState = nullptr;
SQVM* g_pSquirrelVM = nullptr;
