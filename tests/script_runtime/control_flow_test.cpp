/*
 * Plays short scripts through the script runner and compares the numbered variables and the error
 * boxes they leave with a table of expected values. Each test hands its table to one shared loop,
 * which runs the cases in turn and reads the global variable arrays straight after each run,
 * before the next case can change them. Most scripts leave a trace in a variable for a line that
 * ran and expect 0 for a line that had to be skipped, so the cases rely on variables starting at
 * zero.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "script_runner.h"
#include "script_runtime/script_state.h"
#include "script_runtime/variables.h"
#include "support/text_checks.h"

namespace {

struct FlowCase {
  const char* name;
  ScriptFiles files;
  // Only the variables listed here are compared; a value left out is not checked.
  std::map<int, int> ints;
  std::map<int, std::string> strings;
  // An empty list means that no box may appear, since the number of boxes has to match too.
  std::vector<std::string> reports;  // parts of the box texts expected, in order
};

void runCases(const std::vector<FlowCase>& cases) {
  for (const FlowCase& c : cases) {
    ScriptRunResult r = runScripts(c.files);
    // Expected even from scripts that report errors: a report does not make the run fail.
    EXPECT_EQ(r.result, 1) << c.name;
    for (const auto& [i, v] : c.ints) EXPECT_EQ(g_aIntVar[i], v) << c.name << " %" << i;
    for (const auto& [i, v] : c.strings) EXPECT_EQ(g_aStringVar[i], v) << c.name << " $" << i;
    // A wrong number of boxes leaves this function at once, which keeps the indexing below in
    // range but also skips the remaining cases of the table.
    ASSERT_EQ(r.boxes.size(), c.reports.size()) << c.name << (r.boxes.empty() ? "" : " first: " + r.boxes[0]);
    for (size_t k = 0; k < c.reports.size(); ++k)
      EXPECT_TRUE(contains(r.boxes[k], c.reports[k])) << c.name << ": " << r.boxes[k];
  }
}

ScriptFiles one(const char* text) { return {{"script/0.txt", text}}; }

}  // namespace

// In the case with another label, return *other uses up the only gosub frame, so the line after
// the gosub never runs (%0 stays 0) and the plain return that follows has no frame left and is
// reported. A missing label is reported too, and the script goes on with the next line.
TEST(ControlFlow, GotoGosubReturn) {
  runCases({
      {"goto skips", one("goto *a\ncal %0 = 1\n*a\ncal %1 = 2\n"), {{0, 0}, {1, 2}}, {}, {}},
      {"gosub returns to the next statement of its line",
       one("gosub *s : cal %1 = %0 + 1\ncal %2 = 3\nend\n*s\ncal %0 = 10\nreturn\n"),
       {{0, 10}, {1, 11}, {2, 3}}, {}, {}},
      {"gosub at the last statement returns to the next line",
       one("cal %1 = 1 : gosub *s\ncal %2 = %0\nend\n*s\ncal %0 = 5\nreturn\n"), {{1, 1}, {2, 5}}, {}, {}},
      {"return to another label drops the frame",
       one("gosub *s\ncal %0 = 99\n*other\ncal %1 = 1\nreturn\nend\n*s\nreturn *other\n"),
       {{0, 0}, {1, 1}}, {}, {"gosub が一度も実行されていません"}},
      {"missing label", one("goto *nowhere\ncal %0 = 1\n"), {{0, 1}}, {}, {"*nowhereラベルが存在しません"}},
      {"label through a string variable", one("cal $0 = '*t'\ngoto $0\ncal %0 = 1\n*t\ncal %1 = 1\n"),
       {{0, 0}, {1, 1}}, {}, {}},
      {"labelExist", one("labelExist %0, *here\nlabelExist %1, *gone\n*here\n"), {{0, 1}, {1, 0}}, {}, {}},
  });
}

// An else does not close the chain, so a second else after the same false if runs as well. In the
// depth case %0 counts to 12 through eleven nested gosubs; the twelfth if is false and its else
// runs once.
TEST(ControlFlow, IfChains) {
  runCases({
      {"if false skips the rest of the line", one("if (0) cal %0 = 1 : cal %1 = 1\ncal %2 = 1\n"),
       {{0, 0}, {1, 0}, {2, 1}}, {}, {}},
      {"chain takes the first true branch",
       one("cal %9 = 2\nif (%9 == 1) cal %0 = 1\nelseif (%9 == 2) cal %0 = 2\nelseif (%9 > 0) cal %0 = 3\nelse cal %0 = 4\n"),
       {{0, 2}}, {}, {}},
      {"else runs after a false if, and keeps running",
       one("if (0) cal %0 = 1\nelse cal %1 = 1\nelse cal %2 = 1\n"), {{0, 0}, {1, 1}, {2, 1}}, {}, {}},
      {"condition without parentheses", one("if cal %0 = 1\ncal %1 = 1\n"), {{0, 0}, {1, 1}}, {}, {"式が不正です"}},
      {"gosub inside a branch keeps the caller's chain",
       one("if (1) gosub *s\nelse cal %0 = 1\nend\n*s\nif (0) cal %1 = 1\nreturn\n"), {{0, 0}, {1, 0}}, {}, {}},
      {"if-state beyond depth 8",
       one("cal %0 = 0\n*deep\ncal %0 += 1\nif (%0 < 12) gosub *deep\nelse cal %1 += 1\n"),
       {{0, 12}, {1, 1}}, {}, {}},
  });
}

// A loop that runs out leaves its variable one step past the limit (1 to 3 ends at 4, 3 down to 1
// ends at 0), while break leaves the current value. A break in the first pass has to count nested
// for and next pairs: stopping at the inner next would leave the outer one without a loop and
// raise a box.
TEST(ControlFlow, Loops) {
  runCases({
      {"counts up", one("for %0, 1, 3\ncal %1 += 1\nnext\n"), {{0, 4}, {1, 3}}, {}, {}},
      {"empty range", one("for %0, 3, 1\ncal %1 += 1\nnext\ncal %2 = 1\n"), {{0, 3}, {1, 0}, {2, 1}}, {}, {}},
      {"counts down", one("for %0, 3, 1, -1\ncal %1 += 1\nnext\n"), {{0, 0}, {1, 3}}, {}, {}},
      {"break in the first pass skips nested loops",
       one("for %0, 1, 5\nbreak\nfor %3, 1, 2\ncal %2 += 1\nnext\nnext\ncal %1 = 7\n"),
       {{0, 1}, {1, 7}, {2, 0}}, {}, {}},
      {"break in a later pass",
       one("for %0, 1, 5\nif (%0 == 3) break\ncal %1 += 1\nnext\ncal %2 = 1\n"), {{0, 3}, {1, 2}, {2, 1}}, {}, {}},
      {"continue", one("for %0, 1, 4\nif (%0 % 2) continue\ncal %1 += 1\nnext\n"), {{1, 2}}, {}, {}},
      {"loop on one line", one("for %0, 1, 3 : cal %1 += %0 : next\n"), {{0, 4}, {1, 6}}, {}, {}},
      {"return drops the loops of the subroutine",
       one("gosub *s\nfor %2, 1, 2\ncal %3 += 1\nnext\nend\n*s\nfor %0, 1, 9\nreturn\n"), {{3, 2}}, {}, {}},
      {"next without a loop", one("next\ncal %0 = 1\n"), {{0, 1}}, {}, {"next に対応する for がありません"}},
      {"for with too few arguments pairs with its next",
       one("for %0, 1\ncal %1 = 1\nnext\ncal %2 = 1\n"), {{1, 0}, {2, 1}}, {}, {"for の引数が不正です"}},
  });
}

// A loop keeps its variable's name, not its storage: erasing a named variable inside the body must
// end the loop with a report (the sanitizer build catches any use of the freed variable).
TEST(ControlFlow, LoopOverAnErasedVariable) {
  // With k declared again as 2 in the first pass, next makes it 3, the second pass runs, and next
  // makes it 4, which ends the loop: two passes. In the last case %%9 is settled when the loop
  // starts, so %4 keeps counting after %9 becomes 5.
  runCases({
      {"erased before next", one("int k\nfor %k, 1, 3\nvariableErase %k\ncal %1 += 1\nnext\ncal %2 = 1\n"),
       {{1, 1}, {2, 1}}, {}, {"for の変数 k が存在しません\r\nscript/0.txt[5] next"}},
      {"erased before continue in a later pass",
       one("int k\nfor %k, 1, 5\nif (%k == 2) variableErase %k\nif (%1 == 1) continue\ncal %1 += 1\nnext\ncal %2 = 1\n"),
       {{1, 1}, {2, 1}}, {}, {"for の変数 k が存在しません\r\nscript/0.txt[4] continue"}},
      {"erased before continue in the first pass skips to after next",
       one("int k\nfor %k, 1, 5\nvariableErase %k\ncontinue\nfor %3, 1, 2\ncal %4 += 1\nnext\nnext\ncal %2 = 1\n"),
       {{2, 1}, {4, 0}}, {}, {"for の変数 k が存在しません\r\nscript/0.txt[4] continue"}},
      {"declared again in the body: the loop goes on with the new variable",
       one("int k\nfor %k, 1, 3\nif (%k == 1) variableErase %k\nif (%1 == 0) int k = 2\ncal %1 += 1\nnext\n"
           "cal %2 = %k\n"),
       {{1, 2}, {2, 4}}, {}, {}},
      {"through a string naming it", one("int k\nstring v = 'k'\nfor %$v, 1, 3\ncal %1 += %k\nnext\n"),
       {{1, 6}}, {}, {}},
      {"numbered through another variable", one("cal %9 = 4\nfor %%9, 1, 3\ncal %9 = 5\nnext\n"),
       {{4, 4}, {5, 0}, {9, 5}}, {}, {}},
  });
}

// The second call, mysub 5, passes no string, so $0 is emptied instead of keeping 'a', and %1
// takes its default 7; %2 adds up 1 and 5.
TEST(ControlFlow, DefsubAndParameters) {
  runCases({
      {"defsub call with parameters",
       one("defsub mysub\nmysub 1, 'a'\nmysub 5\nend\n*mysub\ngetParam %0, $0, %1=7\ncal %2 += %0\nreturn\n"),
       {{0, 5}, {1, 7}, {2, 6}}, {{0, ""}}, {}},
      {"as written or evaluated",
       one("defsub f\ncal $1 = 'v1'\nf abc, $1\nend\n*f\ngetParam $0, $2\nreturn\n"), {}, {{0, "abc"}, {2, "v1"}}, {}},
      {"undefsub", one("defsub g\nundefsub g\nundefsub g\ng\nend\n*g\ncal %0 = 1\nreturn\n"), {{0, 0}}, {},
       {"g登録されていません", "未対応の命令です"}},
  });
}

TEST(ControlFlow, JumpsIntoOtherScripts) {
  // Label *inB is the beginning of *inB2, so the last goto also needs whole names compared:
  // landing in script/b.txt would meet a return without a gosub.
  ScriptFiles files = {
      {"script/0.txt", "gosub *inB\ncal %1 = %0 + 1\ngoto *inC\n"},
      {"script/b.txt", "*inB\ncal %0 = 10\nreturn\n"},
      {"script/c.txt", "*inC\ncal %2 = 3\ngoto *inB2\n"},
      {"script/d.txt", "*inB2\ncal %3 = 4\n"},
  };
  runCases({{"cross-script", files, {{0, 10}, {1, 11}, {2, 3}, {3, 4}}, {}, {}}});
}
