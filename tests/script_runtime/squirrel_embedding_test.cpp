// Squirrel inside the engine, what only Squirrel has (embedding_test.cpp runs what Lua and Squirrel
// share): files across the two languages, bound words and their floats, a failed call keeping the
// VM, the native level of the error position, the Shift-JIS literals, the print buffer, the
// Squirrel binding's conversions and the registration exports a plug-in uses.
#include <gtest/gtest.h>

#include <squirrel.h>

#include <climits>
#include <cstring>
#include <string>

#include "commands/command_entry.h"
#include "commands/command_registry.h"
#include "core/error_report.h"
#include "platform/os/text_encoding.h"
#include "savedata/settings_store.h"
#include "script_runtime/func_bind.h"
#include "script_runtime/lua/lua_state.h"
#include "script_runtime/squirrel/squirrel_binding.h"
#include "script_runtime/squirrel/squirrel_entry.h"
#include "script_runtime/squirrel/squirrel_exports.h"
#include "script_runtime/squirrel/squirrel_system_functions.h"
#include "script_runtime/squirrel/squirrel_vm.h"
#include "script_runtime/script_state.h"
#include "script_runtime/variables.h"
#include "script_runner.h"
#include "support/text_checks.h"

namespace {

// Each test starts without a Squirrel VM (and Lua state) and leaves none behind.
class SquirrelGame : public testing::Test {
 protected:
  void SetUp() override { dropMachines(); }
  void TearDown() override {
    dropMachines();
    g_mapFuncBind.clear();
    resetSettings();
  }
  static void dropMachines() {
    endSquirrelVM();
    closeEndedSquirrelVM();
    endLuaState();
    closeEndedLuaState();
  }
  // Runs script/0.txt with script files beside it in the game folder.
  ScriptRunResult play(const std::string& script, const ScriptFiles& files) {
    for (const auto& [path, text] : files) dir_.write(path, text);
    return runScripts(dir_, {{"script/0.txt", script}});
  }
  TempDir dir_;
};

}  // namespace

TEST_F(SquirrelGame, CrossLanguageFilesRunUnderTheirOwnBindingAndHandItBack) {
  ScriptRunResult r = play("loadLua 'lua/a.lua'\nprint ' ', %0\n",
                           {{"lua/a.lua", "loadSqu('sq/b.nut')\nprint(' lua ', getEffectSkip(), ' ', getScriptInteger(0))\n"},
                            {"sq/b.nut", "setEffectSkip(2);\nprint(\"squ \" + getEffectSkip());\nloadLua(\"lua/c.lua\");\n"},
                            {"lua/c.lua", "setScriptInteger(0, getEffectSkip() + 5)\n"}});
  EXPECT_TRUE(r.boxes.empty()) << r.boxes.front();
  EXPECT_EQ(r.output, "squ 2 lua 2 7 7");
  EXPECT_EQ(g_scriptBinding.vmKind, 1);
}

// Bound words receive their numbers as Squirrel floats (what both languages share: embedding_test.cpp).
TEST_F(SquirrelGame, BoundWordsReceiveNumbersAsFloats) {
  ScriptRunResult r = play("loadSqu 'sq/f.nut'\nfuncSqu args, 0\nfuncSqu same, 1\ncal %6 = 9\nargs 3, 'x', %6\n"
                           "same 16777217, %8\n",
                           {{"sq/f.nut",
                             "function args(...) { local s = \"\"; foreach (v in vargv) s += typeof v + \",\"; setScriptString(2, s); }\n"
                             "function same(n) { return n.tointeger(); }\n"}});
  EXPECT_TRUE(r.boxes.empty()) << r.boxes.front();
  EXPECT_EQ(g_aStringVar[2], "float,string,float,");
  EXPECT_EQ(g_aIntVar[8], 16777216) << "a 32-bit float has no 16777217";
}

// Every way out of a bound call leaves the VM's stack as it found it, and a failed call keeps the VM.
TEST_F(SquirrelGame, BoundWordFaultsAreReportedWithThePrintedTextAndKeepTheVM) {
  struct Case {
    const char* script;
    const char* report;
  } cases[] = {
      {"funcSqu missing, 0\nmissing 1\n", "sq_get\n"},
      {"funcSqu boom, 1\nboom 2, %1\n", "sq_call\n\nAN ERROR HAS OCCURRED [the index 'nothing' does not exist]"},
      {"funcSqu s, 2\ns $3\n", "戻り値が文字列ではありません"},
      // An endless recursion stops at the call depth's bound instead of taking all memory.
      {"funcSqu deep, 0\ndeep 1\n", "sq_call\n\nAN ERROR HAS OCCURRED [stack overflow]"},
  };
  ScriptRunResult first = play("loadSqu 'sq/f.nut'\n", {{"sq/f.nut",
                                                        "function f(...) { return 1; }\n"
                                                        "function s() { return []; }\n"
                                                        "function boom(n) { return nothing + n; }\n"
                                                        "function ok() { return 5; }\n"
                                                        "function deep(n) { return deep(n + 1) + 1; }\n"}});
  ASSERT_TRUE(first.boxes.empty()) << first.boxes.front();
  HSQUIRRELVM vm = g_pSquirrelVM;
  const SQInteger top = sq_gettop(vm);
  for (const Case& c : cases) {
    g_mapFuncBind.clear();
    ScriptRunResult r = runScripts(dir_, {{"script/0.txt", std::string(c.script) + "funcSqu ok, 1\nok %2\n"}});
    ASSERT_EQ(r.boxes.size(), 1u) << c.script;
    EXPECT_TRUE(contains(r.boxes[0], c.report)) << c.script << r.boxes[0];
    EXPECT_EQ(g_pSquirrelVM, vm) << c.script;
    EXPECT_EQ(sq_gettop(vm), top) << c.script;
    EXPECT_EQ(g_aIntVar[2], 5) << "the VM still answers after: " << c.script;
  }
  EXPECT_EQ(g_aStringVar[3], "") << "a missing text result leaves the variable alone";
  EXPECT_EQ(g_aIntVar[1], 0);
}

TEST_F(SquirrelGame, BoundWordsNeverReachAnEndedVM) {
  // The run ends right after the word that called `end`: neither the print nor the next word runs.
  ScriptRunResult r = play("cal %1 = 5\nloadSqu 'sq/f.nut'\nfuncSqu stop, 1\nfuncSqu ok, 1\nstop %1\nprint 'on'\nok %2\n",
                           {{"sq/f.nut", "function stop() { ::end(); return 3; }\nfunction ok() { return 1; }\n"}});
  ASSERT_EQ(r.boxes.size(), 0u) << r.boxes.front();
  EXPECT_EQ(g_aIntVar[1], 5) << "the call ends at `end`: it returns nothing";
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(g_aIntVar[2], 0) << "the word after it was called";
  EXPECT_EQ(g_pSquirrelVM, nullptr) << "closed once the call has returned";
  EXPECT_EQ(g_bEndScript, 1);
  ScriptRunResult later = runScripts(dir_, {{"script/0.txt", "funcSqu ok, 1\nok %2\n"}});
  ASSERT_EQ(later.boxes.size(), 1u);
  EXPECT_TRUE(contains(later.boxes[0], "Squirrel が読み込まれていません")) << later.boxes[0];
  EXPECT_EQ(g_aIntVar[2], 0);
}

// A native level between the reporting command and the script (the array's map calling back into
// it) shows its line -1 unsigned.
TEST_F(SquirrelGame, CommandErrorFromSquirrelCarriesTheCallLevelsRelativeToTheProgramFolder) {
  struct Case {
    const char* script;
    const char* report;
  } cases[] = {
      {"function each(v) {\n  error(\"bad\");\n  return v;\n}\n[1].map(each);\n",
       "error bad\n\tsq/e.nut:2: each\n\tNATIVE:4294967295: map\n\tsq/e.nut:5: main"},
  };
  for (const Case& c : cases) {
    dir_.write("sq/e.nut", c.script);
    const std::string absolute = dir_.path().string() + "/sq/e.nut";
    ScriptRunResult r = play("loadSqu '" + absolute + "'\n", {});
    ASSERT_EQ(r.boxes.size(), 1u) << c.script << r.boxes.front();
    EXPECT_EQ(r.boxes[0], c.report);
  }
}

// Shift-JIS in string literals: the byte after a lead byte (0x81-0x9F, 0xE0-0xFF) is taken as it is.
TEST_F(SquirrelGame, LiteralsKeepDoubleByteCharactersWhole) {
  struct Case {
    std::string literal;
    std::string value;  // empty: a compile error with this report instead
    const char* error;
  } cases[] = {
      {"\"\x83\x5Cn\"", "\x83\x5Cn", nullptr},           // katakana so, then the letter n: no line break
      {"\"a\x83\x5C\"", "a\x83\x5C", nullptr},           // the same character right before the quote
      {"\"\xF5\\\"", "\xF5\\", nullptr},                 // 0xF5 is a lead byte here: the backslash is kept
      {"\"a\x83\"", "a\x83", nullptr},                   // a lead byte right before the quote ends the literal
      {"\"\x83\nx\"", "\x83\nx", nullptr},               // a line break as the second byte is no new line
      {"@\"\x83\"\"b\"", "\x83\"b", nullptr},            // a verbatim string's doubled quote still counts
      {"'\x83\x5C'", "", "constant too long"},           // a double-byte character constant
      {"\"\\x41\\n\"", "A\n", nullptr},                  // escapes without lead bytes are Squirrel's own
  };
  for (const Case& c : cases) {
    dropMachines();
    g_aStringVar[1].clear();
    ScriptRunResult r = play("loadSqu 'sq/s.nut'\n", {{"sq/s.nut", "setScriptString(1, " + c.literal + ");\n"}});
    if (c.error) {
      ASSERT_EQ(r.boxes.size(), 1u) << c.literal;
      EXPECT_TRUE(contains(r.boxes[0], c.error)) << r.boxes[0];
      continue;
    }
    EXPECT_TRUE(r.boxes.empty()) << c.literal << ": " << r.boxes.front();
    EXPECT_EQ(g_aStringVar[1], c.value) << c.literal;
  }
  // A lead byte as the input's last byte takes the end as its second byte: an unfinished string.
  dropMachines();
  ScriptRunResult r = play("loadSqu 'sq/s.nut'\n", {{"sq/s.nut", "x <- \"ab\x83"}});
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_TRUE(contains(r.boxes[0], "unfinished string")) << r.boxes[0];
}

// The standard libraries of a fresh VM (the engine's function lists: embedding_test.cpp) and the
// export through which plug-ins reach the VM.
TEST_F(SquirrelGame, LibrariesOfAFreshVMAndThePlugInExport) {
  HSQUIRRELVM seen = reinterpret_cast<HSQUIRRELVM>(1);
  EXPECT_EQ(getVMSquirrel(&seen), &seen);
  EXPECT_EQ(seen, nullptr);
  EXPECT_EQ(getVMSquirrel(nullptr), nullptr);

  HSQUIRRELVM v = createSquirrelVM();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(sq_gettop(v), 0);
  // The standard libraries: io, blob, math, system and string.
  for (const char* name : {"file", "dofile", "blob", "sqrt", "getenv", "format", "regexp"}) {
    sq_pushroottable(v);
    sq_pushstring(v, name, -1);
    EXPECT_TRUE(SQ_SUCCEEDED(sq_rawget(v, -2))) << name;
    sq_settop(v, 0);
  }
  sq_close(v);

  ScriptRunResult r = play("loadSqu 'sq/a.nut'\n", {{"sq/a.nut", "x <- 1;\n"}});
  ASSERT_NE(g_pSquirrelVM, nullptr);
  EXPECT_EQ(*getVMSquirrel(&seen), g_pSquirrelVM);
}

TEST_F(SquirrelGame, PrintBufferIsCutNeverOverrun) {
  g_pSquirrelVM = createSquirrelVM();
  clearSquirrelPrint();
  const std::string line(300, 'a');
  testing::internal::CaptureStdout();
  squirrelPrint(g_pSquirrelVM, "%s", line.c_str());
  EXPECT_EQ(std::strlen(g_szSquirrelPrint), 255u) << "one print is cut to its 256-byte buffer";
  for (int i = 0; i < 5; ++i) squirrelPrint(g_pSquirrelVM, "%s%d", line.c_str(), i);
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::strlen(g_szSquirrelPrint), kSquirrelPrintSize - 1);
  EXPECT_EQ(console.size(), 300u * 6 + 5) << "the console gets every print whole";
  clearSquirrelPrint();
  EXPECT_STREQ(g_szSquirrelPrint, "");
}

// A cut of the print buffer, of one print or of the whole, never splits a double-byte character;
// the console still gets every print whole.
TEST_F(SquirrelGame, PrintBufferIsCutAtWholeCharacters) {
  g_pSquirrelVM = createSquirrelVM();
  std::string wide;
  for (int i = 0; i < 200; ++i) wide += "あ";
  testing::internal::CaptureStdout();
  clearSquirrelPrint();
  squirrelPrint(g_pSquirrelVM, "%s", wide.c_str());
  const std::string onePrint = g_szSquirrelPrint;
  // 2 + 4 * 254 bytes leave 5 of the buffer's 1023: two characters, not two and a half.
  clearSquirrelPrint();
  squirrelErrorPrint(g_pSquirrelVM, "ab");
  for (int i = 0; i < 5; ++i) squirrelErrorPrint(g_pSquirrelVM, "%s", wide.c_str());
  const std::string full = g_szSquirrelPrint;
  clearSquirrelPrint();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), platform::sjisToUtf8(wide));
  EXPECT_EQ(onePrint, wide.substr(0, 254)) << "the 128th character does not fit in 255 bytes";
  EXPECT_EQ(full, "ab" + onePrint + onePrint + onePrint + onePrint + "ああ");
}

// The error text of an error a few calls deep is the library's, whole: the error, every call level
// innermost first, the local variables; the console gets the same text before the report.
TEST_F(SquirrelGame, AnOrdinaryErrorGivesTheLibrarysWholeText) {
  ScriptRunResult r = play("print 'a'\nloadSqu 'sq/bad.nut'\n",
                           {{"sq/bad.nut",
                             "function f(x) { local s = \"名前\"; return s.z + x; }\n"
                             "function g() { return f(2) + 1; }\n"
                             "g();\n"}});
  const std::string text =
      "\nAN ERROR HAS OCCURRED [the index 'z' does not exist]\n"
      "\nCALLSTACK\n"
      "*FUNCTION [f()] sq/bad.nut line [1]\n"
      "*FUNCTION [g()] sq/bad.nut line [2]\n"
      "*FUNCTION [main()] sq/bad.nut line [3]\n"
      "\nLOCALS\n"
      "[s] \"名前\"\n"
      "[x] 2\n"
      "[this] TABLE\n"
      "[this] TABLE\n"
      "[vargv] ARRAY\n"
      "[this] TABLE\n";
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0], "sq/bad.nut を実行出来ませんでした\n" + text + "\r\nscript/0.txt[2] loadSqu");
  EXPECT_EQ(r.output, platform::sjisToUtf8("a" + text));
}

namespace {

// A body that reads its arguments through the binding the way commands do and pushes what it saw.
void probeBody(ScriptContext c) {
  const int values[] = {g_scriptBinding.argCount[0](c), g_scriptBinding.argCount[1](c),
                        g_scriptBinding.getInt(c, 1), g_scriptBinding.getInt(c, 2),
                        g_scriptBinding.getIntWide(c, 3), g_scriptBinding.getInt(c, 3),
                        g_scriptBinding.argType(c, 4) == g_scriptBinding.stringType,
                        g_scriptBinding.argType(c, 1) == g_nNumberType, g_scriptBinding.getInt(c, 9),
                        g_scriptBinding.argType(c, 9), g_scriptBinding.isIntTarget(c, 9)};
  g_scriptBinding.newList(c);
  for (int k = 0; k < 11; ++k) {
    g_scriptBinding.setInt(c, k + 1, values[k]);
    g_scriptBinding.appendList(c, k + 1);
  }
  int n = 0;
  const char* s = g_scriptBinding.getStringLen(c, 5, &n);
  g_scriptBinding.setStringLen(c, 12, s, n);
  g_scriptBinding.appendList(c, 12);
  g_scriptBinding.setString(c, 13, g_scriptBinding.getString(c, 6));
  g_scriptBinding.appendList(c, 13);
}

}  // namespace

TEST(SquirrelBinding, ArgumentsConvertAndSeveralResultsGatherInOneArray) {
  HSQUIRRELVM v = sq_open(64);
  bindSquirrel(v);
  EXPECT_EQ(g_scriptBinding.vmKind, 3);
  EXPECT_EQ(g_nNumberType, int(OT_INTEGER));
  EXPECT_EQ(g_scriptBinding.stringType, int(OT_STRING));
  EXPECT_EQ(g_pCurrentVM, v);
  sq_newclosure(v, squirrelEntry<probeBody, 13>, 0);
  sq_pushroottable(v);
  sq_pushfloat(v, 2.9f);
  sq_pushfloat(v, -2.9f);
  sq_pushinteger(v, 4294967295LL);
  sq_pushstring(v, "text", -1);
  sq_pushstring(v, "a\0b", 3);
  sq_newtable(v);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 7, SQTrue, SQFalse)));
  ASSERT_EQ(sq_gettype(v, -1), OT_ARRAY);
  ASSERT_EQ(sq_getsize(v, -1), 13);
  // Counts 6 and 7; 2.9 and -2.9 truncated; 4294967295 keeps its low 32 bits in both getters; a text;
  // a float is not the number type; past the arguments 0, no value (-1); every target holds.
  const SQInteger expected[] = {6, 7, 2, -2, -1, -1, 1, 0, 0, -1, 1};
  for (int k = 0; k < 11; ++k) {
    sq_pushinteger(v, k);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    SQInteger n = 0;
    sq_getinteger(v, -1, &n);
    EXPECT_EQ(n, expected[k]) << k;
    sq_pop(v, 1);
  }
  const SQChar* s = nullptr;
  SQInteger size = 0;
  sq_pushinteger(v, 11);
  sq_get(v, -2);
  sq_getstringandsize(v, -1, &s, &size);
  EXPECT_EQ(std::string(s, size_t(size)), std::string("a\0b", 3)) << "a text with its zero byte";
  sq_pop(v, 1);
  sq_pushinteger(v, 12);
  sq_get(v, -2);
  sq_getstring(v, -1, &s);
  EXPECT_STREQ(s, "") << "a table reads as an empty text";
  bindOwnScript();
  EXPECT_EQ(g_scriptBinding.vmKind, 1);
  EXPECT_EQ(g_pCurrentVM, nullptr);
  sq_close(v);
}

TEST_F(SquirrelGame, ConstantsGoToTheConstantTableOutsideACall) {
  ScriptRunResult first = play("loadSqu 'sq/a.nut'\n", {{"sq/a.nut", "x <- 1;\n"}});
  ASSERT_NE(g_pSquirrelVM, nullptr);
  sq_const_int(g_pSquirrelVM, "LATER", 5);  // the own script is bound: no call of the VM runs
  EXPECT_EQ(sq_gettop(g_pSquirrelVM), 0);
  ScriptRunResult r = play("loadSqu 'sq/b.nut'\n", {{"sq/b.nut", "print(LATER + \" \" + (\"LATER\" in getroottable()));\n"}});
  EXPECT_TRUE(r.boxes.empty()) << r.boxes.front();
  EXPECT_EQ(r.output, "5 false");
}

// A plug-in loaded by a Squirrel script registers a class with two methods and a constant through
// the engine's exports; the same script then uses them.
TEST_F(SquirrelGame, PlugInRegistersAClassUsedByTheScript) {
  const std::string plugin = std::string(ENGINE_TEST_PLUGIN_DIR) + "/squirrel_probe.dll";
  ScriptRunResult r = play(
      "loadSqu 'sq/p.nut'\n",
      {{"sq/p.nut",
        "loadLibrary(\"" + plugin + "\");\n"
        "local p = Probe();\n"
        "print(p.twice(21) + \" \" + p.join(\"ab\", \"cd\") + \" \" + PROBE_LIMIT + \" \" + (p instanceof Probe));\n"
        "try { p.twice(\"x\"); } catch (e) { print(\" refused\"); }\n"}});
  EXPECT_TRUE(r.boxes.empty()) << r.boxes.front();
  EXPECT_EQ(r.output, "42 abcd 99 true refused");
  EXPECT_EQ(sq_gettop(g_pSquirrelVM), 0);
}

