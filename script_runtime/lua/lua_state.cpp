// The engine's Lua state: made on the first loadLua, filled with the standard libraries and the
// system functions, and ended by an error or `end`. An ended state is closed only when no run of
// the engine is inside it any more, and its holder is cleared so the next loadLua makes a new one.
#include "script_runtime/lua/lua_state.h"

#include <optional>
#include <string>
#include <string_view>

#include "core/error_report.h"
#include "core/file_access.h"
#include "core/script_position.h"
#include "script_runtime/lua/lua_binding.h"
#include "script_runtime/lua/lua_end.h"
#include "script_runtime/lua/lua_sjis_load.h"
#include "script_runtime/lua/lua_sjis_strings.h"
#include "script_runtime/lua/lua_source.h"
#include "script_runtime/lua/lua_system_functions.h"
#include "script_runtime/machine_life.h"
#include "script_runtime/script_container.h"
#include "script_runtime/script_binding.h"

lua_State* g_pLuaState = nullptr;

namespace {

int collectGarbage(lua_State* L) {
  lua_gc(L, LUA_GCCOLLECT, 0);
  return 0;
}

void closeLua(lua_State* L) {
  dropLuaEndHook(L);
  // Protected: a finalizer's error outside any call would make the library abort the program.
  if (lua_checkstack(L, 1)) {
    lua_pushcfunction(L, collectGarbage);
    if (lua_pcall(L, 0, 0, 0) != LUA_OK) lua_pop(L, 1);
  }
  lua_close(L);
}

MachineLife<lua_State> g_luaLife(g_pLuaState, closeLua);

class LuaPosition : public ScriptPositionSource {
 public:
  int vmKind() const override { return 2; }
  // Levels from 1: level 0 is the engine command that reports.
  std::vector<TraceLevel> traceLevels() const override {
    std::vector<TraceLevel> levels;
    lua_State* L = static_cast<lua_State*>(g_pCurrentVM);
    if (!L) return levels;
    lua_Debug ar;
    for (int level = 1; lua_getstack(L, level, &ar); ++level) {
      lua_getinfo(L, "nSl", &ar);
      TraceLevel t;
      t.source = ar.source ? ar.source : "";
      t.line = ar.currentline;
      if (ar.name) t.function = ar.name;
      levels.push_back(std::move(t));
    }
    return levels;
  }
};

// A file's text, rewritten and handed to Lua's compiler piece by piece, so that the load of a large
// file stops soon after the program is asked to end: its chunk would not run anyway.
const char* nextLuaFilePiece(lua_State*, void* data, size_t* size) {
  constexpr size_t kPiece = 256 * 1024;
  const std::string_view piece =
      machineRunEnding() ? std::string_view() : static_cast<SjisLiteralPieces*>(data)->next(kPiece);
  *size = piece.size();
  return piece.empty() ? nullptr : piece.data();
}

// Calls the chunk on top of the stack (above `top`) under the message handler.
int callChunk(lua_State* L, int top) {
  lua_pushcfunction(L, luaMessageHandler);
  lua_insert(L, top + 1);
  const int status = lua_pcallk(L, 0, 0, top + 1, 0, nullptr);
  lua_remove(L, top + 1);
  return status;
}

}  // namespace

lua_State** getVMLua(lua_State** out) {
  if (out) *out = g_pLuaState;
  return out;
}

const ScriptPositionSource* luaPositionSource() {
  static const LuaPosition source;
  return &source;
}

LuaRun::LuaRun(lua_State* thread) : running_(thread) { g_luaLife.enter(); }
LuaRun::~LuaRun() { g_luaLife.leave(); }

void endLuaState() { g_luaLife.end(); }
void closeEndedLuaState() { g_luaLife.closeIfEnded(); }
bool luaStateUsable() { return g_luaLife.usable(); }

lua_State* createLuaState() {
  lua_State* L = luaL_newstate();
  if (!L) return nullptr;
  luaL_openlibs(L);
  installLuaCoroutineNaming(L);
  installSjisStringLibrary(L);
  installSjisLoaders(L);
  registerLuaSystemFunctions(L);
  return L;
}

int luaMessageHandler(lua_State* L) {
  if (const char* message = lua_tostring(L, 1)) {
    luaL_traceback(L, L, message, 1);
  } else if (!lua_isnoneornil(L, 1) && !luaL_callmeta(L, 1, "__tostring")) {
    lua_pushliteral(L, "(no error message)");
  }
  return 1;
}

int reportLuaErrorOn(lua_State** holder, lua_State* thread, int status) {
  if (status == LUA_OK || lua_isnil(thread, -1)) return 1;
  // A run unwound by the program's end is no author's error: nothing is shown or logged.
  if (!machineRunEnding()) {
    const char* message = lua_tostring(thread, -1);
    errorc(message ? message : "(error object is not a string)", 1);
  }
  lua_pop(thread, 1);
  if (*holder == g_pLuaState) {
    endLuaState();
    closeEndedLuaState();
  } else {
    closeLua(*holder);  // a state of its own, not the engine's
    *holder = nullptr;
  }
  return 0;
}

int reportLuaError(lua_State** holder, int status) { return reportLuaErrorOn(holder, *holder, status); }

void runLuaFileOn(lua_State** holder, lua_State* thread, const char* path, int bind) {
  // The loading command: the file's code writes the names of the commands it calls over it.
  const std::string command = g_szErrorCmd;
  std::string text;
  if (!readMachineFile(path, text)) return;
  const int top = lua_gettop(thread);
  SjisLiteralPieces pieces(text);
  int status = lua_load(thread, nextLuaFilePiece, &pieces, path, nullptr);
  // Asked to end during the load: the chunk (or the error of one cut short) is dropped unrun.
  if (machineRunEnding()) {
    lua_settop(thread, top);
    return;
  }
  if (status == LUA_OK) {
    LuaRun run(thread);
    std::optional<LuaBindingScope> scope;
    if (bind) scope.emplace(*holder);
    status = callChunk(thread, top);
  }
  setErrorCmd(command);
  reportLuaErrorOn(holder, thread, status);
  if (!*holder) return;  // closed by the report
  lua_settop(thread, top);
  closeEndedLuaState();  // `end` ran inside
}

void runLuaFile(lua_State** holder, const char* path, int bind) { runLuaFileOn(holder, *holder, path, bind); }
