// Registration of every script command into the own script's command map, into a Lua state and
// into a Squirrel VM.
#pragma once
#include "script_runtime/script_state.h"

struct lua_State;
struct SQVM;

// Enters the base library, then the engine commands, under the CRC-32 of their names.
void registerCommands(std::unordered_map<uint32_t, CommandHandler>& map);
// Stores the Lua entry of every command offered to Lua as the global of its name.
void registerLuaCommands(lua_State* L);
// Sets the Squirrel entry of every command offered to Squirrel under its name in the root table.
void registerSquirrelCommands(SQVM* v);
