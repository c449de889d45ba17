// Own-script words bound to Lua functions: the handler that calls the Lua global of the word.
#pragma once

// Calls the Lua global `name` with the statement's arguments; with a result kind, its one result
// goes into the variable named by the last argument.
void callLuaFunc(const char* name, const char* args, int length);
