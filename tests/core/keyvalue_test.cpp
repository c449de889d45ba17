// Key-value parser: settings and save texts of "key = value, ..." lines.
#include "core/keyvalue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

namespace {

using Sorted = std::map<std::string, std::vector<std::string>>;

Sorted parse(const std::string& text) {
  KeyValueMap map = parseKeyValueText(text);
  return Sorted(map.begin(), map.end());
}

TEST(KeyValue, Lines) {
  struct Case { std::string text; Sorted want; };
  const Case cases[] = {
      {"Width = 1280\n", {{"Width", {"1280"}}}},
      {"Items = a, \"b,c\" , d\n", {{"Items", {"a", "\"b,c\"", "d"}}}},
      {"Name =\n", {{"Name", {""}}}},
      {"Name = \t\r\n", {{"Name", {""}}}},
      {"A = 1\nA = 2, 3\n", {{"A", {"2", "3"}}}},             // the last line wins
      {"A = 1\nB = 2", {{"A", {"1"}}}},                       // no line feed: dropped
      {"A = 1\r\nB = x,\r\n", {{"A", {"1"}}, {"B", {"x", ""}}}},
      {"Path = a=b\n", {{"Path", {"a=b"}}}},                  // '=' inside a value
      {"junk\nKey = 1\n", {{"junk\nKey", {"1"}}}},            // a line without '=' joins the next key
      {"  s_名前 = 表示, ソ\n", {{"s_名前", {"表示", "ソ"}}}},
      {"= 5\n", {{"", {"5"}}}},
      {"", {}},
      {"no equals at all\n", {}},
      {"A = 'x,y', z\n", {{"A", {"'x,y'", "z"}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse(c.text), c.want) << c.text;
}

TEST(KeyValue, LengthLimitsTheText) {
  const std::string text = "A = 1\nB = 2\n";
  KeyValueMap map = parseKeyValueText(text.data(), 6);
  EXPECT_EQ(map.size(), 1u);
  EXPECT_EQ(map["A"], std::vector<std::string>{"1"});
  EXPECT_TRUE(parseKeyValueText(text.data(), 0).empty());
}

// Users edit these files: a key over 255 bytes or a value over 64 KiB is kept whole.
TEST(KeyValue, LongKeysAndValuesAreKeptWhole) {
  const std::string key(1000, 'k');
  const std::string value(200000, 'v');
  Sorted got = parse(key + " = " + value + ", x\n" + "Next = 1\n");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[key], (std::vector<std::string>{value, "x"}));
  EXPECT_EQ(got["Next"], std::vector<std::string>{"1"});
}

// A lead byte in the last position must not step past the end, and a double-byte character whose
// trail is '\' stays whole.
TEST(KeyValue, DoubleByteCharactersAtTheEnd) {
  const std::string text = "A = \x83\\\n" "B = \x83";
  auto buffer = std::make_unique<char[]>(text.size());
  std::copy(text.begin(), text.end(), buffer.get());
  KeyValueMap map = parseKeyValueText(buffer.get(), text.size());
  EXPECT_EQ(map.size(), 1u);
  EXPECT_EQ(map["A"], std::vector<std::string>{"\x83\\"});
}

}  // namespace
