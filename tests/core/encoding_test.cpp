// Encoding conversions between Shift-JIS, UTF-16 and UTF-8 over the engine's code tables.
#include "core/encoding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/os/text_encoding.h"

namespace {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Result = std::unique_ptr<T, FreeDeleter>;

// Inputs are heap copies of exactly their bytes, so reading past the end is caught by ASan.
std::unique_ptr<char[]> exactCopy(const std::string& bytes) {
  auto p = std::make_unique<char[]>(bytes.size());
  std::memcpy(p.get(), bytes.data(), bytes.size());
  return p;
}

std::unique_ptr<char16_t[]> exactUnits(const std::u16string& units) {
  auto p = std::make_unique<char16_t[]>(units.size());
  std::memcpy(p.get(), units.data(), units.size() * 2);
  return p;
}

// Converts and checks the length and the terminator of `zeros` 0 bytes.
template <typename Out, typename In>
std::basic_string<Out> run(Out* (*convert)(const In*, uint32_t*), const In* in, uint32_t bytes,
                           size_t zeros) {
  uint32_t length = bytes;
  Result<Out> out(convert(in, &length));
  EXPECT_TRUE(out);
  if (!out) return {};
  const auto* raw = reinterpret_cast<const unsigned char*>(out.get());
  for (size_t i = 0; i < zeros; ++i) EXPECT_EQ(raw[length + i], 0) << i;
  EXPECT_EQ(length % sizeof(Out), 0u);
  return std::basic_string<Out>(out.get(), length / sizeof(Out));
}

std::u16string sjisToUtf16(const std::string& s) {
  auto in = exactCopy(s);
  return run(sjis_to_utf16, in.get(), uint32_t(s.size()), 2);
}
std::string sjisToUtf8(const std::string& s) {
  auto in = exactCopy(s);
  return run(sjis_to_utf8, in.get(), uint32_t(s.size()), 3);
}
std::string utf16ToUtf8(const std::u16string& s, uint32_t extraByte = 0) {
  auto in = exactUnits(s);
  return run(utf16_to_utf8, in.get(), uint32_t(s.size() * 2 - extraByte), 3);
}
std::string utf16ToSjis(const std::u16string& s) {
  auto in = exactUnits(s);
  return run(utf16_to_sjis, in.get(), uint32_t(s.size() * 2), 1);
}
std::string utf8ToSjis(const std::string& s) {
  auto in = exactCopy(s);
  return run(utf8_to_sjis, in.get(), uint32_t(s.size()), 1);
}
std::u16string utf8ToUtf16(const std::string& s) {
  auto in = exactCopy(s);
  return run(utf8_to_utf16, in.get(), uint32_t(s.size()), 2);
}

TEST(Encoding, Conversions) {
  EXPECT_EQ(sjisToUtf16("\x82\xA0"), u"\u3042");
  EXPECT_EQ(sjisToUtf16("Aｱ\\"), u"A\uFF71\\");
  EXPECT_EQ(sjisToUtf8("\x82\xA0"), "\xE3\x81\x82");
  EXPECT_EQ(utf16ToSjis(u"\uFEFF\u3042"), "\x82\xA0");
  EXPECT_EQ(utf16ToSjis(u"\u3042\uFEFF"), std::string("\x82\xA0\0", 3));  // only a leading one
  EXPECT_EQ(utf16ToSjis(u"a\u00E9b"), std::string("a\0b", 3));           // not in the table
  EXPECT_EQ(utf16ToUtf8(u"\uFEFFx"), "\xEF\xBB\xBFx");
  EXPECT_EQ(utf8ToSjis("\xE3\x81\x82"), "\x82\xA0");
  EXPECT_EQ(utf8ToUtf16("\xE3\x81\x82z"), u"\u3042z");
  EXPECT_EQ(sjisToUtf16(""), u"");
  EXPECT_EQ(utf8ToSjis(""), "");
}

// The UTF-8 lengths at each boundary, both ways.
TEST(Encoding, Utf8Boundaries) {
  struct Case { char16_t unit; std::string utf8; };
  const Case cases[] = {{u'\0', std::string(1, '\0')}, {0x7F, "\x7F"},     {0x80, "\xC2\x80"},
                        {0x7FF, "\xDF\xBF"},           {0x800, "\xE0\xA0\x80"},
                        {0xFFFF, "\xEF\xBF\xBF"},      {0xD800, "\xED\xA0\x80"}};
  for (const Case& c : cases) {
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, c.unit)), c.utf8) << int(c.unit);
    EXPECT_EQ(utf8ToUtf16(c.utf8), std::u16string(1, c.unit)) << int(c.unit);
  }
}

// Shift-JIS texts of the engine go to UTF-8 as the platform's iconv does, and back unchanged.
TEST(Encoding, RoundTripMatchesPlatform) {
  const std::string text = "漢字かなカナｶﾅABC\\ソ表ｰ、。～∥－￠￡①Ⅰ㈱纊ⅰ\x7E";
  const std::string utf8 = sjisToUtf8(text);
  EXPECT_EQ(utf8, platform::sjisToUtf8(text));
  EXPECT_EQ(utf8ToSjis(utf8), text);
  EXPECT_EQ(utf16ToUtf8(sjisToUtf16(text)), utf8);
  EXPECT_EQ(utf16ToSjis(utf8ToUtf16(utf8)), text);
}

TEST(Encoding, TableDifferencesFromCodePage932) {
  struct Sjis { uint16_t code; uint16_t unit; };
  const Sjis toUnicode[] = {
      {'A', 'A'},         {0x5C, 0x5C},       {0x7E, 0x7E},       {0x7F, 0},
      {0x80, 0},          {0xA0, 0},          {0xA1, 0xFF61},     {0xDF, 0xFF9F},
      {0xFD, 0},          {0xFF, 0},          {0x81CA, 0x00AC},   {0x83B7, 0x2664},
      {0x83B8, 0x2660},   {0x83B9, 0x2662},   {0x83BA, 0x2666},   {0x83BB, 0x2661},
      {0x83BC, 0x2665},   {0x83BD, 0x2667},   {0x83BE, 0x2663},   {0xFAA0, 0x5FB7},
      {0xFAA1, 0x5FDE},   {0xF040, 0},        {0xF9FC, 0},        {0x815F, 0xFF3C},
      {0x8160, 0xFF5E},   {0x815C, 0x2015},   {0x8754, 0x2160},   {0xFA40, 0x2170},
      {0xED40, 0x7E8A},   {0x82A0, 0x3042},   {0x8140, 0x3000},
  };
  for (const Sjis& c : toUnicode) EXPECT_EQ(sjisCharToUnicode(c.code), c.unit) << std::hex << c.code;
  const Sjis fromUnicode[] = {
      {0x5C, 0x005C},     {0x7E, 0x007E},     {0x5C, 0x00A5},     {0x7E, 0x203E},
      {0x815C, 0x2014},   {0x815C, 0x2015},   {0xEEF9, 0xFFE2},   {0x81CA, 0x00AC},
      {0, 0x0010},        {0x11, 0x0011},     {0, 0x007F},        {0, 0x0080},
      {0, 0xE000},        {0, 0xF8FF},        {0, 0x00E9},        {0x82A0, 0x3042},
      {0x8160, 0xFF5E},   {0xFA40, 0x2170},   {0x8754, 0x2160},   {0xA1, 0xFF61},
      {0xFAA0, 0x5953},   {0, 0xD800},
  };
  for (const Sjis& c : fromUnicode) EXPECT_EQ(unicodeToSjisChar(c.unit), c.code) << std::hex << c.unit;
  // Through the conversions: a user-defined character gives a 0 unit, a suit its own character.
  EXPECT_EQ(sjisToUtf16("\xF0\x40\x83\xB7"), std::u16string(u"\0\u2664", 2));
}

// Truncated input at the end is never read past: a lone lead byte and a cut UTF-8 sequence give a
// 0 character, an odd UTF-16 byte is ignored.
TEST(Encoding, TruncatedInputStaysInside) {
  EXPECT_EQ(sjisToUtf16("a\x82"), std::u16string(u"a\0", 2));
  EXPECT_EQ(sjisToUtf8("a\x82"), std::string("a\0", 2));
  EXPECT_EQ(utf8ToUtf16("a\xE3\x81"), std::u16string(u"a\0", 2));
  EXPECT_EQ(utf8ToSjis("a\xC3"), std::string("a\0", 2));
  EXPECT_EQ(utf16ToUtf8(u"\u3042\u3044", 1), "\xE3\x81\x82");
  EXPECT_EQ(utf16ToUtf8(u"\u3042", 1), "");
  uint32_t length = 0;
  Result<char> none(utf16_to_sjis(nullptr, &length));
  ASSERT_TRUE(none);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(utf8_to_sjis("x", nullptr), nullptr);
}

TEST(Encoding, ConversionInPlaceWithCapacity) {
  // "あい" is 4 bytes of Shift-JIS and 6 of UTF-8; in place it needs 6 + 3.
  const std::string sjis = "あい";
  for (uint32_t capacity : {1u, 8u}) {
    auto buffer = std::make_unique<char[]>(capacity < 4 ? 4 : capacity);
    std::memcpy(buffer.get(), sjis.data(), 4);
    uint32_t length = 4;
    EXPECT_EQ(sjis_to_utf8_s(buffer.get(), &length, capacity), nullptr);
    EXPECT_EQ(std::string(buffer.get(), 4), sjis);
    EXPECT_EQ(length, 6u);
  }
  auto buffer = std::make_unique<char[]>(9);
  std::memcpy(buffer.get(), sjis.data(), 4);
  uint32_t length = 4;
  EXPECT_EQ(sjis_to_utf8_s(buffer.get(), &length, 9), buffer.get());
  EXPECT_EQ(length, 6u);
  EXPECT_EQ(std::string(buffer.get(), 9), std::string("\xE3\x81\x82\xE3\x81\x84\0\0\0", 9));
  // Capacity 0: a new buffer, the input untouched.
  char input[] = "\x82\xA0";
  length = 2;
  Result<char> fresh(sjis_to_utf8_s(input, &length, 0));
  ASSERT_TRUE(fresh);
  EXPECT_NE(fresh.get(), input);
  EXPECT_EQ(std::string(fresh.get(), length), "\xE3\x81\x82");
  EXPECT_STREQ(input, "\x82\xA0");
}

}  // namespace

// What counts as Shift-JIS text: the first byte that begins no character of the tables.
TEST(Encoding, FirstByteThatIsNoShiftJisCharacter) {
  const struct {
    const char* what;
    std::string text;
    size_t at;
  } cases[] = {
      {"ASCII with control bytes", std::string("a\tb\r\x7F\0c", 7), std::string_view::npos},
      {"kana, kanji, half-width kana", "かな漢字ｶﾅ", std::string_view::npos},
      {"a lead byte at the end", "ab\x82", 2},
      {"a lead byte before a byte that is no trail", "a\x82\n", 1},
      {"a single byte that is no character", "ab\x80", 2},
      {"0xA0", "\xA0", 0},
      {"a pair the tables lack (the user-defined area)", "か\xF0\x40", 2},
      {"a UTF-8 byte-order mark", "\xEF\xBB\xBF", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(findNonSjisByte(c.text), c.at) << c.what;
  EXPECT_EQ(findNonSjisByte("\xFF"), 0u);
}
