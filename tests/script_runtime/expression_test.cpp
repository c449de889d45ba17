#include "script_runtime/expression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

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
  EXPECT_EQ(eval("(1+2").number, 3);
  std::string longExpr(5000, '1');
  EXPECT_EQ(eval("'" + longExpr + "'").text, longExpr);
}

TEST(Expression, CommandArgsSplitsAndEvaluates) {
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
  EXPECT_EQ(CommandArgs("a,", 2).count(), 2);
}
