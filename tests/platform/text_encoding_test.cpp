#include "platform/os/text_encoding.h"

#include <gtest/gtest.h>

using platform::sjisToUtf8;
using platform::utf8ToSjis;

TEST(TextEncoding, Cp932RoundTripKeepsBackslashAndTrailBytes) {
  // "ソ\表" in Shift-JIS: 0x83 0x5C, a real backslash, 0x95 0x5C.
  const std::string sjis = "\x83\x5C\\\x95\x5C";
  const std::string utf8 = sjisToUtf8(sjis);
  EXPECT_EQ(utf8, "\xE3\x82\xBD\\\xE8\xA1\xA8");
  ASSERT_TRUE(utf8ToSjis(utf8));
  EXPECT_EQ(*utf8ToSjis(utf8), sjis);
}

TEST(TextEncoding, BadInputIsReplacedOrRefused) {
  EXPECT_EQ(sjisToUtf8("a\x82"), "a\xEF\xBF\xBD");         // lead byte in the last position
  EXPECT_FALSE(utf8ToSjis("\xC3\xA9t\xC3"));                  // truncated sequence
  EXPECT_FALSE(utf8ToSjis("\xF0\x9F\x98\x80"));              // no CP932 character
}

// A text saved as UTF-8: valid UTF-8 holding a character of three bytes (kana and kanji are). Shift-JIS
// text is not, also a pair of half-width kana that is valid UTF-8 of two bytes (U+00FD).
TEST(TextEncoding, WideUtf8TextIsToldFromShiftJis) {
  const struct {
    const char* what;
    std::string text;
    bool wide;
  } cases[] = {
      {"UTF-8 kana", sjisToUtf8("print \"はじめ\""), true},
      {"a UTF-8 byte-order mark", "\xEF\xBB\xBF", true},
      {"Shift-JIS kana", "print \"はじめ\"", false},
      {"Shift-JIS half-width kana that is UTF-8 of two bytes", "ﾃｽ", false},
      {"UTF-8 of two bytes", "\xC3\xA9t\xC3\xA9", false},
      {"ASCII", "plain", false},
      {"UTF-8 kana cut short", sjisToUtf8("はじめ").substr(0, 8), false},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::isWideUtf8Text(c.text), c.wide) << c.what;
}
