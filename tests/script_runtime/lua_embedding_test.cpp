// Lua inside the engine: loadLua from the own script and from Lua, the state's end after errors and
// `end`, words bound with funcLua, the script variables, the Lua binding's conversions, the
// registered globals and the error report's Lua position.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <climits>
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

}  // namespace

TEST_F(LuaGame, SecondFileSeesTheFirstsGlobalsAndCommandsAreRegisteredOnce) {
  ScriptRunResult r = play("loadLua 'lua/a.lua'\nloadLua 'lua/b.lua'\nprint ' own'\n",
                           {{"lua/a.lua", "x = 41\nfunction twice(v) return v * 2 end\ngetGameName = nil\n"},
                            {"lua/b.lua", "print(twice(x) + 1, tostring(getGameName))"}});
  EXPECT_TRUE(r.boxes.empty()) << r.boxes.front();
  EXPECT_EQ(r.output, "83nil own");
  EXPECT_EQ(g_scriptBinding.vmKind, 1) << "the own script's binding is back";
}

TEST_F(LuaGame, EngineCommandsReturnTheirResultsToLua) {
  ScriptRunResult r = play("loadLua 'lua/a.lua'\n",
                           {{"lua/a.lua",
                             "setEffectSkip(3)\n"
                             "print(getEffectSkip(), ' ', tostring(getGameName() == getGameName()), ' ')\n"
                             "print(select('#', getLocalTime()), ' ', select('#', loadSaveText(-7)), ' ')\n"
                             "local a, b = loadSaveText(-7)\n"
                             "print(tostring(a), tostring(b), ' ', #split('a,b,c', ','), ' ', match('abc', 'b')[1])\n"}});
  EXPECT_EQ(r.output, "3 true 6 1 nilnil 3 2");
  // There is no slot -7: each call reports it, and the comment still comes, as nil.
  ASSERT_EQ(r.boxes.size(), 2u);
  EXPECT_TRUE(contains(r.boxes[0], "save-07.txt"));
}

TEST_F(LuaGame, ErrorShowsOneBoxWithTracebackAndTheNextLoadStartsAFreshState) {
  ScriptRunResult r = play("loadLua 'lua/a.lua'\nloadLua 'lua/bad.lua'\nloadLua 'lua/b.lua'\nprint ' on'\n",
                           {{"lua/a.lua", "kept = 'old'\n"},
                            {"lua/bad.lua", "local function f()\n  return nil + 1\nend\nf()\n"},
                            {"lua/b.lua", "print(tostring(kept), getEffectSkip())"}});
  ASSERT_EQ(r.boxes.size(), 1u);
  const std::string& box = r.boxes[0];
  EXPECT_TRUE(contains(box, "attempt to perform arithmetic on a nil value")) << box;
  EXPECT_TRUE(contains(box, "stack traceback:")) << box;
  EXPECT_TRUE(contains(box, "lua/bad.lua\"]:2: in function 'f'")) << box;
  EXPECT_TRUE(contains(box, "script/0.txt[2]")) << "reported at the own script's loadLua line: " << box;
  EXPECT_EQ(r.output, "nil0 on") << "a fresh state, with the commands registered again";
  EXPECT_EQ(g_scriptBinding.vmKind, 1) << "the own script's binding is back after the error too";
  EXPECT_NE(g_pLuaState, nullptr);
}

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
  lua_State* plain = luaL_newstate();
  luaL_openlibs(plain);
  lua_getglobal(plain, "error");
  const lua_CFunction luaError = lua_tocfunction(plain, -1);
  lua_close(plain);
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

TEST_F(LuaGame, SyntaxErrorRunsNothing) {
  ScriptRunResult r = play("loadLua 'lua/bad.lua'\nprint 'on'\n", {{"lua/bad.lua", "print('ran')\nx = = 1\n"}});
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_TRUE(contains(r.boxes[0], ":2: unexpected symbol near '='")) << r.boxes[0];
  EXPECT_EQ(r.output, "on");
  EXPECT_EQ(g_pLuaState, nullptr);
}

TEST_F(LuaGame, NestedFailureClosesTheStateOnlyAfterTheOuterFileReturns) {
  ScriptRunResult r = play("loadLua 'lua/outer.lua'\nloadLua 'lua/check.lua'\n",
                           {{"lua/outer.lua", "x = 1\nloadLua('lua/bad.lua')\nx = x + 1\nprint('outer ', x, ' ')\n"},
                            {"lua/bad.lua", "y = nil .. 'z'\n"},
                            {"lua/check.lua", "print(tostring(x))\n"}});
  ASSERT_EQ(r.boxes.size(), 1u);
  // Reported from Lua: the running command and the outer file's position.
  EXPECT_TRUE(contains(r.boxes[0], "loadLua [string \"lua/bad.lua\"]:1: attempt to concatenate")) << r.boxes[0];
  EXPECT_TRUE(contains(r.boxes[0], "\n\tlua/outer.lua:2: main")) << r.boxes[0];
  EXPECT_EQ(r.output, "outer 2 nil");
}

TEST_F(LuaGame, NestedLoadKeepsTheLuaBindingAndReturns) {
  ScriptRunResult r = play("loadLua 'lua/outer.lua'\nprint ' ', %0\n",
                           {{"lua/outer.lua", "loadLua('lua/inner.lua')\nprint(inner(), ' ', getEffectSkip())\n"},
                            {"lua/inner.lua", "function inner() return 'in' end\nsetEffectSkip(1)\n"}});
  EXPECT_TRUE(r.boxes.empty());
  EXPECT_EQ(r.output, "in 1 0");
}

TEST_F(LuaGame, LastLineWithoutLineFeedRunsAndALoneByteIsDropped) {
  ScriptRunResult r = play("loadLua 'lua/a.lua'\nloadLua 'lua/b.lua'\n",
                           {{"lua/a.lua", "print('a')"}, {"lua/b.lua", "print('b')\r\n)"}});
  EXPECT_TRUE(r.boxes.empty()) << r.boxes.front();
  EXPECT_EQ(r.output, "ab");
}

TEST_F(LuaGame, EndInsideLuaEndsTheRunAndTheState) {
  ScriptRunResult r = play("loadLua 'lua/a.lua'\nprint 'not reached'\n",
                           {{"lua/a.lua", "_G['end']()\nprint('rest of the file')\n"}});
  EXPECT_TRUE(r.boxes.empty());
  EXPECT_EQ(r.output, "rest of the file");
  EXPECT_EQ(g_pLuaState, nullptr);
}

TEST_F(LuaGame, BoundWordsPassArgumentsAndStoreResults) {
  ScriptRunResult r = play(
      "loadLua 'lua/f.lua'\n"
      "funcLua add, 1\nfuncLua args, 0\nfuncLua greet, 2\n"
      "add 3, 4, %5\n"
      "cal %6 = 9\nargs 3, 4, %6\n"
      "greet 'ア', $1\n"
      "print %5, ' ', $1\n",
      {{"lua/f.lua",
        "function add(...) setScriptInteger(7, select('#', ...)) return select(1, ...) + select(2, ...) end\n"
        "function args(...) setScriptString(2, table.concat({...}, ',')) end\n"
        "function greet(n) return 'hi ' .. n end\n"}});
  EXPECT_TRUE(r.boxes.empty()) << r.boxes.front();
  EXPECT_EQ(g_aIntVar[5], 7);
  EXPECT_EQ(g_aIntVar[7], 2) << "kind 1 passes the two values, not the result place";
  EXPECT_EQ(g_aStringVar[2], "3,4,9") << "kind 0 passes every argument";
  EXPECT_EQ(g_aStringVar[1], "hi ア");
  EXPECT_EQ(g_scriptBinding.vmKind, 1);
}

TEST_F(LuaGame, BoundWordFaultsAreReported) {
  struct Case {
    const char* script;
    const char* report;
  } cases[] = {
      {"funcLua aVeryLongFunctionName, 1\n", "aVeryLongFunctionName 関数名が長すぎます"},
      {"funcLua only\n", "引数の数が不正です"},
      {"early 1\nfuncLua early, 0\n", "early関数が登録されていません"},
      {"funcLua f, 1\nf 1, $0\n", "数値変数が不正です"},
      {"funcLua f, 2\nf 1, %0\n", "文字列変数が不正です"},
      {"loadLua 'lua/f.lua'\nfuncLua f, 0\nf 1, , 2\n", "引数の型が不正です"},
      {"funcLua f, 0\nf 1\n", "Lua が読み込まれていません"},
      {"loadLua 'lua/f.lua'\nfuncLua s, 2\ns $3\n", "戻り値が文字列ではありません"},
  };
  for (const Case& c : cases) {
    dropState();
    g_mapFuncBind.clear();
    ScriptRunResult r = play(c.script, {{"lua/f.lua", "function f(...) end\nfunction s() return {} end\n"}});
    ASSERT_EQ(r.boxes.size(), 1u) << c.script;
    EXPECT_TRUE(contains(r.boxes[0], c.report)) << c.script << r.boxes[0];
  }
  EXPECT_EQ(g_aStringVar[3], "") << "a missing text result leaves the variable alone";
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

TEST_F(LuaGame, ScriptVariablesFromLua) {
  ScriptRunResult r = play(
      "int named = 4\nloadLua 'lua/v.lua'\nprint ' ', %3, ' ', %late, ' ', $late, ' ', %other\n",
      {{"lua/v.lua",
        "print(setScriptInteger(3, 42), getScriptInteger('named'), tostring(getScriptInteger('late')), "
        "tostring(setScriptInteger('late', 1)), ' ')\n"
        "newScriptInteger('late=7, other')\nnewScriptString('late')\n"
        "print(getScriptInteger('late'), setScriptInteger('late', 8), setScriptString('late', 'xy'), ' ')\n"
        "print(tostring(getScriptInteger(256)), tostring(setScriptInteger(-1, 1)), tostring(getScriptString(300)), "
        "getScriptInteger(3.9), select('#', getScriptInteger({})))\n"}});
  EXPECT_TRUE(r.boxes.empty()) << r.boxes.front();
  EXPECT_EQ(r.output, "424nilnil 78xy nilnilnil421 42 8 xy 0");
}

TEST_F(LuaGame, CommandErrorFromLuaCarriesTheLuaPositionRelativeToTheProgramFolder) {
  // A command that reports: a label that does not exist.
  dir_.write("lua/e.lua", "local function f()\n  sufMessGosub('*nowhere')\nend\nf()\n");
  const std::string absolute = dir_.path().string() + "/lua/e.lua";
  ScriptRunResult r = play("loadLua '" + absolute + "'\n", {});
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0], "sufMessGosub ラベルが存在しません\n\tlua/e.lua:2: f\n\tlua/e.lua:4: main");
}

TEST_F(LuaGame, GlobalsOfAFreshStateAndThePlugInExport) {
  lua_State* seen = reinterpret_cast<lua_State*>(1);
  EXPECT_EQ(getVMLua(&seen), &seen);
  EXPECT_EQ(seen, nullptr);
  EXPECT_EQ(getVMLua(nullptr), nullptr);

  lua_State* L = createLuaState();
  registerLuaCommands(L);
  size_t count = 0;
  const CommandEntry* table = commandTable(&count);
  for (size_t i = 0; i < count; ++i) {
    lua_getglobal(L, table[i].name);
    EXPECT_EQ(lua_type(L, -1), table[i].luaEntry ? LUA_TFUNCTION : LUA_TNIL) << table[i].name;
    lua_pop(L, 1);
  }
  const LuaSystemFunction* system = luaSystemFunctions(&count);
  ASSERT_EQ(count, 34u);
  EXPECT_STREQ(system[0].name, "console");
  EXPECT_STREQ(system[22].name, "match");
  EXPECT_STREQ(system[33].name, "SetRenderTarget2");
  for (size_t i = 0; i < count; ++i) {
    lua_getglobal(L, system[i].name);
    EXPECT_EQ(lua_tocfunction(L, -1), system[i].entry) << system[i].name;
    lua_pop(L, 1);
  }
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
