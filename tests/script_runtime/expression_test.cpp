/*
 * Runs expression texts through evalExpression and checks the type, number and text that come
 * back, then the argument splitter, the refusal of too deep nesting, and the compiled form. In a
 * ScriptValue type 0 is a number, 1 a text and -1 no value at all. Variables are read from global
 * arrays, so a test fills the slots its texts refer to before it evaluates them. The last test has
 * no table of results: the evaluator is the reference there, and a change to only one of the two
 * forms shows up as a mismatch.
 */
#include "script_runtime/expression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "script_runner.h"
#include "script_runtime/compiled_expression.h"
#include "support/box_recorder.h"
#include "script_runtime/variables.h"

namespace {

ScriptValue eval(const std::string& text) {
  ScriptValue v;
  evalExpression(v, text.c_str(), int(text.size()));
  return v;
}

struct NumberCase {
  const char* expr;
  double expected;
};

struct TextCase {
  const char* expr;
  const char* expected;
};

}  // namespace

TEST(Expression, NumberResults) {
  g_aIntVar[1] = 5;
  g_aIntVar[5] = 42;
  // Operators of one rank run from left to right: 3>2>1 is 1>1, so 0. A shift count wraps at 32,
  // which makes 1<<33 the same as 1<<1. *('AB')2 reads two bytes, low byte first: 65 + 66*256 =
  // 16961. %%1 goes through slot 1, which holds 5, to slot 5 and its 42.
  const NumberCase cases[] = {
      {"1+2*3", 7}, {"7/2", 3.5}, {"7\\2", 3}, {"-7\\2", -3}, {"7%3", 1}, {"-7%3", -1},
      {"2*(3+4)", 14}, {"1&&0", 0}, {"1||0", 1}, {"2&3", 2}, {"5|2", 7}, {"6^3", 5},
      {"1<<4", 16}, {"-16>>2", -4}, {"1<<33", 2}, {"-!0", 1}, {"!-0", 1}, {"--5", 5},
      {"-+-5", 5}, {"!!3", 1}, {"'abc'==0", 1}, {"5=='5'", 0}, {"'a'<'b'", 1}, {"'ab'<'abc'", 1},
      {"'b'>='ab'", 1}, {"1<2<3", 1}, {"3>2>1", 0}, {"%('0x1F')", 31}, {"%('12')", 12},
      {"*('AB')", 65}, {"*('AB')2", 16961}, {"0x10", 16}, {"0xFFFFFFFF", 4294967295.0},
      {"9x1F", 31}, {"%1", 5}, {"%%1", 42}, {"%1+%5", 47}, {"-%1", -5}, {"1 = 1", 1},
      {"2 ! 2", 0}, {"1.5+1.25", 2.75}, {"3 & 1 | 4", 5}, {"0.5<0.25", 0},
  };
  for (const auto& c : cases) {
    ScriptValue v = eval(c.expr);
    EXPECT_EQ(v.type, 0) << c.expr;
    EXPECT_DOUBLE_EQ(v.number, c.expected) << c.expr;
  }
}

TEST(Expression, TextResults) {
  g_aStringVar[3] = "xyz";
  // Adding a number to a text drops that many bytes from its front, in either operand order; a
  // count past the end or below zero leaves nothing. The digit after $(...) is a minimum width
  // filled with zeros, the sign included: -5 at width 3 is -05, while 1234 at width 2 stays whole.
  // In the last case the second byte of a Shift-JIS character equals a backslash and must stay
  // part of the text.
  const TextCase cases[] = {
      {"'abc'+'def'", "abcdef"}, {"'abcdef'+2", "cdef"}, {"2+'abcdef'", "cdef"}, {"'abc'+5", ""},
      {"'abc'+-1", ""}, {"$(5)3", "005"}, {"$(1234)2", "1234"}, {"$(7.9)", "7"}, {"$(-5)3", "-05"},
      {"$3", "xyz"}, {"$3+'!'", "xyz!"}, {"''", ""}, {"\"a'b\"", "a'b"}, {"name", "name"},
      {"*label", "*label"}, {"*label+1", "*label+1"}, {"'\x83\x5C'", "\x83\x5C"},
  };
  for (const auto& c : cases) {
    ScriptValue v = eval(c.expr);
    EXPECT_EQ(v.type, 1) << c.expr;
    EXPECT_EQ(v.text, c.expected) << c.expr;
  }
}

TEST(Expression, EmptyAndMixedValues) {
  EXPECT_EQ(eval("").type, -1);
  EXPECT_EQ(eval("   ").type, -1);
  ScriptValue v = eval("'abc'-1");  // a string whose number is -1
  EXPECT_EQ(v.type, 1);
  EXPECT_EQ(v.text, "abc");
  EXPECT_DOUBLE_EQ(v.number, -1);
  EXPECT_TRUE(std::isnan(eval("5%0").number));
  EXPECT_TRUE(std::isinf(eval("1/0").number));
}

TEST(Expression, MalformedInputStopsAtTheEnd) {
  // An open quote, a bare 0x and a trailing lead byte must not read past the text.
  EXPECT_EQ(eval("'abc").text, "abc");
  EXPECT_DOUBLE_EQ(eval("0x").number, 0);
  EXPECT_EQ(eval("'\x83").text, "\x83");
  // The end of the text closes a parenthesis left open, so the sum is still 3.
  EXPECT_EQ(eval("(1+2").number, 3);
  std::string longExpr(5000, '1');
  EXPECT_EQ(eval("'" + longExpr + "'").text, longExpr);
}

TEST(Expression, CommandArgsSplitsAndEvaluates) {
  // The quoted comma does not split, and the two commas in a row enclose an argument without a
  // value, which gives four. Blanks around an argument are not part of its text.
  const char* text = " 1+1, 'a,b' ,, %2";
  g_aIntVar[2] = 9;
  CommandArgs args(text, int(std::strlen(text)));
  ASSERT_EQ(args.count(), 4);
  EXPECT_EQ(args.texts[1], "'a,b'");
  EXPECT_DOUBLE_EQ(args.values[0].number, 2);
  EXPECT_EQ(args.values[1].text, "a,b");
  EXPECT_EQ(args.values[2].type, -1);
  EXPECT_DOUBLE_EQ(args.values[3].number, 9);
  EXPECT_EQ(CommandArgs("", 0).count(), 0);
  // A comma at the end opens one more, empty argument; only an empty text has none.
  EXPECT_EQ(CommandArgs("a,", 2).count(), 2);
}

// Nesting far beyond any script (parentheses, prefixes, references of references) is refused with
// the expression error instead of running the evaluator off the stack; the run goes on.
TEST(Expression, TooDeepNestingIsRefusedAndTheRunGoesOn) {
  const int deep = 20000;
  const std::string parens = std::string(size_t(deep), '(') + "1" + std::string(size_t(deep), ')');
  std::string nots;
  for (int i = 0; i < deep; ++i) nots += "!(";
  nots += "1" + std::string(size_t(deep), ')');
  const std::string refs = std::string(size_t(deep), '%') + "0";
  const std::string strings = "$" + std::string(size_t(deep), '$') + "0";
  // Ordinary nesting has to stay accepted. With slot 0 at 0 each of the 200 references reads slot
  // 0 again, so the sum is 2 + 0.
  const std::string fine = std::string(100, '(') + "2" + std::string(100, ')') + "+" + std::string(200, '%') + "0";
  for (const std::string& text : {parens, nots, refs, strings}) {
    ScriptRunResult r = runScript0("print " + text + "\nif (" + text + ") cal %1 = 9\ncal %2 = " + text + "\nprint 'go on'\n");
    EXPECT_EQ(r.result, 1);
    EXPECT_NE(r.output.find("go on"), std::string::npos);
    EXPECT_EQ(g_aIntVar[1], 0) << "a refused condition has no value";
    ASSERT_GE(r.boxes.size(), 3u) << text.substr(0, 10);
    // The print, the if and the cal each meet the refused text, so the first three boxes must all
    // carry the expression error.
    for (size_t i = 0; i < 3; ++i) EXPECT_NE(r.boxes[i].find(" ※式が不正です"), std::string::npos) << r.boxes[i].substr(0, 60);
  }
  g_aIntVar[0] = 0;
  ScriptValue v = eval(fine);
  EXPECT_EQ(v.type, 0);
  EXPECT_EQ(v.number, 2);
}

namespace {

// Random expressions over every form the evaluator knows, quirks included (a lone '=', "<>", an
// open parenthesis, references out of range, strings among numbers).
std::string randomExpression(std::mt19937& random, int depth) {
  static const char* const kLeaves[] = {"0", "1", "7", "3.5", "0x1F", "100000", "%0", "%1", "%255", "%256",
                                        "%n", "%missing", "'ab'", "$0", "''", "%(12)", "2147483647", "%-1"};
  static const char* const kBinary[] = {"+", "-", "*", "/", "\\", "%", "<", ">", "<=", ">=", "==", "!=",
                                        "<<", ">>", "&", "|", "^", "&&", "||", "=", "<>", "! ", "= ="};
  static const char* const kUnary[] = {"-", "!", "+", "--", "-!", "!-"};
  std::uniform_int_distribution<int> pick(0, 9);
  // Below depth 4 a draw picks the form: 0 to 3 a leaf, 4 to 6 a binary operator, 7 a prefix, 8
  // and 9 parentheses. From depth 4 on it is always a leaf, which ends the recursion with at most
  // 16 leaves.
  const int kind = depth > 3 ? 0 : pick(random);
  if (kind <= 3) return kLeaves[random() % std::size(kLeaves)];
  if (kind <= 6)
    return randomExpression(random, depth + 1) + " " + kBinary[random() % std::size(kBinary)] + " " +
           randomExpression(random, depth + 1);
  if (kind == 7) return std::string(kUnary[random() % std::size(kUnary)]) + randomExpression(random, depth + 1);
  // One time in five, on average, the closing parenthesis is left out.
  if (kind == 8) return "(" + randomExpression(random, depth + 1) + (random() % 5 ? ")" : "");
  return "!(" + randomExpression(random, depth + 1) + ")";
}

// NaN is unequal to itself, so two NaN results need their own test; infinities of the same sign
// compare equal as they are.
bool sameNumber(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

}  // namespace

// A compiled expression gives what the evaluator gives: value, type, text, the source reports
// quote, and the reports themselves, over thousands of random expressions; the common numeric
// ones run without the lexer.
TEST(Expression, CompiledFormsAgreeWithTheEvaluator) {
  g_aIntVar[0] = 5;
  g_aIntVar[1] = -3;
  g_aIntVar[255] = 9;
  g_mapIntVar["n"] = 42;
  g_aStringVar[0] = "text";
  // The fixed seed repeats the same run, so a failing text comes up again.
  std::mt19937 random(2024);
  int numeric = 0;
  for (int i = 0; i < 4000; ++i) {
    const std::string text = randomExpression(random, 0);
    ScriptValue expected, got;
    std::vector<std::string> expectedBoxes, gotBoxes;
    std::string expectedSource, gotSource;
    {
      BoxRecorder boxes;
      evalExpression(expected, text.c_str(), int(text.size()));
      // The source is read before the second evaluation can replace it.
      expectedSource = exprSource();
      expectedBoxes = boxes.texts;
    }
    std::unique_ptr<CompiledExpression> compiled = compileExpression(text);
    // An empty program marks an expression without a numeric form; it is still evaluated and
    // compared below.
    numeric += !compiled->program.empty();
    {
      BoxRecorder boxes;
      evalCompiled(got, *compiled);
      gotSource = exprSource();
      gotBoxes = boxes.texts;
    }
    EXPECT_EQ(got.type, expected.type) << text;
    EXPECT_TRUE(sameNumber(got.number, expected.number)) << text << ": " << got.number << " " << expected.number;
    EXPECT_EQ(got.text, expected.text) << text;
    EXPECT_EQ(gotSource, expectedSource) << text;
    EXPECT_EQ(gotBoxes, expectedBoxes) << text;
  }
  EXPECT_GT(numeric, 400) << "most plain arithmetic compiles";
  // The variables are global, so n and the text in slot 0 are removed before other tests run.
  g_mapIntVar.clear();
  g_aStringVar[0].clear();
}
