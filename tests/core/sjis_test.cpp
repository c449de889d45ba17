// Shift-JIS routines: double-byte characters are stepped over whole, at the end of a text too.
#include "core/sjis.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using Pieces = std::vector<std::string>;

// A heap copy with no terminator after `text`, so reading past its end is caught by ASan.
std::unique_ptr<char[]> unterminated(const std::string& text) {
  auto p = std::make_unique<char[]>(text.size());
  std::memcpy(p.get(), text.data(), text.size());
  return p;
}

TEST(Sjis, CharacterClasses) {
  struct Case { CharClass row; const char* members; const char* others; };
  const Case cases[] = {
      {kClassNumber, ".09", "-aA"},
      {kClassHexDigit, "09AFaf", "GgX."},
      {kClassLetter, "AZaz", "@[`{0"},
      {kClassName, ".09@AZ_az", "-$[`{\xA1"},
      {kClassIdentifier, "-.09@AZ_az", "$[`{\xA1"},
      {kClassUpper, "AZ", "az@["},
      {kClassLower, "az", "AZ`{"},
      {kClassSjisLead, "\x81\x9F\xE0\xFC", "\x80\xA0\xDF\xFD\x7F"},
      {kClassLabel, ".09@Z_az\xA1\xDF", "-$\xA0\xE0\x81"},
      {kClassNotBlank, "a\x01\x0B\xFF", "\t\n\r "},
      {kClassBlank, "\t ", "\n\ra"},
      {kClassStatementEnd, "*", "a:;\n"},
  };
  for (const Case& c : cases) {
    for (const char* p = c.members; *p; ++p) EXPECT_TRUE(isCharClass(c.row, *p)) << c.row << *p;
    for (const char* p = c.others; *p; ++p) EXPECT_FALSE(isCharClass(c.row, *p)) << c.row << *p;
  }
  EXPECT_TRUE(isCharClass(kClassStatementEnd, '\0'));
  EXPECT_TRUE(isCharClass(kClassNotBlank, '\0'));
}

TEST(Sjis, CaseChangesSkipTrailBytes) {
  // Ｂ is 0x82 0x61 (trail 'a'); ア is 0x83 0x41 (trail 'A').
  std::string upper = "aＢbア";
  EXPECT_EQ(toUpperAscii(upper), "AＢBア");
  std::string lower = "AアBＢ";
  EXPECT_EQ(toLowerAscii(lower), "aアbＢ");
  // The C-text forms stop at the terminator, even right after a lead byte.
  char text[] = "a\x82\0b";
  EXPECT_STREQ(toUpperAscii(text), "A\x82");
  EXPECT_EQ(text[3], 'b');
  char other[] = "Q\x83" "A\0Z";
  EXPECT_STREQ(toLowerAscii(other), "q\x83" "A");
  EXPECT_EQ(other[4], 'Z');
  std::string endsInLead = "x\x82";
  EXPECT_EQ(toUpperAscii(endsInLead), "X\x82");
}

TEST(Sjis, FoldKanaCase) {
  struct Case { std::string text, want; };
  const Case cases[] = {
      {"ア", "あ"}, {"あ", "あ"}, {"ァ", "ぁ"}, {"ミ", "み"}, {"ム", "む"}, {"ン", "ん"},
      {"ソ", "そ"}, {"Ａ", "ａ"}, {"Ｚ", "ｚ"}, {"ａ", "ａ"}, {"ABCxyz", "abcxyz"},
      {"\x82\x5F\x82\x7A", "\x82\x5F\x82\x7A"},  // the codes around Ａ-Ｚ stay
      {"ヴヵヶ", "ヴヵヶ"},      // no hiragana of their own
      {"ｱｶ", "ｱｶ"},            // half-width katakana stay
      {"\x8A\x41", "\x8A\x41"},  // another double-byte character with trail 'A'
      {"カタカナAB", "かたかなab"},
      {"x\x83", "x\x83"},        // a lead byte at the end stays
  };
  for (Case c : cases) EXPECT_EQ(foldKanaCase(c.text), c.want);
}

TEST(Sjis, WildcardsAndSlashes) {
  EXPECT_EQ(hasWildcard("a*b"), 1);
  EXPECT_EQ(hasWildcard("a?"), 1);
  EXPECT_EQ(hasWildcard("ab"), 0);
  EXPECT_EQ(hasWildcard("\x81*"), 0);  // the '*' is a trail byte
  EXPECT_EQ(usesSlashes(""), 1);
  EXPECT_EQ(usesSlashes("a/b\\c"), 1);
  EXPECT_EQ(usesSlashes("a\\b\\c/d"), 0);
  EXPECT_EQ(usesSlashes("ソ表/"), 1);  // both trail bytes are 0x5C
  EXPECT_EQ(usesSlashes("ソ\\"), 0);
}

TEST(Sjis, FindAndCount) {
  const std::string text = "ソ\\ソ";  // 83 5C 5C 83 5C
  const char* t = text.c_str();
  const uint16_t so = wideCharValue('\x83', '\x5C');
  EXPECT_EQ(so, 0x5C83);
  EXPECT_EQ(findChar(t, text.size(), '\\'), 2);
  EXPECT_EQ(countChar(t, text.size(), '\\'), 1);
  EXPECT_EQ(findWideChar(t, text.size(), so), 0);
  EXPECT_EQ(countWideChar(t, text.size(), so), 2);
  EXPECT_EQ(countWideChar(t, 4, so), 1);  // the second ソ is cut by the length
  EXPECT_EQ(findChar(t, 1, '\\'), -1);
  EXPECT_EQ(findChar("\x83" "A", 2, 'A'), -1);
  EXPECT_EQ(findChar("x\x83" "A", 3, 'x'), 0);
  EXPECT_EQ(findWideChar(t, 0, so), -1);
  auto lone = unterminated("ab\x83");
  EXPECT_EQ(findWideChar(lone.get(), 3, so), -1);
  EXPECT_EQ(countChar(lone.get(), 3, '\x83'), 1);
}

TEST(Sjis, FindLastSeparator) {
  struct Case { const char* text; int want; };
  const Case cases[] = {{"a/b/c", 3}, {"a/b/", 1}, {"abc", 0}, {"a\\b", 1},
                        {"dir/ソ", 3}, {"ソ", 0}, {"x\\表/y", 4}, {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(findLastSeparator(c.text), c.want) << c.text;
}

TEST(Sjis, Trimming) {
  char text[] = " \t a b \r\n";
  EXPECT_STREQ(trimString(text), "a b");
  char blanks[] = " \t\r\n ";
  EXPECT_STREQ(trimString(blanks), "");
  char empty[] = "";
  EXPECT_STREQ(trimString(empty), "");

  const char* range = "x  ab  y";
  int length = -1;
  EXPECT_EQ(trimRange(range, 1, 6, &length), range + 3);
  EXPECT_EQ(length, 2);
  trimRange(range, 4, 3, &length);
  EXPECT_EQ(length, 0);
  EXPECT_STREQ(trimRangeCopy(range, 1, 6, &length), "ab");
  EXPECT_EQ(length, 2);
  EXPECT_STREQ(trimRangeCopy(range, 2, 1, &length), "");

  // Only 255 bytes fit the copy buffer; the rest is cut, never written past it.
  const std::string wide(300, 'w');
  EXPECT_EQ(std::string(trimRangeCopy(wide.c_str(), 0, 299, &length)), std::string(255, 'w'));
  EXPECT_EQ(length, 255);
  EXPECT_EQ(trimBlanks("  a b\t"), "a b");
}

TEST(Sjis, SplitByChar) {
  struct Case { Pieces got, want; };
  const Case cases[] = {
      {splitByChar("a,b,", 4, ','), {"a", "b", ""}},
      {splitByChar("", 0, ','), {""}},
      {splitStringByChar("", ','), {}},
      {splitStringByChar(" a ,,b", ','), {" a ", "", "b"}},
      {splitStringByChar("ソ\\表", '\\'), {"ソ", "表"}},
      {splitByChar("a,b,c", 2, ','), {"a", "b,c"}},  // the last piece runs to the terminator
      {splitByWideChar("aソbソ", 6, wideCharValue('\x83', '\x5C')), {"a", "b", ""}},
      {splitStringByWideChar("x、y、z", wideCharValue('\x81', '\x41')), {"x", "y", "z"}},
      {splitStringByWideChar("", wideCharValue('\x81', '\x41')), {}},
      {splitByWideChar("a\x81", 2, wideCharValue('\x81', '\0')), {"a\x81"}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << i;
}

TEST(Sjis, SplitArgs) {
  struct Case { const char* text; Pieces args, vector; };
  const Case cases[] = {
      {"a,\"b,c\",d", {"a", "\"b,c\"", "d"}, {"a", "\"b,c\"", "d"}},
      {"a,,b", {"a", "", "b"}, {"a", "", "b"}},
      {" x , y ; z", {"x", "y ; z"}, {"x", "y"}},
      {"x,\"a;b\"", {"x", "\"a;b\""}, {"x", "\"a;b\""}},
      {"'a,b', c", {"'a,b'", "c"}, {"'a,b'", "c"}},
      {"'a\"b',c", {"'a\"b'", "c"}, {"'a\"b'", "c"}},
      {"a,\"b,c", {"a", "\"b,c"}, {"a", "\"b,c"}},        // an open quote runs to the end
      {"", {}, {}},
      {"  ", {""}, {""}},
      {"a // c, d", {"a // c", "d"}, {"a"}},
      {"a/b, c/", {"a/b", "c/"}, {"a/b", "c/"}},
      {"; x", {"; x"}, {""}},
      {"ソ,表", {"ソ", "表"}, {"ソ", "表"}},
      {"\r\n a \n", {"a"}, {"a"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(splitArgs(c.text, std::strlen(c.text), ','), c.args) << c.text;
    EXPECT_EQ(splitArgsVector(c.text, std::strlen(c.text), ','), c.vector) << c.text;
  }
  // A trail byte 0x5C is no separator; a lead byte in the last position reads nothing beyond.
  EXPECT_EQ(splitArgs("ソ\\x", 4, '\\'), (Pieces{"ソ", "x"}));
  auto lone = unterminated("a,b\x83");
  EXPECT_EQ(splitArgs(lone.get(), 4, ','), (Pieces{"a", "b\x83"}));
  auto slash = unterminated("a,/");
  EXPECT_EQ(splitArgsVector(slash.get(), 3, ','), (Pieces{"a", "/"}));
}

}  // namespace
