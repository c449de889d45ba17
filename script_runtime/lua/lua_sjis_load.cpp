// Chunks that scripts compile inside the state (load, loadstring, loadfile, dofile and require's
// file searcher) read their string literals by the same Shift-JIS rules as the engine's files:
// their text goes through the literal pass before Lua's own load gets it. Files are game files,
// found in the archives and then in the program folder as loadLua finds them. Precompiled chunks
// pass unchanged.
#include "script_runtime/lua/lua_sjis_load.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "core/file_access.h"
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

// The text of a game file as Lua's loadfile takes it: a byte-order mark and a first line starting
// with '#' are left out (the line's end is kept, so lines keep their numbers). A missing file gives
// Lua's message; one that is there but cannot be read has been reported by the reader.
bool readChunkFile(const std::string& path, std::string& text, std::string& why) {
  if (!gameFileExists(path.c_str())) {
    why = "cannot open " + path + ": " + std::strerror(ENOENT);
    return false;
  }
  if (!loadFileString(path.c_str(), text)) {
    why = "cannot read " + path;
    return false;
  }
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  if (!text.empty() && text[0] == '#') text.erase(0, std::min(text.find('\n'), text.size()));
  return true;
}

// loadfile([filename [, mode [, env]]]); upvalue 1 is the replaced load, upvalue 2 Lua's own
// loadfile, which keeps standard input.
int sjisLoadfile(lua_State* L) {
  if (lua_isnoneornil(L, 1)) return forwardTo(L, 2);
  const std::string path = luaL_checkstring(L, 1);
  std::string text, why;
  if (!readChunkFile(path, text, why)) return failure(L, why);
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

// The game path of a file name made from a package.path template: "./" means the program folder,
// which game paths are relative to already.
std::string gamePathOf(std::string name) {
  while (name.compare(0, 2, "./") == 0) name.erase(0, 2);
  return name;
}

// package.searchers[2] in place of Lua's file searcher: the module name, its dots turned into '/',
// fills each template of package.path; the first game file found is compiled by the replaced
// loadfile. Upvalue 1 is the package table, upvalue 2 that loadfile.
int searchGameModule(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  lua_getfield(L, lua_upvalueindex(1), "path");
  const char* templates = lua_tostring(L, -1);
  if (!templates) return luaL_error(L, "'package.path' must be a string");
  const std::string file = luaL_gsub(L, name, ".", "/");
  std::string tried;
  for (const char* t = templates; *t;) {
    const char* end = std::strchr(t, ';');
    const std::string pattern(t, end ? size_t(end - t) : std::strlen(t));
    t = end ? end + 1 : t + pattern.size();
    if (pattern.empty()) continue;
    std::string candidate;
    for (char c : pattern) candidate += c == '?' ? file : std::string(1, c);
    const std::string path = gamePathOf(candidate);
    if (!gameFileExists(path.c_str())) {
      tried += "\n\tno file '" + candidate + "'";
      continue;
    }
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_pushlstring(L, path.data(), path.size());
    lua_call(L, 1, 2);
    if (lua_isnil(L, -2))
      return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name, path.c_str(), lua_tostring(L, -1));
    lua_pop(L, 1);
    lua_pushlstring(L, path.data(), path.size());
    return 2;
  }
  lua_pushlstring(L, tried.data(), tried.size());
  return 1;
}

// Puts the searcher in place of Lua's file searcher; the replaced loadfile is on top and is popped.
void installModuleSearcher(lua_State* L) {
  lua_getglobal(L, "package");
  if (lua_istable(L, -1)) {
    lua_getfield(L, -1, "searchers");
    if (lua_istable(L, -1)) {
      lua_pushvalue(L, -2);
      lua_pushvalue(L, -4);
      lua_pushcclosure(L, searchGameModule, 2);
      lua_rawseti(L, -2, 2);
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 2);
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
  lua_pushvalue(L, -1);
  lua_pushcclosure(L, sjisDofile, 1);
  lua_setglobal(L, "dofile");
  installModuleSearcher(L);
}
