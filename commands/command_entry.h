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
  bool built;                   // false: the body reports "未実装" until its family lands
};

// A command name usable as a template argument (one body per pending command needs its name).
template <size_t N>
struct CommandName {
  char text[N];
  constexpr CommandName(const char (&s)[N]) {
    for (size_t i = 0; i < N; ++i) text[i] = s[i];
  }
};

// Body of a command whose family is not built yet: names the command and reports "未実装".
void reportPendingCommand(const char* name);
template <CommandName Name>
void pendingBody(ScriptContext) {
  reportPendingCommand(Name.text);
}

// Every engine command in registration order (the base library is registered before them).
const CommandEntry* commandTable(size_t* count);
