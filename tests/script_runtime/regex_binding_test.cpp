// The regular-expression plug-in through the engine's binding and the regexp_ commands, with
// Shift-JIS texts whose trail bytes are '\' (ソ) or '[' (ー).
#include "script_runtime/regex_binding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language_cases.h"
#include "script_runner.h"
#include "script_runtime/variables.h"

namespace {

void loadPlugin() { ASSERT_EQ(loadBregexp(ENGINE_BIN_DIR "/plugin/bregexp.dll"), 1); }

}  // namespace

TEST(RegexPlugin, SubstitutionCountAndBackReferences) {
  loadPlugin();
  struct Case {
    std::string text, expr, expected;
    int count;
  };
  const std::vector<Case> cases = {
      {"aXbXc", "s/X/-/g", "a-b-c", 2},
      {"aXbXc", "s/X/-/", "a-bXc", 1},
      {"me@host", "s/(\\w+)@(\\w+)/$2 at $1/", "host at me", 1},
      {"ab", "s/(a)(b)/\\2\\1[$&]/", "ba[ab]", 1},
      {"abc", "s/x*/-/g", "-a-b-c-", 4},
      {"ABC", "s/b/x/ig", "AxC", 1},
      {"a/b", "s#/#\\##g", "a#b", 1},
      // A backslash or bracket that is the second byte of a character never matches.
      {"ソ\\ソ", "s/\\\\/-/kg", "ソ-ソ", 1},
      {"ー[ー", "s/\\[/(/kg", "ー(ー", 1},
      {"ソソ", "s/ソ/x/kg", "xx", 2},
      {"ソ", "s/ソ/ゼ\\\\/kg", "ゼ\\", 1},
      {"aソb", "s/./_/kg", "___", 3},
      {"abc", "s/(/x/", "abc", 0},  // rejected expression: nothing changes
      {"abc", "m/b/", "abc", 0},    // not a substitution
      // Group numbers past the groups, or past the int range (found by fuzzing: the number wrapped
      // negative and was read before the match registers), give nothing.
      {"ab", "s/(a)/[${1}${2}${99}]/", "[a]b", 1},
      {"ab", "s/a/[${4294967295}${99999999999999999999}${2147483648}]/", "[]b", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    std::string text = c.text;
    EXPECT_EQ(regexCount(text, c.expr.c_str()), c.count);
    EXPECT_EQ(regexSubst(text, c.expr.c_str()), c.count);
    EXPECT_EQ(text, c.expected);
    EXPECT_EQ(regexSubstitute(c.text, c.expr.c_str()), c.expected);
  }
}

TEST(RegexPlugin, MatchTranslateAndSplit) {
  loadPlugin();
  struct MatchCase {
    std::string text, expr;
    int length, position;
    std::string matched;
  };
  for (const MatchCase& c : std::vector<MatchCase>{
           {"abc", "m/b/", 1, 1, "b"},
           {"ソ\\x", "m/\\\\x/k", 2, 2, "\\x"},
           {"ソ\\x", "m/\\\\/", 1, 1, "\\"},  // without k the bytes are single characters
           {"ーa[", "/\\[/k", 1, 3, "["},
           {"abc", "m/z/", 0, -1, ""},
           {"", "m/a/", 0, -1, ""},
       }) {
    SCOPED_TRACE(c.expr);
    int position = -1;
    std::string matched;
    EXPECT_EQ(regexMatch(c.text, c.expr.c_str(), &position, &matched), c.length);
    EXPECT_EQ(position, c.position);
    EXPECT_EQ(matched, c.matched);
  }
  struct TransCase {
    std::string text, expr, expected;
  };
  for (const TransCase& c : std::vector<TransCase>{
           {"abcd", "tr/a-c/A-C/", "ABCd"},
           {"あいソ\\", "tr/あいソ/アイx/k", "アイx\\"},
           {"aabbc", "tr/ab//d", "c"},
           {"aabb", "tr/ab/x/s", "x"},
       }) {
    SCOPED_TRACE(c.expr);
    std::string text = c.text;
    regexTrans(text, c.expr.c_str());
    EXPECT_EQ(text, c.expected);
  }
  struct SplitCase {
    std::string text, expr;
    size_t minimum;
    std::vector<std::string> pieces;
  };
  for (const SplitCase& c : std::vector<SplitCase>{
           {"a1b22c", "m/\\d+/", 1, {"a", "b", "c"}},
           {"ソ\\ソ", "m/\\\\/k", 1, {"ソ", "ソ"}},
           {"ソソ", "m/\\\\/k", 1, {"ソソ"}},
           {"ー[ー", "m/\\[/k", 1, {"ー", "ー"}},
           {"a,b,,", "m/,/", 1, {"a", "b"}},
           {",a", "m/,/", 1, {"", "a"}},
           {",", "m/,/", 1, {""}},
           {",,,", "m/,/", 2, {"", ""}},
           {"abc", "m//", 1, {"a", "b", "c"}},
           {"", "m/,/", 1, {""}},
           {"a", "m/,/", 3, {"a", "", ""}},
       }) {
    SCOPED_TRACE(c.text + " " + c.expr);
    EXPECT_EQ(regexSplit(c.text, c.expr.c_str(), c.minimum), c.pieces);
  }
}

TEST(RegexCommands, OwnScriptForms) {
  loadPlugin();
  const BMatchFn before = g_regexPlugin.BMatch;
  ScriptRunResult r = runScript0(
      "regexp_create\nregexp_create\n"
      "regexp_count 'aXbXc', 's/X/-/g', %0\n"
      "regexp_replace 'aXbXc', 's/X/-/g', $0\n"
      "regexp_trans 'abc', 'tr/a-z/A-Z/', $1\n"
      "regexp_match 'xxabc', 'm/ab/', %1, %2, $2\n"
      "cal %3 = 7\ncal %4 = 7\ncal $3 = 'keep'\n"
      "regexp_match 'abc', 'm/z/', %3, %4, $3\n"
      "regexp_split 'a1b2c', 'm/[0-9]/', $4, $5, $6, $7=z\n"
      "regexp_replace 'abc', 's/(/x/', $8\n");
  EXPECT_TRUE(r.boxes.empty()) << r.boxes[0];
  EXPECT_EQ(g_regexPlugin.BMatch, before);  // loaded once
  EXPECT_EQ(g_aIntVar[0], 2);
  EXPECT_EQ(g_aStringVar[0], "a-b-c");
  EXPECT_EQ(g_aStringVar[1], "ABC");
  EXPECT_EQ(g_aIntVar[1], 2);
  EXPECT_EQ(g_aIntVar[2], 2);
  EXPECT_EQ(g_aStringVar[2], "ab");
  EXPECT_EQ(g_aIntVar[3], 7);  // no match: the position stays, the length is 0
  EXPECT_EQ(g_aIntVar[4], 0);
  EXPECT_EQ(g_aStringVar[3], "keep");
  EXPECT_EQ(g_aStringVar[4], "a");
  EXPECT_EQ(g_aStringVar[5], "b");
  EXPECT_EQ(g_aStringVar[6], "c");
  EXPECT_EQ(g_aStringVar[7], "z");
  EXPECT_EQ(g_aStringVar[8], "abc");  // a pattern that does not compile changes nothing, silently
}

// An expression the plug-in cannot use (a plain pattern without m/.../, one that does not compile,
// the wrong kind for the command) gives what no success gives: count 0, the text unchanged (a split
// gives it as the one piece), no match. Nothing is reported: the script checks the result.
TEST(RegexCommands, ExpressionsThePluginRejectsGiveNoSuccessAndReportNothing) {
  loadPlugin();
  const struct {
    const char* line;
    int number;        // %0 afterwards
    int length;        // %1 afterwards (regexp_match's length place)
    const char* text;  // $0 afterwards
  } cases[] = {
      {"regexp_match 'Amber and Wick', 'Wick', %0, %1, $0", 7, 0, "keep"},
      {"regexp_match 'abc', 'm/(/', %0, %1, $0", 7, 0, "keep"},
      {"regexp_replace 'abc', 'b', $0", 7, 7, "abc"},
      {"regexp_replace 'abc', 's/(/x/', $0", 7, 7, "abc"},
      {"regexp_count 'abc', 'b', %0", 0, 7, "keep"},
      {"regexp_count 'abc', 'm/b/', %0", 0, 7, "keep"},
      {"regexp_trans 'abc', 'a', $0", 7, 7, "abc"},
      {"regexp_trans 'abc', 's/a/b/', $0", 7, 7, "abc"},
      {"regexp_split 'a,b', ',', $0, $1", 7, 7, "a,b"},
      {"regexp_split 'a,b', 'm/(/', $0, $1", 7, 7, "a,b"},
      {"regexp_split 'a,b', 'tr/a/b/', $0, $1", 7, 7, "a,b"},
      // A mere miss and an empty expression are no success either, and as silent.
      {"regexp_match 'abc', 'm/z/', %0, %1, $0", 7, 0, "keep"},
      {"regexp_match 'abc', '', %0, %1, $0", 7, 0, "keep"},
      {"regexp_count 'abc', 's/z/y/', %0", 0, 7, "keep"},
      // What does match.
      {"regexp_match 'abc', '/b/', %0, %1, $0", 1, 1, "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ScriptRunResult r = runScript0(std::string("cal %0 = 7 : cal %1 = 7 : cal $0 = 'keep'\n") + c.line + "\n");
    EXPECT_TRUE(r.boxes.empty()) << r.boxes[0];
    EXPECT_EQ(g_aIntVar[0], c.number);
    EXPECT_EQ(g_aIntVar[1], c.length);
    EXPECT_EQ(g_aStringVar[0], c.text);
  }
}

// In Lua and Squirrel a rejected expression gives the same results as a miss (nil/null, 0, the text,
// the text as one piece), and is not reported either.
TEST(RegexCommands, RejectedExpressionsFromLuaAndSquirrelReportNothing) {
  loadPlugin();
  const struct {
    const char* call;    // the same text in Lua and Squirrel
    const char* values;  // what it returns; empty: nil in Lua, null in Squirrel
  } cases[] = {
      {"regexp_match(\"Amber and Wick\", \"Wick\")", ""},
      {"regexp_match(\"abc\", \"m/(/\")", ""},
      {"regexp_count(\"abc\", \"b\")", "0"},
      {"regexp_count(\"abc\", \"m/b/\")", "0"},
      {"regexp_replace(\"abc\", \"s/(/x/\")", "abc"},
      {"regexp_trans(\"abc\", \"s/a/b/\")", "abc"},
      {"regexp_split(\"a;b\", \";\")", "{a;b}"},
      {"regexp_split(\"a;b\", \"m/(/\")", "{a;b}"},
      {"regexp_split(\"a;b\", \"s/;/x/\")", "{a;b}"},
      {"regexp_match(\"abc\", \"m/b/\")", "{1,1,b}"},  // what does match
  };
  for (Language language : kLanguages) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(languageName(language)) + " " + c.call);
      dropMachines();
      TempDir dir;
      dir.write(forLanguage(language, "find.{ext}"),
                resultLineHelper(language) + "print(line(1, " + c.call + "));\n");
      ScriptRunResult r = runScripts(dir, {{"script/0.txt", forLanguage(language, "regexp_create\n{load} 'find.{ext}'\n")}});
      EXPECT_TRUE(r.boxes.empty()) << r.boxes[0];
      EXPECT_EQ(r.output, expectedResultLine(language, 1, c.values));
    }
  }
  dropMachines();
}

TEST(RegexCommands, MissingPluginIsReportedUntilCreated) {
  {
    // Drop the loaded plug-in, as at start.
    RegexPlugin dropped;
    dropped.module = std::move(g_regexPlugin.module);
    g_regexPlugin.BMatch = nullptr, g_regexPlugin.BSubst = nullptr, g_regexPlugin.BTrans = nullptr;
    g_regexPlugin.BSplit = nullptr, g_regexPlugin.BRegfree = nullptr;
  }
  ScriptRunResult r = runScript0("cal %0 = 5\nregexp_count 'aXb', 's/X/-/', %0\n");
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(g_aIntVar[0], 5);
  EXPECT_EQ(regexSubstitute("aXb", "s/X/-/"), "aXb");
  // The scratch program folder has no plugin folder: the library search finds the program's.
  r = runScript0("regexp_create\nregexp_count 'aXb', 's/X/-/', %0\n");
  EXPECT_TRUE(r.boxes.empty()) << r.boxes[0];
  EXPECT_EQ(g_aIntVar[0], 1);
}

TEST(RegexPlugin, MalformedExpressionsChangeNothing) {
  loadPlugin();
  for (const char* expr : {"s", "s/", "s//", "s/a", "s/a/", "tr/a", "tr/a/", "m", "/", "m/a/q", "s/a/b/z",
                           "s\\a\\b\\", "x/a/", "m/[/", "s/ソ/", "m/\x83/k", "tr/\x83/a/k"}) {
    SCOPED_TRACE(expr);
    std::string text = "aソb";
    EXPECT_EQ(regexCount(text, expr), 0);
    EXPECT_EQ(regexSubst(text, expr), 0);
    EXPECT_EQ(regexTrans(text, expr), 0);
    EXPECT_EQ(text, "aソb");
    // Nothing is split off: the whole text is the one piece, as when nothing matches.
    EXPECT_EQ(regexSplit(text, expr, 1), std::vector<std::string>{"aソb"});
  }
}
