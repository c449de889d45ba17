// The Lua column of the script binding: arguments read from the Lua stack, results pushed as the
// function's return values.
#pragma once
#include <lua.hpp>

#include "script_runtime/script_binding.h"

// The column itself, for BindingScope and the tests.
const ScriptBinding& luaColumn();
// Installs the Lua column with the state as the bound machine, and the Lua traceback as the error
// report's position.
void bindLua(lua_State* L);
// Binds Lua to the state for the life of the scope, then restores the caller's language.
class LuaBindingScope : public BindingScope {
 public:
  explicit LuaBindingScope(lua_State* L);
};
