// The string library of the engine's Lua state: the functions that read Shift-JIS double-byte
// characters whole, replacing Lua's own, and the additions mbsub, mblen and eachmbc.
#pragma once
#include <lua.hpp>

// Replaces lower, upper, reverse, find, match, gmatch, gsub and format in the string table, adds
// mbsub and mblen, and defines the global eachmbc. Runs after the standard libraries are open.
void installSjisStringLibrary(lua_State* L);

int sjisFind(lua_State* L);
int sjisMatch(lua_State* L);
int sjisGmatch(lua_State* L);
int sjisGsub(lua_State* L);
int sjisFormat(lua_State* L);
