// Lua and Squirrel inside the engine, behaviour the two share: one table of cases, each run in both
// languages (loading, errors, `end`, words bound by funcLua/funcSqu, script variables, the error
// position), and the function lists every fresh machine receives.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <squirrel.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "commands/command_entry.h"
#include "commands/command_registry.h"
#include "language_cases.h"
#include "savedata/settings_store.h"
#include "script_runner.h"
#include "script_runtime/base_library.h"
#include "script_runtime/func_bind.h"
#include "script_runtime/lua/lua_state.h"
#include "script_runtime/lua/lua_system_functions.h"
#include "script_runtime/script_binding.h"
#include "script_runtime/squirrel/squirrel_system_functions.h"
#include "script_runtime/squirrel/squirrel_vm.h"
#include "script_runtime/variables.h"
#include "support/text_checks.h"

namespace {

// A text that is the same in both languages, or one per language.
struct Both {
  std::string lua, squirrel;
  // Deliberately not explicit: a bare literal in a case table converts to a Both that holds the
  // same text for the two languages.
  Both(const char* both = "") : lua(both), squirrel(both) {}
  Both(const char* forLua, const char* forSquirrel) : lua(forLua), squirrel(forSquirrel) {}
  // Returns a reference into this object, so the result must not outlive the Both it was taken
  // from.
  const std::string& in(Language language) const { return language == Language::Lua ? lua : squirrel; }
};

// One row of a table run by runInBoth. The rows use designated initializers, which must follow the
// order of the declaration, so moving a field here means reordering the rows too. A field left out
// keeps its default.
struct EmbeddingCase {
  const char* name = "";
  std::string own = {};                      // script/0.txt; {dir} is the game folder
  ScriptFiles lua = {}, squirrel = {};       // files of the game folder
  Both output = {};                          // what the run prints
  // The number of boxes is compared exactly, so a row without this field demands a run that shows
  // no box. The parts of one box are searched separately and may stand in any order.
  std::vector<std::vector<Both>> boxes = {};  // per box shown, the parts it holds
  bool machineAfter = true;              // the language's machine is there after the run
  // Variable number to expected value, read from the engine's variables after the run. Variables
  // not listed are not looked at.
  std::map<int, int> ints = {};
  std::map<int, std::string> strings = {};
};

// Fills a text's placeholders: forLanguage handles the ones that depend on the language, then the
// loop replaces each {dir}, five characters long, with the temporary folder's path. Expected texts
// pass through here as well as scripts, so a report that contains the folder can be compared
// whole.
std::string filled(Language language, const std::string& text, const TempDir& dir) {
  std::string out = forLanguage(language, text);
  for (size_t at = out.find("{dir}"); at != std::string::npos; at = out.find("{dir}", at))
    out.replace(at, 5, dir.path().string());
  return out;
}

// Runs the own script (script/0.txt) in the game folder with the language's files beside it,
// starting without machines and bound words.
ScriptRunResult runCase(Language language, const TempDir& dir, const std::string& own, const ScriptFiles& lua,
                        const ScriptFiles& squirrel) {
  // Machines and bound words are globals that outlive a run. Without these two steps a case such
  // as "no machine yet" would find what the previous case had loaded.
  dropMachines();
  g_mapFuncBind.clear();
  // Only the path has its placeholders filled; the file's text is written as it stands.
  // Placeholders such as {ext} or {dir} therefore work in the own script but not inside a Lua or
  // Squirrel file.
  for (const auto& [path, text] : language == Language::Lua ? lua : squirrel)
    dir.write(forLanguage(language, path), text);
  return runScripts(dir, {{"script/0.txt", filled(language, own, dir)}});
}

// Leaves no machine, bound word or changed setting to the next test.
void endCases() {
  dropMachines();
  g_mapFuncBind.clear();
  resetSettings();
}

// Runs each case once per language, in a game folder of its own, and checks the console output,
// the boxes, the machine, the binding and the listed variables. The engine's globals are read
// straight after the run, before the next runCase drops the machines, so these checks have to stay
// inside the loop.
void runInBoth(const std::vector<EmbeddingCase>& cases) {
  for (const EmbeddingCase& c : cases) {
    for (Language language : kLanguages) {
      // Both languages share the assertions below, so this puts the language and the case name
      // into each failure message.
      SCOPED_TRACE(std::string(languageName(language)) + ": " + c.name);
      TempDir dir;
      ScriptRunResult r = runCase(language, dir, c.own, c.lua, c.squirrel);
      const std::string output = filled(language, c.output.in(language), dir);
      // Only the end of the output is compared here. The size test has to come first: for an
      // output shorter than the expected text the unsigned subtraction would wrap round and
      // compare would throw instead of failing the check.
      if (language == Language::Squirrel && !c.boxes.empty()) {
        // Squirrel's error handlers also print their report to the console, before what follows.
        EXPECT_TRUE(r.output.size() >= output.size() && r.output.compare(r.output.size() - output.size(), output.size(), output) == 0)
            << r.output;
      } else {
        EXPECT_EQ(r.output, output);
      }
      // ASSERT, because the loop below indexes r.boxes by the case's own count. The first box is
      // added to the message, since an unexpected box usually explains the failure.
      ASSERT_EQ(r.boxes.size(), c.boxes.size()) << (r.boxes.empty() ? "" : r.boxes.front());
      for (size_t k = 0; k < c.boxes.size(); ++k)
        for (const Both& part : c.boxes[k])
          EXPECT_TRUE(contains(r.boxes[k], filled(language, part.in(language), dir))) << r.boxes[k];
      // A machine exists exactly when its global pointer is set. A case that ends in an error or
      // in `end` expects null here, unless a later load has made a new one.
      const bool machine = language == Language::Lua ? g_pLuaState != nullptr : g_pSquirrelVM != nullptr;
      EXPECT_EQ(machine, c.machineAfter);
      // The VM may rightly be gone after a failed case, so the stack is looked at only when there
      // is one.
      if (language == Language::Squirrel && g_pSquirrelVM) {
        EXPECT_EQ(sq_gettop(g_pSquirrelVM), 0) << "every run and call leaves the VM's stack as it found it";
      }
      EXPECT_EQ(g_scriptBinding.vmKind, 1) << "the own script's binding is back";
      for (const auto& [i, v] : c.ints) EXPECT_EQ(g_aIntVar[i], v) << "%" << i;
      for (const auto& [i, v] : c.strings) EXPECT_EQ(g_aStringVar[i], v) << "$" << i;
    }
  }
  endCases();
}

}  // namespace

// Each row's output is worked out so that a wrong path prints something else. In the first, 41
// doubled plus 1 gives 83, and `true` shows that getGameName, cleared by the first file, was not
// registered again by the second load. In the nested failure the outer file still goes on, x rises
// from 1 to 2 and "outer 2" appears; only the next load finds x gone.
TEST(Embedding, FilesRunAndEndInBothLanguages) {
  runInBoth({
      {.name = "a second file sees the first's globals; the commands are registered once",
       .own = "{load} 's/a.{ext}'\n{load} 's/b.{ext}'\nprint ' own'\n",
       .lua = {{"s/a.lua", "x = 41\nfunction twice(v) return v * 2 end\ngetGameName = nil\n"},
               {"s/b.lua", "print(twice(x) + 1, ' ', tostring(getGameName == nil))\n"}},
       .squirrel = {{"s/a.nut", "x <- 41;\nfunction twice(v) { return v * 2; }\ngetGameName <- null;\n"},
                    {"s/b.nut", "print((twice(x) + 1) + \" \" + (getGameName == null));\n"}},
       .output = "83 true own"},
      {.name = "a run-time error ends the machine; the next load makes a fresh one with the commands",
       .own = "{load} 's/a.{ext}'\n{load} 's/bad.{ext}'\n{load} 's/b.{ext}'\nprint ' on'\n",
       .lua = {{"s/a.lua", "kept = 'old'\n"},
               {"s/bad.lua", "local function f()\n  return nil + 1\nend\nf()\n"},
               {"s/b.lua", "print(kept == nil and 'fresh' or 'old', getEffectSkip())\n"}},
       .squirrel = {{"s/a.nut", "kept <- \"old\";\n"},
                    {"s/bad.nut", "function f() {\n  return null + 1;\n}\nf();\n"},
                    {"s/b.nut", "print(((\"kept\" in getroottable()) ? \"old\" : \"fresh\") + getEffectSkip());\n"}},
       .output = "fresh0 on",
       .boxes = {{Both("attempt to perform arithmetic on a nil value", "s/bad.nut を実行出来ませんでした\n"),
                  Both("s/bad.lua\"]:2: in function 'f'", "[arith op + on between 'null' and 'integer']"),
                  Both("script/0.txt[2]", "")}}},
      {.name = "a run-time error ends the machine; what ran before it stays done",
       .own = "{load} 's/bad.{ext}'\nprint $1, ' on'\n",
       .lua = {{"s/bad.lua", "setScriptString(1, 'before')\nlocal x = nil + 1\n"}},
       .squirrel = {{"s/bad.nut", "setScriptString(1, \"before\");\nlocal x = null + 1;\n"}},
       .output = "before on",
       .boxes = {{Both("attempt to perform arithmetic on a nil value", "s/bad.nut を実行出来ませんでした\n")}},
       .machineAfter = false},
      {.name = "a syntax error runs nothing and ends the machine",
       .own = "{load} 's/bad.{ext}'\nprint 'on'\n",
       .lua = {{"s/bad.lua", "print('ran')\nx = = 1\n"}},
       .squirrel = {{"s/bad.nut", "print(\"ran\");\nlocal x = = 1;\n"}},
       .output = "on",
       .boxes = {{Both(":2: unexpected symbol near '='", "s/bad.nut を読み込めませんでした\n"),
                  Both("", "s/bad.nut line = (2)")}},
       .machineAfter = false},
      {.name = "a failure in a nested load closes the machine once the outer file has returned",
       .own = "{load} 's/outer.{ext}'\n{load} 's/check.{ext}'\n",
       .lua = {{"s/outer.lua", "x = 1\nloadLua('s/bad.lua')\nx = x + 1\nprint('outer ', x, ' ')\n"},
               {"s/bad.lua", "y = nil .. 'z'\n"},
               {"s/check.lua", "print(x == nil and 'gone' or 'kept')\n"}},
       .squirrel = {{"s/outer.nut", "x <- 1;\nloadSqu(\"s/bad.nut\");\nx = x + 1;\nprint(\"outer \" + x + \" \");\n"},
                    {"s/bad.nut", "local y = nothing + 1;\n"},
                    {"s/check.nut", "print((\"x\" in getroottable()) ? \"kept\" : \"gone\");\n"}},
       .output = "outer 2 gone",
       // Reported from inside the outer file: the running command and the outer file's position.
       .boxes = {{Both("loadLua [string \"s/bad.lua\"]:1: attempt to concatenate",
                       "loadSqu s/bad.nut を実行出来ませんでした\n"),
                  "\n\ts/outer.{ext}:2: main"}}},
      {.name = "a nested load keeps the language's binding and comes back",
       .own = "{load} 's/outer.{ext}'\nprint ' ', %0\n",
       .lua = {{"s/outer.lua", "loadLua('s/inner.lua')\nprint(inner(), ' ', getEffectSkip())\n"},
               {"s/inner.lua", "function inner() return 'in' end\nsetEffectSkip(1)\n"}},
       .squirrel = {{"s/outer.nut", "loadSqu(\"s/inner.nut\");\nprint(inner() + \" \" + getEffectSkip());\n"},
                    {"s/inner.nut", "function inner() { return \"in\"; }\nsetEffectSkip(1);\n"}},
       .output = "in 1 0"},
      {.name = "`end` inside a file ends the run where it stands, and the machine",
       .own = "{load} 's/a.{ext}'\nprint 'not reached'\n",
       .lua = {{"s/a.lua", "print('before ')\n_G['end']()\nprint('rest of the file')\n"}},
       .squirrel = {{"s/a.nut", "print(\"before \");\n::end();\nprint(\"rest of the file\");\n"}},
       .output = "before ",
       .machineAfter = false},
      // Lua's own bound on its stack, and the bound on Squirrel's call depth (a patch of ours).
      {.name = "an endless recursion is a stack overflow, reported at the loading line; the story goes on",
       .own = "cal %0 = 1\n{load} 's/deep.{ext}'\nprint 'on'\n",
       .lua = {{"s/deep.lua", "function deep(n) return deep(n + 1) + 1 end\ndeep(1)\n"}},
       .squirrel = {{"s/deep.nut", "function deep(n) { return deep(n + 1) + 1; }\ndeep(1);\n"}},
       .output = "on",
       .boxes = {{Both("stack overflow"), Both("script/0.txt[2]")}},
       .machineAfter = false},
      {.name = "a recursion some thousands of calls deep returns",
       .own = "{load} 's/sum.{ext}'\n",
       .lua = {{"s/sum.lua", "function sum(n) if n == 0 then return 0 end return n + sum(n - 1) end\nprint(sum(9000))\n"}},
       .squirrel = {{"s/sum.nut", "function sum(n) { return n == 0 ? 0 : n + sum(n - 1); }\nprint(sum(9000));\n"}},
       .output = "40504500"},
      {.name = "a system function of six results",
       .own = "{load} 's/t.{ext}'\n",
       .lua = {{"s/t.lua", "local t = {getLocalTime()}\nprint(#t, ' ', tostring(t[2] >= 1 and t[2] <= 12))\n"}},
       .squirrel = {{"s/t.nut", "local t = getLocalTime();\nprint(t.len() + \" \" + (t[1] >= 1 && t[1] <= 12));\n"}},
       .output = "6 true"},
      {.name = "a command's error names the position relative to the program folder",
       .own = "{load} '{dir}/s/e.{ext}'\n",
       .lua = {{"s/e.lua", "local function f()\n  sufMessGosub('*nowhere')\nend\nf()\n"}},
       .squirrel = {{"s/e.nut", "function f() {\n  sufMessGosub(\"*nowhere\");\n}\nf();\n"}},
       .boxes = {{"sufMessGosub *nowhereラベルが存在しません\n\ts/e.{ext}:2: f\n\ts/e.{ext}:4: main"}}},
  });
}

// The functions in s/f are bound with a kind that says what comes back: 0 for nothing, 1 for an
// integer, 2 for a string. With kinds 1 and 2 the word's last argument is the variable that takes
// the result.
TEST(Embedding, BoundWordsInBothLanguages) {
  // add notes its argument count in %7 before it returns the sum. That tells a call that passes
  // just the values from one that also hands over the result variable.
  const ScriptFiles lua = {{"s/f.lua",
                            "function add(...) setScriptInteger(7, select('#', ...)) return select(1, ...) + select(2, ...) end\n"
                            "function args(...) setScriptString(2, table.concat({...}, ',')) end\n"
                            "function greet(n) return 'hi ' .. n end\n"
                            "function f(...) end\n"
                            "function s() return {} end\n"}};
  // The same functions for Squirrel, where vargv holds the arguments. The names and the effects on
  // script variables have to stay in step with the Lua file, because both are checked against one
  // set of expectations.
  const ScriptFiles squirrel = {
      {"s/f.nut",
       "function add(...) { setScriptInteger(7, vargv.len()); return vargv[0] + vargv[1]; }\n"
       "function args(...) { local s = \"\"; foreach (i, v in vargv) s += (i > 0 ? \",\" : \"\") + v; setScriptString(2, s); }\n"
       "function greet(n) { return \"hi \" + n; }\n"
       "function f(...) { return 1; }\n"
       "function s() { return []; }\n"}};
  // Builds a row that expects one box holding the report and no output. `loaded` says whether the
  // machine is there afterwards: it is false for the rows that never load a file, since binding a
  // word makes no machine, and true for those that do, since these errors leave the machine
  // running.
  auto fault = [&](const char* name, const char* own, const char* report, bool loaded) {
    return EmbeddingCase{.name = name, .own = own, .lua = lua, .squirrel = squirrel, .boxes = {{report}},
                         .machineAfter = loaded};
  };
  // In the first row `add 3, 4, %5` puts 7 into %5 and the count 2 into %7, and `args 3, 'x', %6`
  // passes the value of %6, so $2 becomes "3,x,9". The rows with a wrong result variable load no
  // file, yet expect the variable's report and not the one about the missing machine: the variable
  // is checked first. The name that is too long has 21 letters.
  runInBoth({
      {.name = "arguments go in and results come back",
       .own = "{load} 's/f.{ext}'\n{func} add, 1\n{func} args, 0\n{func} greet, 2\n"
              "add 3, 4, %5\ncal %6 = 9\nargs 3, 'x', %6\ngreet 'ア', $1\nprint %5\n",
       .lua = lua, .squirrel = squirrel, .output = "7",
       // Kind 1 passes the two values, not the result place; kind 0 passes every argument.
       .ints = {{5, 7}, {7, 2}}, .strings = {{1, "hi ア"}, {2, "3,x,9"}}},
      fault("a name longer than 15 bytes", "{func} aVeryLongFunctionName, 1\n",
            "aVeryLongFunctionName 関数名が長すぎます", false),
      fault("no result kind", "{func} only\n", "引数の数が不正です", false),
      fault("a word used before its binding ran", "early 1\n{func} early, 0\n", "early関数が登録されていません", false),
      fault("no machine yet", "{func} f, 0\nf 1\n", "{name} が読み込まれていません", false),
      fault("an integer result into a string variable", "{func} f, 1\nf 1, $0\n", "数値変数が不正です", false),
      fault("a string result into an integer variable", "{func} f, 2\nf 1, %0\n", "文字列変数が不正です", false),
      fault("an argument neither number nor text", "{load} 's/f.{ext}'\n{func} f, 0\nf 1, , 2\n",
            "引数の型が不正です", true),
      fault("a text result that is none", "{load} 's/f.{ext}'\n{func} s, 2\ns $3\n", "戻り値が文字列ではありません", true),
  });
  // Looks at the variable the last row names as its result place, after the last run of the table.
  EXPECT_EQ(g_aStringVar[3], "") << "a missing text result leaves the variable alone";
}

// A failure of a file or a bound function is one report at the own-script line that ran it, under
// that line's command (the loading command or the bound word), not under the last command the code
// called before it failed; it holds the error text whole. Squirrel's handlers print their text in
// many pieces: the console gets it in one, the text the box holds between its head and position.
TEST(Embedding, ErrorsAreReportedUnderTheLineThatRanThem) {
  // Both functions call setScriptString before they fail, so the last command run is not the word
  // the report must name. A report built from the last command would show setScriptString instead
  // of boom or none.
  const ScriptFiles luaBound = {{"s/f.lua",
                                 "function boom(n) setScriptString(1, 'x') assert(false, 'went wrong ' .. n) end\n"
                                 "function none() setScriptString(1, 'x') return {} end\n"}};
  // `none` returns an array, which is a valid value but no text. The error is therefore found by
  // the engine after the call has succeeded, and Squirrel's own handlers have nothing to print.
  const ScriptFiles squirrelBound = {{"s/f.nut",
                                      "function boom(n) { setScriptString(1, \"x\"); throw \"went wrong \" + n; }\n"
                                      "function none() { setScriptString(1, \"x\"); return []; }\n"}};
  // The rows below are filled by position, so a field added or moved here shifts the values of
  // each row. Together head and position fix both ends of the box, which runCase's callers above
  // check only by parts.
  const struct Case {
    const char* name;
    std::string own;
    ScriptFiles lua, squirrel;
    Both head;       // the box's text begins with it
    Both message;    // the box holds it
    Both position;   // the box's text ends with CR LF and it
    Both output;     // what the run printed before the error (Squirrel's console then gets the text)
    // False for the unreadable file and for the result of the wrong type, which the engine reports
    // itself, and true for errors raised while compiling or running Squirrel code. It has no
    // effect on the Lua runs.
    bool printed;    // Squirrel's error handlers printed the error text
  } cases[] = {
      {"a file that cannot be read", "print 'a'\n{load} 's/none.{ext}'\n", {}, {},
       "{dir}/s/none.{ext} ", "(openFile3)", "script/0.txt[2] {load}", "a", false},
      {"a run-time error after the file called commands", "print 'a'\n{load} 's/bad.{ext}'\n",
       {{"s/bad.lua", "print('ran')\nsetScriptString(1, 'x')\nlocal y = nil + 1\n"}},
       {{"s/bad.nut", "print(\"ran\");\nsetScriptString(1, \"x\");\nlocal y = null + 1;\n"}},
       Both("[string \"s/bad.lua\"]:3: attempt to perform arithmetic on a nil value\nstack traceback:",
            "s/bad.nut を実行出来ませんでした\n"),
       Both("s/bad.lua\"]:3: in main chunk", "[arith op + on between 'null' and 'integer']\n\nCALLSTACK\n"),
       "script/0.txt[2] {load}", "aran", true},
      {"a compile error", "print 'a'\n{load} 's/bad.{ext}'\n", {{"s/bad.lua", "print('ran')\nx = = 1\n"}},
       {{"s/bad.nut", "print(\"ran\");\nlocal x = = 1;\n"}},
       Both("[string \"s/bad.lua\"]:2: unexpected symbol near '='", "s/bad.nut を読み込めませんでした\n"),
       Both("near '='", "s/bad.nut line = (2)"), "script/0.txt[2] {load}", "a", true},
      {"a bound word's error after its function called a command",
       "{load} 's/f.{ext}'\n{func} boom, 0\nprint 'a'\nboom 1\n", luaBound, squirrelBound,
       Both("[string \"s/f.lua\"]:1: went wrong 1", "sq_call\n"), Both("went wrong 1", "[went wrong 1]"),
       "script/0.txt[4] boom", "a", true},
      {"a bound word's result that is no text, after its function called a command",
       "{load} 's/f.{ext}'\n{func} none, 2\nnone $3\n", luaBound, squirrelBound, "戻り値が文字列ではありません",
       "戻り値が文字列ではありません", "script/0.txt[3] none", "", false},
  };
  // Not run through runInBoth, because here the box is taken apart: head, then the text between,
  // then CR LF and the position. The middle part is compared with what the console received.
  for (const Case& c : cases) {
    for (Language language : kLanguages) {
      SCOPED_TRACE(std::string(languageName(language)) + ": " + c.name);
      TempDir dir;
      const ScriptRunResult r = runCase(language, dir, c.own, c.lua, c.squirrel);
      // Exactly one box: a second would mean that the same failure was reported twice. ASSERT
      // guards the access to boxes[0] in the next line.
      ASSERT_EQ(r.boxes.size(), 1u) << r.output;
      const std::string& box = r.boxes[0];
      const std::string head = filled(language, c.head.in(language), dir);
      const std::string tail = "\r\n" + filled(language, c.position.in(language), dir);
      // The two ASSERTs stop the test before the box is cut up. The lengths used for `between`
      // only mean something once head and tail are known to be there.
      ASSERT_TRUE(box.starts_with(head)) << box;
      ASSERT_TRUE(box.ends_with(tail)) << box;
      EXPECT_TRUE(contains(box, filled(language, c.message.in(language), dir))) << box;
      // What is left after taking the head from the front and the line break with the position
      // from the end. For Squirrel's compile error this is the part that holds "s/bad.nut line =
      // (2)".
      const std::string between = box.substr(head.size(), box.size() - head.size() - tail.size());
      const std::string before = filled(language, c.output.in(language), dir);
      if (language == Language::Squirrel && c.printed) {
        EXPECT_FALSE(between.empty());
        // Equality, not a search, is what proves "once": a text printed twice or a piece missing
        // would change the length. In the run-time row the output is "aran" followed by that text,
        // in the compile row "a" followed by it, because no line of the file ran.
        EXPECT_EQ(r.output, before + between) << "the console gets the text the box holds, whole and once";
      } else {
        EXPECT_EQ(r.output, before);
      }
    }
  }
  endCases();
}

// A variable that does not exist gives null for reading and writing alike: `late` does so until
// newScriptInteger creates it with 7, and so do the numbers 256 and 300. The integer `late` and
// the string `late` are separate variables, which is why the own script can print 8 and "xy" for
// the same name at the end.
TEST(Embedding, ScriptVariablesInBothLanguages) {
  // The helper `s` in both files turns a missing value into "null", so the results can be compared
  // as one text. The languages part at odd keys: Lua truncates 3.9 to 3 and reads 42, while
  // Squirrel's write to 3.0 is refused and variable 3 still reads 42 afterwards.
  runInBoth({
      {.name = "integer and string variables by number and by name",
       .own = "int named = 4\n{load} 's/v.{ext}'\nprint ' ', %3, ' ', %late, ' ', $late, ' ', %other\n",
       .lua = {{"s/v.lua",
                "local function s(v) if v == nil then return 'null' end return tostring(v) end\n"
                "print(s(setScriptInteger(3, 42)), ' ', s(getScriptInteger('named')), ' ', s(getScriptInteger('late')), ' ')\n"
                "print(s(setScriptInteger('late', 1)), ' ')\n"
                "newScriptInteger('late=7, other')\nnewScriptString('late')\n"
                "print(s(getScriptInteger('late')), ' ', s(setScriptInteger('late', 8)), ' ', s(setScriptString('late', 'xy')), ' ')\n"
                "print(s(getScriptInteger(256)), ' ', s(getScriptString(300)), ' ')\n"
                // Lua's numbers: a key is truncated; a key of another type gives one nil.
                "print(s(setScriptInteger(-1, 1)), ' ', getScriptInteger(3.9), ' ', select('#', getScriptInteger({})))\n"}},
       .squirrel = {{"s/v.nut",
                     "function s(v) { return v == null ? \"null\" : v.tostring(); }\n"
                     "print(s(setScriptInteger(3, 42)) + \" \" + s(getScriptInteger(\"named\")) + \" \" + s(getScriptInteger(\"late\")) + \" \");\n"
                     "print(s(setScriptInteger(\"late\", 1)) + \" \");\n"
                     "newScriptInteger(\"late=7, other\");\nnewScriptString(\"late\");\n"
                     "print(s(getScriptInteger(\"late\")) + \" \" + s(setScriptInteger(\"late\", 8)) + \" \" + s(setScriptString(\"late\", \"xy\")) + \" \");\n"
                     "print(s(getScriptInteger(256)) + \" \" + s(getScriptString(300)) + \" \");\n"
                     // A float key names no variable: nothing is set and the call gives null.
                     "print(s(setScriptInteger(3.0, 9)) + \" \" + s(getScriptInteger(3)));\n"}},
       .output = Both("42 4 null null 7 8 xy null null null 42 1 42 8 xy 0",
                      "42 4 null null 7 8 xy null null null 42 42 8 xy 0")},
  });
}

// The names each fresh machine is given, exactly: the 34 system functions in order, every command
// of the table but the two of the own script only, and none of the base library's own-script
// commands (a name the language's own library holds keeps the library's value).
TEST(Embedding, FunctionListsOfBothMachines) {
  // Compared by index with both languages' tables, so the order counts as well as the names. A new
  // system function has to be entered here at the same place as in the Lua and the Squirrel table.
  static const char* const kSystem[] = {
      "console", "print", "error", "confirm", "inform", "end", "count", "regexp_create", "regexp_count",
      "regexp_replace", "regexp_trans", "getParentFolderName", "getBaseName", "getExtensionName", "getFileName",
      "existFile", "copyFile", "moveFile", "deleteFile", "getLocalTime", "getWeek", "loadLibrary", "match",
      "split", "regexp_match", "regexp_split", "getFileList", "newScriptInteger", "newScriptString",
      "setScriptInteger", "setScriptString", "getScriptInteger", "getScriptString", "SetRenderTarget2"};
  // The base library's commands in table order. Many names also stand in kSystem, because the own
  // script and the two languages each have an implementation under that name.
  static const char* const kBase[] = {
      "console", "print", "error", "confirm", "inform", "end", "count", "regexp_create", "regexp_count",
      "regexp_replace", "regexp_trans", "getParentFolderName", "getBaseName", "getExtensionName", "getFileName",
      "existFile", "copyFile", "moveFile", "deleteFile", "getLocalTime", "getWeek", "loadLibrary", "int", "string",
      "variableExist", "variableErase", "cal", "rand", "itos16", "len", "mid", "upper", "lower", "kana", "match",
      "split", "regexp_match", "regexp_split", "loadFile", "saveFile", "setFileList", "getFileList", "loadText",
      "saveText", "getText", "setText", "insertText", "addText", "sortText", "clearText", "for", "next", "break",
      "continue", "if", "elseif", "else", "defsub", "undefsub", "getParam", "goto", "gosub", "return",
      "labelExist", "funcLua", "funcSqu"};
  // Ties the lists to the counts used below, so that a name added or dropped here fails at compile
  // time and not as a read past the end of an array.
  static_assert(std::size(kSystem) == 34 && std::size(kBase) == 66);

  // Reused for one table after another: each of the table functions writes its own length into it.
  // The loops that follow depend on the latest call.
  size_t count = 0;
  const LuaSystemFunction* luaSystem = luaSystemFunctions(&count);
  // ASSERT, since the loop reads kSystem at each index and a longer table would run past its end.
  ASSERT_EQ(count, 34u);
  for (size_t i = 0; i < count; ++i) EXPECT_STREQ(luaSystem[i].name, kSystem[i]) << i;
  const SquirrelSystemFunction* squirrelSystem = squirrelSystemFunctions(&count);
  ASSERT_EQ(count, 34u);
  for (size_t i = 0; i < count; ++i) EXPECT_STREQ(squirrelSystem[i].name, kSystem[i]) << i;
  const BaseCommand* base = baseCommandTable(&count);
  ASSERT_EQ(count, 66u);
  for (size_t i = 0; i < count; ++i) EXPECT_STREQ(base[i].name, kBase[i]) << i;
  const std::set<std::string> system(std::begin(kSystem), std::end(kSystem));
  std::vector<std::string> ownOnly;
  // Collects the base commands that are no system functions. 27 of the 66 names are shared, which
  // leaves 39; these must not reach Lua or Squirrel as engine commands.
  for (const char* name : kBase)
    if (!system.count(name)) ownOnly.push_back(name);
  ASSERT_EQ(ownOnly.size(), 39u);

  // Lua: each system function and command is its own entry; an own-only name is what plain Lua has.
  lua_State* plain = luaL_newstate();
  // A Lua state with nothing but the standard libraries, as the measure for own-only names. Some
  // of those, such as `string` and `next`, belong to Lua itself and have to keep Lua's value.
  luaL_openlibs(plain);
  lua_State* L = createLuaState();
  registerLuaCommands(L);
  for (size_t i = 0; i < 34; ++i) {
    lua_getglobal(L, luaSystem[i].name);
    // Compares the function pointer and not just the type, so a name bound to the wrong function
    // is caught too. lua_tocfunction gives null for a value that is no C function.
    EXPECT_EQ(lua_tocfunction(L, -1), luaSystem[i].entry) << luaSystem[i].name;
    lua_pop(L, 1);
  }
  // From here on count is the size of the command table. The Squirrel loop further down uses it
  // again, so no other table may be fetched in between.
  const CommandEntry* table = commandTable(&count);
  for (size_t i = 0; i < count; ++i) {
    lua_getglobal(L, table[i].name);
    // A command without a Lua entry passes when its global is missing, because lua_tocfunction
    // gives null for nil and luaEntry is null as well.
    EXPECT_EQ(lua_tocfunction(L, -1), table[i].luaEntry) << table[i].name;
    lua_pop(L, 1);
  }
  for (const std::string& name : ownOnly) {
    lua_getglobal(L, name.c_str());
    lua_getglobal(plain, name.c_str());
    EXPECT_EQ(lua_type(L, -1), lua_type(plain, -1)) << name;
    // For `next` both states must hold the same C function. For `string`, a table, and for names
    // that are nil both sides are null, and the type check above does the work.
    EXPECT_EQ(lua_tocfunction(L, -1), lua_tocfunction(plain, -1)) << name;
    // These names are unknown to plain Lua, so they are also checked for nil directly and not only
    // against the other state. The search for "Text" takes in the eight text commands from
    // loadText to clearText.
    if (name == "rand" || name == "len" || name == "mid" || name == "kana" || name.find("Text") != std::string::npos) {
      EXPECT_TRUE(lua_isnil(L, -1)) << name;
    }
    lua_pop(L, 1);
    lua_pop(plain, 1);
  }
  lua_close(L);
  lua_close(plain);

  // Squirrel: the same names in the root table; an own-only name is absent unless Squirrel's own
  // libraries hold it (their `rand`).
  HSQUIRRELVM v = createSquirrelVM();
  registerSquirrelCommands(v);
  // Gives the type of a root table slot, or OT_NULL when there is none. sq_rawget takes the key
  // off the stack and pushes a value only on success, so the depth differs between the two
  // outcomes; setting the top to 0 clears up after both and lets the next call start from an empty
  // stack.
  auto rootType = [v](const std::string& name) {
    sq_pushroottable(v);
    sq_pushstring(v, name.c_str(), -1);
    SQObjectType type = OT_NULL;
    if (SQ_SUCCEEDED(sq_rawget(v, -2))) type = sq_gettype(v, -1);
    sq_settop(v, 0);
    return type;
  };
  // Squirrel is checked by type alone: a native closure under the name is enough here, and the
  // order of the functions was compared above.
  for (const char* name : kSystem) EXPECT_EQ(rootType(name), OT_NATIVECLOSURE) << name;
  for (size_t i = 0; i < count; ++i)
    EXPECT_EQ(rootType(table[i].name), table[i].squirrelEntry ? OT_NATIVECLOSURE : OT_NULL) << table[i].name;
  // `rand` is the one own-only name that Squirrel's standard library defines, so a native closure
  // is expected there and an empty slot for the other 38.
  for (const std::string& name : ownOnly) EXPECT_EQ(rootType(name), name == "rand" ? OT_NATIVECLOSURE : OT_NULL) << name;
  sq_close(v);
}
