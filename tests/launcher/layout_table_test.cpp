// The layout table's text form: lines split outside quoted spans, fields split at every comma,
// rows padded to six texts, read from files made in the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/layout_table.h"
#include "launcher_fixture.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;
// What a blank line becomes: it yields no field, and the padding to six texts supplies all of
// these. Cases with a final line feed expect it as the last row, since the nothing after that feed
// still counts as a line.
const std::vector<std::string> kEmptyRow(6);

// The file text is a std::string rather than a C string because one case has a zero byte in its
// middle; the bytes after it must reach the file for the loader to be seen stopping there.
struct CsvCase {
  const char* name;
  std::string file;
  Rows rows;
};

// Rows are compared whole, so each case fixes the row count as well as the texts: two lines ending
// in a line feed give three rows, the same lines without it give two. In the lead byte case 0x81
// swallows the line feed after it, so "img" stays in the second field instead of opening a third
// row.
const CsvCase kCsvCases[] = {
    {"plain table ending in a line feed",
     "d3d9.dll,640,480\nbtn,開始,10,20,Release.exe,1\n",
     {{"d3d9.dll", "640", "480", "", "", ""}, {"btn", "開始", "10", "20", "Release.exe", "1"}, kEmptyRow}},
    {"a quoted line feed keeps the two lines one row",
     "h,1,2\nbtn,\"two\nlines\",1,2,t,0",
     {{"h", "1", "2", "", "", ""}, {"btn", "\"two\nlines\"", "1", "2", "t", "0"}}},
    {"single quotes open a span too",
     "h,1,2\nbtn,'a\nb',1,2,t,0",
     {{"h", "1", "2", "", "", ""}, {"btn", "'a\nb'", "1", "2", "t", "0"}}},
    {"a quoted comma still splits and the quotes stay",
     "h,1,2\nbtn,\"a,b\",1,2,t,0",
     {{"h", "1", "2", "", "", ""}, {"btn", "\"a", "b\"", "1", "2", "t", "0"}}},
    {"carriage returns go with the trimming",
     "h,1,2\r\nbtn,x,1,2,t,0\r\n",
     {{"h", "1", "2", "", "", ""}, {"btn", "x", "1", "2", "t", "0"}, kEmptyRow}},
    {"blank lines give empty rows",
     "h,1,2\n\n   \n\t\nimg,a.png,0,0",
     {{"h", "1", "2", "", "", ""}, kEmptyRow, kEmptyRow, kEmptyRow, {"img", "a.png", "0", "0", "", ""}}},
    {"an empty first line is the header",
     "\nbtn,x,1,2,t,0",
     {kEmptyRow, {"btn", "x", "1", "2", "t", "0"}}},
    {"lines are trimmed, fields keep their blanks",
     "  h,1,2  \n  btn, 開始, 10, 20,Release.exe,0\t",
     {{"h", "1", "2", "", "", ""}, {"btn", " 開始", " 10", " 20", "Release.exe", "0"}}},
    {"a lead byte takes the next byte with it",
     "h,1,2\nbtn,\x81\nimg",
     {{"h", "1", "2", "", "", ""}, {"btn", "\x81\nimg", "", "", "", ""}}},
    {"a zero byte ends the table",
     std::string("h,1,2\nbtn,a,1,2,t,0") + '\0' + "img,x,0,0",
     {{"h", "1", "2", "", "", ""}, {"btn", "a", "1", "2", "t", "0"}}},
    {"an empty file gives no row", "", {}},
};

class LayoutTableTest : public LauncherTest {};

TEST_F(LayoutTableTest, FilesBecomeRowsOfAtLeastSixTexts) {
  for (const CsvCase& c : kCsvCases) {
    SCOPED_TRACE(c.name);
    writeLayout(c.file);
    // Fresh for each case, because the loader appends to what it is given.
    Rows rows;
    ASSERT_EQ(launcher::loadLauncherCsv("Launcher/Launcher.csv", rows, ',', 6), 1);
    EXPECT_EQ(rows, c.rows);
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(LayoutTableTest, RowsAreAppendedAndAMissingTableFails) {
  writeLayout("a,1,2");
  Rows rows{{"kept"}};
  ASSERT_EQ(launcher::loadLauncherCsv("Launcher/Launcher.csv", rows, ',', 6), 1);
  EXPECT_EQ(rows, (Rows{{"kept"}, {"a", "1", "2", "", "", ""}}));
  // A failed load returns 0, leaves the two rows already there and makes one report.
  EXPECT_EQ(launcher::loadLauncherCsv("Launcher/none.csv", rows, ',', 6), 0);
  EXPECT_EQ(rows.size(), 2u);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_NE(reports()[0].find("(loadFile0)"), std::string::npos);
}

TEST(LayoutSplitting, SplittersAndTrimming) {
  using launcher::splitText;
  using launcher::splitTextQuoted;
  using launcher::trimBlank;
  // Empty text gives no piece at all, whereas a separator at the end gives one more empty piece:
  // "a,,b," makes four.
  EXPECT_TRUE(splitText("", ',').empty());
  EXPECT_TRUE(splitTextQuoted("", '\n').empty());
  EXPECT_EQ(splitText("a,,b,", ','), (std::vector<std::string>{"a", "", "b", ""}));
  // An unclosed quote runs to the end of the text.
  EXPECT_EQ(splitTextQuoted("a\n\"b\nc", '\n'), (std::vector<std::string>{"a", "\"b\nc"}));
  struct TrimCase {
    std::string text;
    size_t first, last;
    std::string expected;
  };
  // Both positions are inclusive: 1 to 3 of "xabcx" is "abc". A last position before the first
  // gives an empty text, and one past the end (99 in "ab") stops at the end.
  const TrimCase trims[] = {
      {" \t a b \r\n", 0, 8, "a b"}, {"xabcx", 1, 3, "abc"}, {" \r\n\t ", 0, 4, ""},
      {"ab", 1, 0, ""},              {"ab", 0, 99, "ab"},    {"", 0, 0, ""},
  };
  for (const TrimCase& t : trims) EXPECT_EQ(trimBlank(t.text, t.first, t.last), t.expected) << t.text;
  // Each result is a string of its own, not a shared buffer that the next call overwrites.
  const std::string first = trimBlank(" one ", 0, 4);
  // Made before the first result is checked; with a shared buffer, first would now read "two".
  const std::string second = trimBlank(" two ", 0, 4);
  EXPECT_EQ(first, "one");
  EXPECT_EQ(second, "two");
}

}  // namespace
