// The three entry points of a script command around its one body: the own-script entry (argument
// text and length), the Lua entry (a Lua C function returning the command's result count) and the
// Squirrel entry (a native closure returning one value, one array of several, or null); and the
// command table that registration walks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "script_runtime/lua/lua_entry.h"
#include "script_runtime/script_binding.h"
#include "script_runtime/script_state.h"
#include "script_runtime/squirrel/squirrel_entry.h"

using LuaEntry = int (*)(lua_State*);
using SquirrelEntry = SQFUNCTION;

struct CommandEntry {
  const char* name;
  CommandHandler ownEntry;
  LuaEntry luaEntry;            // null for the commands of the own script only
  SquirrelEntry squirrelEntry;  // null for the commands of the own script only
  int luaResults;               // also what the Squirrel entry returns (squirrel_entry.h)
};

// Every engine command in registration order (the base library is registered before them).
const CommandEntry* commandTable(size_t* count);
