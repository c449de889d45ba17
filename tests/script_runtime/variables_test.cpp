/*
 * Checks how scripts declare, assign, test and erase variables, mostly as tables of one short
 * script and its expected end state. runCases runs each row, then compares the global variable
 * arrays and the message boxes with it. A refused assignment is expected to report, keep the old
 * value and let the run go on. The last test needs no script and hands a list of results straight
 * to assignListResults.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "script_runner.h"
#include "script_runtime/variables.h"
#include "support/text_checks.h"

namespace {

// Variables a row does not list are not checked, but an empty reports list means that no box may
// appear.
struct VarCase {
  const char* script;
  std::map<int, int> ints;             // numbered integer variables expected
  std::map<int, std::string> strings;  // numbered string variables expected
  std::vector<std::string> reports;    // parts of the box texts expected, in order
};

void runCases(const std::vector<VarCase>& cases) {
  for (const VarCase& c : cases) {
    ScriptRunResult r = runScript0(c.script);
    EXPECT_EQ(r.result, 1) << c.script;
    for (const auto& [i, v] : c.ints) EXPECT_EQ(g_aIntVar[i], v) << c.script << " %" << i;
    for (const auto& [i, v] : c.strings) EXPECT_EQ(g_aStringVar[i], v) << c.script << " $" << i;
    // The counts must agree before the loop below indexes the boxes; a mismatch leaves runCases,
    // so the table's later rows do not run.
    ASSERT_EQ(r.boxes.size(), c.reports.size()) << c.script << (r.boxes.empty() ? "" : " first: " + r.boxes[0]);
    for (size_t k = 0; k < c.reports.size(); ++k)
      EXPECT_TRUE(contains(r.boxes[k], c.reports[k])) << c.script << ": " << r.boxes[k];
  }
}

}  // namespace

// An int drops the fraction toward zero (-3.9 gives -3), and declaring k again keeps its 7. A
// string takes a number only through $(5); a bare 5 leaves it empty.
TEST(Variables, DeclarationsAndAssignments) {
  // The operators work from left to right on the stored value: 6 &= 3 is 2, |= 8 is 10, ^= 1 is
  // 11, *= 3 is 33, -= 1 is 32. The \= operator divides, %= keeps the sign of the left side. *($0
  // 1)2 = 0x4241 writes two bytes from offset 1, low byte first, so xyz becomes xAB.
  runCases({
      {"int a=5, b=a+1\ncal %0 = %a, %1 = %b\n", {{0, 5}, {1, 0}}, {}, {}},
      {"int n=3.9\ncal %0=%n\nint m=-3.9\ncal %1=%m\n", {{0, 3}, {1, -3}}, {}, {}},
      {"string s=5, t=$(5)\ncal $0=$s, $1=$t\n", {}, {{0, ""}, {1, "5"}}, {}},
      {"int k=7\nint k\ncal %0=%k\n", {{0, 7}}, {}, {}},
      {"cal %0 = 7, %0 += 1, %0 <<= 2\n", {{0, 32}}, {}, {}},
      {"cal %0 = 7, %0 \\= 2, %1 = -7, %1 %= 2, %2 = -9, %2 >>= 1\n", {{0, 3}, {1, -1}, {2, -5}}, {}, {}},
      {"cal %0 = 6, %0 &= 3, %0 |= 8, %0 ^= 1, %0 *= 3, %0 -= 1\n", {{0, 32}}, {}, {}},
      {"cal %0 = 2147483647, %0 += 1\n", {{0, INT32_MIN}}, {}, {}},
      {"cal $0 = 'ab', $0 += 'cd'\n", {}, {{0, "abcd"}}, {}},
      {"cal $0 = 'ab', $0 -= 'x'\n", {}, {{0, "ab"}}, {"script/0.txt[1]  'x' ※文字変数に -= 複合代入演算子は使えません"}},
      {"cal $0 = 'ab', $0 = 5\n", {}, {{0, "ab"}}, {"$0 = 5 ※$0 変数に代入する型が合いません"}},
      {"cal %0 = 4, %0 =\n", {{0, 4}}, {}, {"※変数に代入する型が合いません"}},
      {"cal $0 = 'xyz', *($0 1)2 = 0x4241\n", {}, {{0, "xAB"}}, {}},
      {"cal $0 = 'xyz', *$0 = 65\n", {}, {{0, "Ayz"}}, {}},
      {"cal $0 = 'abcd', *($0)4 = 0x64636261\n", {}, {{0, "abcd"}}, {}},
      {"cal $0 = 'x', *$0 += 1\n", {}, {{0, "y"}}, {}},
      {"cal %1 = 5, %%1 = 9\n", {{5, 9}}, {}, {}},
      {"string name='n'\nint $name\ncal %$name = 3, %0 = %n\n", {{0, 3}}, {}, {}},
      {"cal 5 = 3\n", {}, {}, {"※変数に代入する式ではありません"}},
      {"cal %0 ? 3\n", {}, {}, {"※代入演算子が不正です"}},
  });
}

TEST(Variables, ExistAndErase) {
  // A numbered variable exists without a declaration. After an erase, declaring the name again
  // starts at 0 rather than at the old 4.
  runCases({
      {"variableExist %0, %undeclaredName\nvariableExist %1, %7\n", {{0, 0}, {1, 1}}, {}, {}},
      {"int name=4\nvariableErase %name\nvariableExist %0, %name\nint name\ncal %1=%name\n",
       {{0, 0}, {1, 0}}, {}, {}},
      {"string s='v'\nvariableExist %0, $s\nvariableErase $s\nvariableExist %1, $s\n", {{0, 1}, {1, 0}}, {}, {}},
  });
}

// Division faults of the 32-bit original (a crash there) keep the old value and report.
TEST(Variables, DivisionFaultsKeepTheValue) {
  // Dividing -2147483648 by -1 would give 2147483648, one more than 32 bits can hold, so it has
  // its own report.
  runCases({
      {"cal %0 = 7, %0 /= 0\n", {{0, 7}}, {}, {"※０で除算しようとしました"}},
      {"cal %0 = 7, %0 %= 0, %0 \\= 0\n", {{0, 7}}, {}, {"※０で除算しようとしました", "※０で除算しようとしました"}},
      {"cal %0 = -2147483648, %0 /= -1\n", {{0, INT32_MIN}}, {}, {"※除算の結果が範囲外です"}},
      {"cal $0 = 'a', *$0 /= 0\n", {}, {{0, "a"}}, {"※０で除算しようとしました"}},
  });
}

TEST(Variables, OutOfRangeNumbersAndBytesAreRefused) {
  // A refused assignment does not stop the ones after it in the same statement. Four bytes from
  // offset 1 do not fit in ab, and none of them is written.
  runCases({
      {"cal %256 = 1, %0 = 2\n", {{0, 2}}, {}, {"※変数番号が範囲外です"}},
      {"cal %1 = -1, %%1 = 5\n", {{1, -1}}, {}, {"※変数番号が範囲外です"}},
      {"cal $0 = 'ab', *($0 1)4 = 1\n", {}, {{0, "ab"}}, {"※文字列の範囲外には書き込めません"}},
  });
}

TEST(Variables, ListResultsIntoVariables) {
  resetInterpreter();
  g_aStringVar[9] = "from9";
  int32_t& seven = g_aIntVar[7];
  seven = 0;
  // The first two names take no result, so the results pair up from $1 on. An empty result takes
  // the default after the equals sign (0x10 gives 16), or 0 for %5, which has none; the result $9
  // is replaced by that variable's text.
  assignListResults({"t", "s", "$1", "%2", "$3=dflt", "%4=0x10", "%5", "$6"},
                    {"a", "12", "", "", "", "$9"});
  EXPECT_EQ(g_aStringVar[1], "a");
  EXPECT_EQ(g_aIntVar[2], 12);
  EXPECT_EQ(g_aStringVar[3], "dflt");
  EXPECT_EQ(g_aIntVar[4], 16);
  EXPECT_EQ(g_aIntVar[5], 0);
  EXPECT_EQ(g_aStringVar[6], "from9");
}
