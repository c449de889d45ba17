// Chunks that scripts compile inside the state (load, loadstring, loadfile, dofile) read their
// string literals by the same Shift-JIS rules as the engine's files: their text goes through the
// literal pass before Lua's own load gets it. Precompiled chunks pass unchanged.
#include "script_runtime/lua/lua_sjis_load.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/os/file_system.h"
#include "script_runtime/lua/lua_source.h"

namespace {

// Replaces the chunk text at the index by its rewritten form, unless it is precompiled.
void rewriteChunkAt(lua_State* L, int index) {
  size_t n = 0;
  const char* s = lua_tolstring(L, index, &n);
  if (n > 0 && s[0] == LUA_SIGNATURE[0]) return;
  const std::string rewritten = rewriteSjisLiterals(std::string_view(s, n));
  lua_pushlstring(L, rewritten.data(), rewritten.size());
  lua_replace(L, index);
}

int failure(lua_State* L, const std::string& message) {
  lua_pushnil(L);
  lua_pushlstring(L, message.data(), message.size());
  return 2;
}

// Calls the function in the upvalue with every value on the stack; returns all its results.
int forwardTo(lua_State* L, int upvalue) {
  const int n = lua_gettop(L);
  lua_pushvalue(L, lua_upvalueindex(upvalue));
  lua_insert(L, 1);
  lua_call(L, n, LUA_MULTRET);
  return lua_gettop(L);
}

// Joins the pieces a reader function gives into the chunk's text (at index 1); false with nil and
// the message pushed when the reader fails, as load answers then.
bool readPieces(lua_State* L, int* results) {
  std::string text;
  for (;;) {
    lua_pushvalue(L, 1);
    if (lua_pcall(L, 0, 1, 0) != LUA_OK) {
      *results = failure(L, lua_tostring(L, -1) ? lua_tostring(L, -1) : "(error object is not a string)");
      return false;
    }
    if (lua_isnil(L, -1)) break;
    if (!lua_isstring(L, -1)) {
      *results = failure(L, "reader function must return a string");
      return false;
    }
    size_t n = 0;
    const char* piece = lua_tolstring(L, -1, &n);
    if (n == 0) break;
    text.append(piece, n);
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  lua_pushlstring(L, text.data(), text.size());
  lua_replace(L, 1);
  return true;
}

// load(ld [, source [, mode [, env]]]); upvalue 1 is Lua's own load.
int sjisLoad(lua_State* L) {
  const int type = lua_type(L, 1);
  if (type == LUA_TSTRING || type == LUA_TFUNCTION) {
    if (lua_isnoneornil(L, 2)) {  // the default name: the original text, or "=(load)"
      lua_settop(L, std::max(lua_gettop(L), 2));
      if (type == LUA_TSTRING) lua_pushvalue(L, 1);
      else lua_pushliteral(L, "=(load)");
      lua_replace(L, 2);
    }
    int results = 0;
    if (type == LUA_TFUNCTION && !readPieces(L, &results)) return results;
    rewriteChunkAt(L, 1);
  }
  return forwardTo(L, 1);
}

// The text of a script file as Lua's loadfile takes it: a byte-order mark and a first line
// starting with '#' are left out (the line's end is kept, so lines keep their numbers).
bool readChunkFile(const std::string& path, std::string& text) {
  std::FILE* f = platform::openStream(path, "rb");
  if (!f) return false;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  if (!text.empty() && text[0] == '#') text.erase(0, std::min(text.find('\n'), text.size()));
  return ok;
}

// loadfile([filename [, mode [, env]]]); upvalue 1 is the replaced load, upvalue 2 Lua's own
// loadfile, which keeps standard input.
int sjisLoadfile(lua_State* L) {
  if (lua_isnoneornil(L, 1)) return forwardTo(L, 2);
  const std::string path = luaL_checkstring(L, 1);
  std::string text;
  if (!readChunkFile(path, text)) return failure(L, "cannot open " + path + ": " + std::strerror(errno));
  const bool withEnv = !lua_isnone(L, 3);
  lua_settop(L, 3);
  lua_pushlstring(L, text.data(), text.size());
  lua_replace(L, 1);
  lua_pushfstring(L, "@%s", path.c_str());
  lua_insert(L, 2);
  if (!withEnv) lua_settop(L, 3);
  return forwardTo(L, 1);
}

// dofile([filename]); upvalue 1 is the replaced loadfile.
int sjisDofile(lua_State* L) {
  luaL_optstring(L, 1, nullptr);
  lua_settop(L, 1);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, 1);
  lua_call(L, 1, 2);
  if (lua_isnil(L, -2)) return lua_error(L);
  lua_pop(L, 1);
  lua_call(L, 0, LUA_MULTRET);
  return lua_gettop(L) - 1;
}

}  // namespace

void installSjisLoaders(lua_State* L) {
  lua_getglobal(L, "load");
  lua_pushcclosure(L, sjisLoad, 1);
  lua_getglobal(L, "loadstring");
  if (!lua_isnil(L, -1)) {
    lua_pushvalue(L, -2);
    lua_setglobal(L, "loadstring");
  }
  lua_pop(L, 1);
  lua_pushvalue(L, -1);
  lua_setglobal(L, "load");
  lua_getglobal(L, "loadfile");
  lua_pushcclosure(L, sjisLoadfile, 2);  // the replaced load and Lua's loadfile
  lua_pushvalue(L, -1);
  lua_setglobal(L, "loadfile");
  lua_pushcclosure(L, sjisDofile, 1);
  lua_setglobal(L, "dofile");
}
