// Lua inside the engine, what only Lua has (embedding_test.cpp runs what Lua and Squirrel share):
// error objects that are not texts, a failed bound call ending the state, the last line of a file,
// modules and files read by require, loadfile and dofile, the plug-in export and the Lua binding's
// conversions.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <climits>
#include <cstring>
#include <set>
#include <string>

#include "commands/command_entry.h"
#include "commands/command_registry.h"
#include "core/error_report.h"
#include "core/archive_writer.h"
#include "core/file_access.h"
#include "savedata/settings_store.h"
#include "script_runtime/func_bind.h"
#include "script_runtime/lua/lua_binding.h"
#include "script_runtime/lua/lua_state.h"
#include "script_runtime/lua/lua_system_functions.h"
#include "script_runtime/script_state.h"
#include "script_runtime/variables.h"
#include "script_runner.h"
#include "support/box_recorder.h"
#include "support/text_checks.h"

namespace {

// Each test starts without a Lua state and leaves none behind.
class LuaGame : public testing::Test {
 protected:
  void SetUp() override { dropState(); }
  void TearDown() override {
    dropState();
    g_mapFuncBind.clear();
    resetSettings();
  }
  static void dropState() {
    endLuaState();
    closeEndedLuaState();
  }
  // Runs script/0.txt with Lua files beside it in the game folder.
  ScriptRunResult play(const std::string& script, const ScriptFiles& luaFiles) {
    for (const auto& [path, text] : luaFiles) dir_.write(path, text);
    return runScripts(dir_, {{"script/0.txt", script}});
  }
  TempDir dir_;
};

// Lua's own error, which the engine's `error` replaces in its state.
lua_CFunction luaOwnError() {
  lua_State* plain = luaL_newstate();
  luaL_openlibs(plain);
  lua_getglobal(plain, "error");
  const lua_CFunction luaError = lua_tocfunction(plain, -1);
  lua_close(plain);
  return luaError;
}

}  // namespace

// The engine's `error` replaces Lua's, so scripts raise texts; a plug-in's function may raise any
// value. Lua's own error stands in for one here, as the global `raise`.
TEST_F(LuaGame, ErrorObjectsThatAreNotTexts) {
  struct Case {
    const char* raise;
    const char* report;
    bool traceback;
  } cases[] = {
      {"raise(42)", "[string \"lua/e.lua\"]:1: 42", true},
      {"raise({})", "(no error message)", false},
      {"raise(setmetatable({}, {__tostring = function() return 'custom' end}))", "custom", false},
      {"raise(setmetatable({}, {__tostring = function() return {} end}))", "(error object is not a string)", false},
      {"raise(nil)", "", false},
  };
  const lua_CFunction luaError = luaOwnError();
  for (const Case& c : cases) {
    dropState();
    g_pLuaState = createLuaState();
    registerLuaCommands(g_pLuaState);
    lua_register(g_pLuaState, "raise", luaError);
    ScriptRunResult r = play("loadLua 'lua/e.lua'\n", {{"lua/e.lua", c.raise}});
    if (!*c.report) {  // a nil error object is no error: nothing is reported and the state lives on
      EXPECT_TRUE(r.boxes.empty()) << r.boxes.front();
      EXPECT_NE(g_pLuaState, nullptr);
      continue;
    }
    ASSERT_EQ(r.boxes.size(), 1u) << c.raise;
    EXPECT_EQ(r.boxes[0].rfind(c.report, 0), 0u) << r.boxes[0];
    EXPECT_EQ(contains(r.boxes[0], "stack traceback:"), c.traceback) << r.boxes[0];
    EXPECT_EQ(g_pLuaState, nullptr) << c.raise;
  }
}

TEST_F(LuaGame, SetRenderTargetBeforeTheScreenIsReported) {
  ScriptRunResult r = play("loadLua 'lua/a.lua'\n", {{"lua/a.lua", "print(tostring(SetRenderTarget2(0, 0)))"}});
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_TRUE(contains(r.boxes[0], "SetRenderTarget2 画面が作成されていません")) << r.boxes[0];
  EXPECT_EQ(r.output, "nil");
}

TEST_F(LuaGame, LastLineWithoutLineFeedRunsAndALoneByteIsDropped) {
  ScriptRunResult r = play("loadLua 'lua/a.lua'\nloadLua 'lua/b.lua'\n",
                           {{"lua/a.lua", "print('a')"}, {"lua/b.lua", "print('b')\r\n)"}});
  EXPECT_TRUE(r.boxes.empty()) << r.boxes.front();
  EXPECT_EQ(r.output, "ab");
}

TEST_F(LuaGame, FailedBoundCallEndsTheStateAndLaterCallsNeverReachIt) {
  ScriptRunResult r = play("cal %1 = 5\nloadLua 'lua/f.lua'\nfuncLua boom, 1\nfuncLua ok, 1\nboom %1\nok %2\nprint 'on'\n",
                           {{"lua/f.lua", "function boom() error2() end\nfunction ok() return 1 end\n"}});
  ASSERT_EQ(r.boxes.size(), 2u);
  EXPECT_TRUE(contains(r.boxes[0], "attempt to call global 'error2'")) << r.boxes[0];
  EXPECT_TRUE(contains(r.boxes[1], "Lua が読み込まれていません")) << r.boxes[1];
  EXPECT_EQ(g_aIntVar[1], 5) << "no result is read from the ended state";
  EXPECT_EQ(r.output, "on");
  EXPECT_EQ(g_pLuaState, nullptr);
}

// A state ended by an error still holds an object whose finalizer fails: closing the state runs it
// (it has no caller to report to), and the program goes on instead of aborting.
TEST_F(LuaGame, AFailingFinalizerDoesNotStopTheProgramWhenTheStateCloses) {
  ScriptRunResult r = play("loadLua 'lua/g.lua'\nprint 'on'\n",
                           {{"lua/g.lua", "local kept = setmetatable({}, {__gc = function() broken() end})\nbroken()\n"}});
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_TRUE(contains(r.boxes[0], "attempt to call global 'broken'")) << r.boxes[0];
  EXPECT_EQ(r.output, "on");
  EXPECT_EQ(g_pLuaState, nullptr);
}

// The standard libraries of a fresh state (the engine's function lists: embedding_test.cpp) and the
// export through which plug-ins reach the state.
TEST_F(LuaGame, LibrariesOfAFreshStateAndThePlugInExport) {
  lua_State* seen = reinterpret_cast<lua_State*>(1);
  EXPECT_EQ(getVMLua(&seen), &seen);
  EXPECT_EQ(seen, nullptr);
  EXPECT_EQ(getVMLua(nullptr), nullptr);

  lua_State* L = createLuaState();
  for (const char* library : {"string", "table", "math", "io", "os", "coroutine", "bit32", "debug", "package"}) {
    lua_getglobal(L, library);
    EXPECT_EQ(lua_type(L, -1), LUA_TTABLE) << library;
    lua_pop(L, 1);
  }
  lua_close(L);

  ScriptRunResult r = play("loadLua 'lua/a.lua'\n", {{"lua/a.lua", "x = 1\n"}});
  ASSERT_NE(g_pLuaState, nullptr);
  EXPECT_EQ(*getVMLua(&seen), g_pLuaState);
}

// Every way Lua reads a game file (require, loadfile, dofile) finds it as loadLua does, in the
// archives and then in the program folder, and reads its literals by the Shift-JIS rules: ソ
// (0x83 0x5C) before n stays 3 bytes, and ゾ (0x83 0x5D) before ]] stays inside its long string.
TEST_F(LuaGame, ModulesAndFilesFromTheGameReadShiftJisLiterals) {
  const std::string module = "return { s = 'ソn', t = [[ゾ]] }\n";
  dir_.write("folder_mod.lua", module);
  std::FILE* f = std::fopen(dir_.file("arc0.dat").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::string error;
  ASSERT_TRUE(writeArchive(f, {PackItem("pkg/packed_mod.lua", module)}, &error)) << error;
  std::fclose(f);
  struct Case {
    const char* code;
    const char* printed;
  } cases[] = {
      {"local m = require('folder_mod') print(#m.s, #m.t)", "32"},
      {"local m = require('pkg.packed_mod') print(#m.s, #m.t)", "32"},
      {"local m = loadfile('pkg/packed_mod.lua')() print(#m.s, #m.t)", "32"},
      {"local m = loadfile('folder_mod.lua')() print(#m.s, #m.t)", "32"},
      {"local m = dofile('pkg/packed_mod.lua') print(#m.s, #m.t)", "32"},
      // What is not there is told as Lua tells it, without a box.
      {"local ok, why = pcall(require, 'missing_mod') print(tostring(ok), ' ', tostring(why:find(\"no file './missing_mod.lua'\", 1, true) ~= nil))",
       "false true"},
      {"print(select(2, loadfile('missing.lua')))", "cannot open missing.lua: No such file or directory"},
  };
  for (const Case& c : cases) {
    dropState();
    ScriptRunResult r = play("loadLua 'lua/m.lua'\n", {{"lua/m.lua", std::string(c.code) + "\n"}});
    EXPECT_TRUE(r.boxes.empty()) << c.code << ": " << r.boxes.front();
    EXPECT_EQ(r.output, c.printed) << c.code;
  }
}

namespace {

// A body that reads its arguments through the binding the way commands do and pushes what it saw.
void probeBody(ScriptContext c) {
  const int values[] = {g_scriptBinding.argCount[0](c), g_scriptBinding.argCount[1](c),
                        g_scriptBinding.getInt(c, 1), g_scriptBinding.getInt(c, 2),
                        g_scriptBinding.getIntWide(c, 3), g_scriptBinding.getInt(c, 3),
                        g_scriptBinding.argType(c, 4) == g_scriptBinding.stringType,
                        g_scriptBinding.getInt(c, 5), g_scriptBinding.isIntTarget(c, 9)};
  g_scriptBinding.newList(c);
  for (int k = 0; k < 9; ++k) {
    g_scriptBinding.setInt(c, k + 1, values[k]);
    g_scriptBinding.appendList(c, k + 1);
  }
  int n = 0;
  g_scriptBinding.setStringLen(c, 10, g_scriptBinding.getStringLen(c, 6, &n), n);
}

}  // namespace

TEST(LuaBinding, ArgumentsConvertAsTheOwnScriptsDo) {
  lua_State* L = luaL_newstate();
  bindLua(L);
  EXPECT_EQ(g_scriptBinding.vmKind, 2);
  EXPECT_EQ(g_nNumberType, LUA_TNUMBER);
  EXPECT_EQ(g_pCurrentVM, L);
  lua_pushcfunction(L, (luaEntry<probeBody, 10>));
  lua_pushnumber(L, 2.9);
  lua_pushnumber(L, -2.9);
  lua_pushnumber(L, 4294967295.0);
  lua_pushliteral(L, "text");
  lua_pushliteral(L, " 12 ");
  lua_newtable(L);
  ASSERT_EQ(lua_pcall(L, 6, LUA_MULTRET, 0), LUA_OK) << lua_tostring(L, -1);
  ASSERT_EQ(lua_gettop(L), 10);
  const lua_Integer expected[] = {6, 7, 2, -2, -1, INT_MIN, 1, 12, 1};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(lua_tointeger(L, k + 1), expected[k]) << k;
  EXPECT_STREQ(lua_tostring(L, 10), "") << "a table reads as an empty text";
  bindOwnScript();
  EXPECT_EQ(g_scriptBinding.vmKind, 1);
  EXPECT_EQ(g_pCurrentVM, nullptr);
  lua_close(L);
}

// The state's coroutine.resume and coroutine.wrap name the coroutine they run (for the program's
// end); to the script they answer as the library's own: values both ways, errors and their
// positions, dead and running coroutines, bad arguments. Lua's own error is the global `raise`, as
// above.
TEST(LuaCoroutines, ResumeAndWrapAnswerAsTheLibrarysOwn) {
  const struct {
    const char* chunk;
    const char* result;
  } cases[] = {
      {"local co = coroutine.create(function(a, b) local c = coroutine.yield(a + b) return c * 2, 'x' end)\n"
       "local r, s, t = {coroutine.resume(co, 1, 2)}, {coroutine.resume(co, 5)}, {coroutine.resume(co)}\n"
       "return table.concat({tostring(r[1]), r[2], tostring(s[1]), s[2], s[3], tostring(t[1]), t[2]}, ',')",
       "true,3,true,10,x,false,cannot resume dead coroutine"},
      {"local f = coroutine.wrap(function(a) local b = coroutine.yield(a * 3) return b, b end)\n"
       "local x = f(4) local y, z = f(6) return x .. ',' .. y .. ',' .. z",
       "12,6,6"},
      {"local f = coroutine.wrap(function() raise('boom') end)\nlocal ok, e = pcall(f) return tostring(ok) .. ',' .. e",
       "false,t:1: boom"},
      {"local f = coroutine.wrap(function() raise({}) end)\nlocal ok, e = pcall(f) return tostring(ok) .. ',' .. type(e)",
       "false,table"},
      // Called from Lua, a wrapped coroutine's text error gets the caller's position in front.
      {"local f = coroutine.wrap(function() raise('boom') end)\nlocal ok, e = pcall(function() f() end) return e",
       "t:2: t:1: boom"},
      {"local f = coroutine.wrap(function() raise(12, 0) end)\nlocal ok, e = pcall(function() f() end) return e",
       "t:2: 12"},
      {"local f = coroutine.wrap(function() end) f()\nlocal ok, e = pcall(f) return tostring(ok) .. ',' .. e",
       "false,cannot resume dead coroutine"},
      {"local co = coroutine.create(function() return coroutine.resume(coroutine.running()) end)\n"
       "local a, b, c = coroutine.resume(co) return tostring(a) .. ',' .. tostring(b) .. ',' .. c",
       "true,false,cannot resume non-suspended coroutine"},
      {"local ok, e = pcall(coroutine.resume, 5) return tostring(ok) .. ',' .. e",
       "false,bad argument #1 to 'coroutine.resume' (coroutine expected)"},
      {"local ok, e = pcall(function() return coroutine.resume(5) end) return e",
       "t:1: bad argument #1 to 'resume' (coroutine expected)"},
      {"local ok, e = pcall(function() return coroutine.wrap(5) end) return e",
       "t:1: bad argument #1 to 'wrap' (function expected, got number)"},
      {"local f = coroutine.wrap(function() local t = {} for i = 1, 300 do t[i] = i end return table.unpack(t) end)\n"
       "return select('#', f()) .. ',' .. select('#', coroutine.resume(coroutine.create(function() return 1, 2 end)))",
       "300,3"},
  };
  const lua_CFunction luaError = luaOwnError();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chunk);
    lua_State* L = createLuaState();
    lua_register(L, "raise", luaError);
    ASSERT_EQ(luaL_loadbuffer(L, c.chunk, std::strlen(c.chunk), "=t"), LUA_OK);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), LUA_OK) << lua_tostring(L, -1);
    EXPECT_STREQ(lua_tostring(L, -1), c.result);
    lua_close(L);
  }
}
