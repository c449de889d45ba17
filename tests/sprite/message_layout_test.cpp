// The message line processor without a screen: where each character and ruby character is laid
// out, line wraps and the line-start rule, indents, ruby errors, commands inside a line, the waits
// and their page states, jump mode and the page's log text.
#include "sprite/message_layout.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "commands/backlog_state.h"
#include "core/crc.h"
#include "core/error_report.h"
#include "display/engine_hooks.h"
#include "glyph_reference.h"
#include "savedata/save_state.h"
#include "savedata/settings_store.h"
#include "script_runtime/script_state.h"
#include "sprite/text_object.h"
#include "support/box_recorder.h"
#include "support/temp_dir.h"

namespace {

using Points = std::vector<std::pair<int, int>>;

// The log gets this byte at each wrap and again at the end of a line, so a line that never wraps
// still ends with one.
const std::string kBreak = "\x0C";
// The two bytes are a full-width space in Shift-JIS. The expected offsets and sizes below also
// count two bytes for each Japanese character.
const std::string kIndent = "\x81\x40";

// Pairs the x and y of the first charCount characters, so one comparison checks both the number of
// characters and every position.
Points laidOut(const CString& t) {
  Points p;
  for (int i = 0; i < t.charCount; ++i) p.emplace_back(t.pX[size_t(i)], t.pY[size_t(i)]);
  return p;
}

std::string g_recorded;
void recordArgs(const char* args, int length) { g_recorded.assign(args, size_t(length)); }
// Raises the flag that makes layoutMessLine give up with 0 in the middle of a line.
void endRun(const char*, int) { g_bEndScript = 1; }

class MessageLayout : public ::testing::Test {
 protected:
  // The tests also call this by hand between cases to get an empty page. It leaves g_mapCommand
  // and the auto-advance speeds alone, so commands registered before such a call stay registered,
  // and a test that changes the speeds must put them back itself.
  void SetUp() override {
    const std::string font = japaneseFontPath();
    ASSERT_FALSE(font.empty());
    dir_ = std::make_unique<TempDir>();  // reports are logged here
    g_szSaveDir = dir_->path().string() + "/";
    clearBacklog();
    g_nMessColumn = g_nMessWrapIndent = g_nMessLine = g_nMessBreak = 0;
    g_nPageCount = g_nLogWritePos = g_nPageState = 0;
    g_nTextOffset = 0;
    g_nSufMessLabel = 0;
    g_nRestoreMode = 0;
    g_bEndScript = 0;
    g_nMessFontSize = 20;
    g_nMessCharGap = 0;
    // Height 20 plus gap 4 puts the second line at y 24, the value the expected points use.
    g_nMessLineHeight = 20;
    g_nMessLineGap = 4;
    g_nMessWidth = 5;  // six full-width characters a line
    g_nMessIndent = g_nMessBracketIndent = 0;
    g_nMessLineEnd = g_nMessBlankLineEnd = 0;
    g_nPointWait = 0;
    g_dwAutoAdvanceTime = 0;
    initNoLineStart();
    ASSERT_EQ(g_strMessText.Create(font.c_str(), 20, 0, 1000, 0), 1);
    // Half the size of the text font: ruby sits 10 above its line, at y -10 on the first line and
    // 24 - 10 = 14 on the second.
    ASSERT_EQ(g_strMessRuby.Create(font.c_str(), 10, 0, 100, 0), 1);
  }
  void TearDown() override {
    g_strMessText.closeFont();
    g_strMessRuby.closeFont();
    g_nSufMessLabel = 0;
    g_nRestoreMode = 0;
    g_bEndScript = 0;
    g_nPointWait = 4;
    // The path must not outlive the temporary directory, which goes with the fixture.
    g_szSaveDir.clear();
  }
  // Passes a line with its size in bytes. next and afterNext describe the two lines that follow,
  // and 0 stands for an empty one; they matter to the rules for waits at a line end.
  static int lay(const std::string& line, int next = 0, int afterNext = 0) {
    return layoutMessLine(line.c_str(), int(line.size()), &next, &afterNext);
  }
  static const std::string& log() { return g_aBacklogText[g_nBacklogPos]; }
  std::unique_ptr<TempDir> dir_;
};

TEST_F(MessageLayout, ColumnsWrapsAndTheLineStartRule) {
  struct Case {
    const char* name;
    int width;
    std::string line;
    Points text;
    std::string log;
  };
  // A line of width 5 holds the characters at x 0 to 100, so the seventh goes to (0, 24). A lone
  // full stop may stay at x 120, but with a closing bracket behind it both move down together.
  // Half-width characters advance by 10 instead of 20.
  const Case cases[] = {
      {"seventh character wraps", 5, "あいうえおかき",
       {{0, 0}, {20, 0}, {40, 0}, {60, 0}, {80, 0}, {100, 0}, {0, 24}}, "あいうえおか" + kBreak + "き" + kBreak},
      {"a stop at a full line hangs", 5, "あいうえおか。",
       {{0, 0}, {20, 0}, {40, 0}, {60, 0}, {80, 0}, {100, 0}, {120, 0}}, "あいうえおか。" + kBreak},
      {"a stop before a closing bracket wraps", 5, "あいうえおか。」",
       {{0, 0}, {20, 0}, {40, 0}, {60, 0}, {80, 0}, {100, 0}, {0, 24}, {20, 24}},
       "あいうえおか" + kBreak + "。」" + kBreak},
      {"a half-width character at a full line wraps", 5, "あいうえおかA",
       {{0, 0}, {20, 0}, {40, 0}, {60, 0}, {80, 0}, {100, 0}, {0, 24}}, "あいうえおか" + kBreak + "A" + kBreak},
      {"half-width characters take half a column pair", 5, "AB/C",
       {{0, 0}, {10, 0}, {20, 0}, {30, 0}}, "AB/C" + kBreak},
      {"the 24th character of width 23 stays, the 25th wraps", 23,
       "あいうえおかきくけこさしすせそたちつてとなにぬねの", {}, ""},
  };
  for (const Case& c : cases) {
    // Each case needs a fresh page, because the characters and the log would otherwise add up over
    // the loop.
    SetUp();
    g_nMessWidth = c.width;
    EXPECT_EQ(lay(c.line), 1) << c.name;
    if (c.width == 23) {
      // Stops the test here if characters are missing, since the checks below read indices 23 and
      // 24.
      ASSERT_EQ(g_strMessText.charCount, 25) << c.name;
      EXPECT_EQ(g_strMessText.pY[23], 0) << c.name;
      EXPECT_EQ(g_strMessText.pX[23], 23 * 20) << c.name;
      EXPECT_EQ(g_strMessText.pY[24], 24) << c.name;
      EXPECT_EQ(g_strMessText.pX[24], 0) << c.name;
      continue;
    }
    EXPECT_EQ(laidOut(g_strMessText), c.text) << c.name;
    EXPECT_EQ(log(), c.log) << c.name;
    // A finished line leaves the column at the margin and no offset to resume from.
    EXPECT_EQ(g_nMessColumn, 0) << c.name;
    EXPECT_EQ(g_nTextOffset, 0) << c.name;
  }
}

TEST_F(MessageLayout, RubyIsCentredOverhangsOrSpreads) {
  struct Case {
    const char* name;
    std::string line;
    Points ruby;
    // For each ruby character, the index of the text character it belongs to, counted over the
    // whole page: in the last case seven characters come before the base, so it is 7.
    std::vector<int> rubyBase;
    std::string log;
  };
  // The base advance a is 20 and a ruby character is 10 wide. Three over two has (40 - 30) / 4 = 2
  // left per gap in whole numbers, giving x 2, 14 and 26. Three over one starts at (20 - 30) / 2 =
  // -5.
  const Case cases[] = {
      // W = a, R = a / 2: one ruby character a quarter advance in.
      {"one over one", "{漢/か}", {{5, -10}}, {0}, "{漢/か}" + kBreak},
      // W = 2a, R = 3a / 2: (W - R) / 4 at each end and between.
      {"three over two", "{漢字/かんじ}", {{2, -10}, {14, -10}, {26, -10}}, {0, 0, 1}, "{漢字/かんじ}" + kBreak},
      // W = a, R = 3a / 2: centred, overhanging both sides.
      {"three over one", "{漢/かんじ}", {{-5, -10}, {5, -10}, {15, -10}}, {0, 0, 0}, "{漢/かんじ}" + kBreak},
      {"after base text on the second line", "あいうえおかき{漢/か}", {{25, 14}}, {7},
       "あいうえおか" + kBreak + "き{漢/か}" + kBreak},
  };
  for (const Case& c : cases) {
    SetUp();
    BoxRecorder boxes;
    EXPECT_EQ(lay(c.line), 1) << c.name;
    EXPECT_EQ(laidOut(g_strMessRuby), c.ruby) << c.name;
    EXPECT_EQ(g_strMessRuby.rubyBase, c.rubyBase) << c.name;
    EXPECT_TRUE(boxes.texts.empty()) << c.name;
    EXPECT_EQ(log(), c.log) << c.name << ": the log keeps the ruby group as written";
  }
}

TEST_F(MessageLayout, RubyErrorsAreReportedAndLayoutGoesOn) {
  struct Case {
    const char* name;
    int width;
    std::string line;
    int textChars;
    int rubyChars;
    std::string report;
  };
  // Width 2 holds three characters, so the second base character falls on the next line; all four
  // stay as text and the ruby is dropped. In the unclosed group the brace and the slash are not
  // laid out, which leaves three characters.
  const Case cases[] = {
      {"base text wraps", 2, "あい{漢字/かん}", 4, 0, "ルビが行を跨いでいます"},
      {"group never closed: the ruby becomes text", 5, "{漢/かん", 3, 0, "ルビの処理が不正です"},
  };
  for (const Case& c : cases) {
    SetUp();
    g_nMessWidth = c.width;
    // Created anew for each case, so the count of one below covers this case's report alone.
    BoxRecorder boxes;
    EXPECT_EQ(lay(c.line), 1) << c.name;
    EXPECT_EQ(g_strMessText.charCount, c.textChars) << c.name;
    EXPECT_EQ(g_strMessRuby.charCount, c.rubyChars) << c.name;
    ASSERT_EQ(boxes.texts.size(), 1u) << c.name;
    // Compares just the beginning, so the report may carry further details after the message.
    EXPECT_EQ(boxes.texts[0].substr(0, c.report.size()), c.report) << c.name;
  }
}

TEST_F(MessageLayout, IndentsByBracketAndSetting) {
  struct Case {
    const char* name;
    int bracketIndent, indent, width;
    std::string line;
    Points text;
    std::string log;
  };
  // The log stores an indent as a full-width space after the break, including the break that ends
  // the line. With both settings on, a line opening with a bracket starts at x 0, not 20: the
  // bracket rule replaces the plain indent.
  const Case cases[] = {
      {"a bracket line wraps one character in", 1, 0, 2, "「あいうえ",
       {{0, 0}, {20, 0}, {40, 0}, {20, 24}, {40, 24}}, "「あい" + kBreak + kIndent + "うえ" + kBreak + kIndent},
      {"without the bracket setting it wraps to the margin", 0, 0, 2, "「あいうえ",
       {{0, 0}, {20, 0}, {40, 0}, {0, 24}, {20, 24}}, "「あい" + kBreak + "うえ" + kBreak},
      {"a command before the bracket does not hide it", 1, 1, 2, "[recordArgs]「あいうえ",
       {{0, 0}, {20, 0}, {40, 0}, {20, 24}, {40, 24}}, "「あい" + kBreak + kIndent + "うえ" + kBreak + kIndent},
      {"plain indent starts and wraps one character in", 0, 1, 2, "あいうえ",
       {{20, 0}, {40, 0}, {20, 24}, {40, 24}}, kIndent + "あい" + kBreak + kIndent + "うえ" + kBreak + kIndent},
  };
  for (const Case& c : cases) {
    SetUp();
    // Commands are found by the CRC of their name, so the test registers and erases under the same
    // hash.
    g_mapCommand[crc32_hash("recordArgs")] = recordArgs;
    g_nMessBracketIndent = c.bracketIndent;
    g_nMessIndent = c.indent;
    g_nMessWidth = c.width;
    EXPECT_EQ(lay(c.line), 1) << c.name;
    EXPECT_EQ(laidOut(g_strMessText), c.text) << c.name;
    EXPECT_EQ(log(), c.log) << c.name;
    g_mapCommand.erase(crc32_hash("recordArgs"));
  }
}

TEST_F(MessageLayout, CommandsInsideALine) {
  BoxRecorder boxes;
  g_mapCommand[crc32_hash("recordArgs")] = recordArgs;
  g_mapCommand[crc32_hash("endRun")] = endRun;
  // Words and arguments of any length reach the command whole.
  const std::string longArgs = " " + std::string(300, 'x') + ",'かな'";
  EXPECT_EQ(lay("あ[recordArgs" + longArgs + "]い[noSuchWord 1]う"), 1);
  // The arguments start right after the word, so the leading space is part of them.
  EXPECT_EQ(g_recorded, longArgs);
  // Neither the known nor the unknown command takes up room: the three characters stand side by
  // side.
  EXPECT_EQ(laidOut(g_strMessText), (Points{{0, 0}, {20, 0}, {40, 0}}));
  EXPECT_EQ(log(), "あいう" + kBreak) << "commands are not logged";
  ASSERT_EQ(boxes.texts.size(), 1u);
  // Sixteen bytes are the eight two-byte characters of the message.
  EXPECT_EQ(boxes.texts[0].substr(0, 16), "未対応の命令です");
  EXPECT_STREQ(g_szErrorCmd, "noSuchWord") << "the word is the command of the report";
  // `n` breaks the line where it stands.
  SetUp();
  g_mapCommand[crc32_hash("n")] = [](const char*, int) { breakMessLine(); };
  EXPECT_EQ(lay("あ[n]い"), 1);
  EXPECT_EQ(laidOut(g_strMessText), (Points{{0, 0}, {0, 24}}));
  EXPECT_EQ(log(), "あ" + kBreak + "い" + kBreak);
  g_mapCommand.erase(crc32_hash("n"));
  // A command that ends the run stops the layout at once.
  SetUp();
  // endRun is still registered from the start of the test, and only the character before it has
  // been laid out.
  EXPECT_EQ(lay("あ[endRun]い"), 0);
  EXPECT_EQ(g_strMessText.charCount, 1);
  g_mapCommand.erase(crc32_hash("recordArgs"));
  g_mapCommand.erase(crc32_hash("endRun"));
}

// Page state 1 is the wait of '@' and 2 the wait of the backslash. With the label set, each call
// stops at the next wait and stores the byte offset behind it, and the caller passes the same line
// again to go on.
TEST_F(MessageLayout, WaitsStopOnlyForTheSuffixLabel) {
  // Without a suffix label the line runs through; the last wait is remembered.
  EXPECT_EQ(lay("あ@い\\う"), 1);
  EXPECT_EQ(g_strMessText.charCount, 3);
  EXPECT_EQ(g_nPageState, 2);
  EXPECT_EQ(log(), "あいう" + kBreak);

  SetUp();
  g_nSufMessLabel = 1;
  const std::string line = "あ@い\\う";
  EXPECT_EQ(lay(line), 1);
  EXPECT_EQ(g_nPageState, 1);
  EXPECT_EQ(g_nTextOffset, 3) << "resumes after the '@'";
  EXPECT_EQ(g_abBacklogLine[g_nBacklogPos], 1);
  EXPECT_EQ(lay(line), 1);
  EXPECT_EQ(g_nPageState, 2);
  // Two more bytes for the character and one for the backslash: 3 + 3 = 6.
  EXPECT_EQ(g_nTextOffset, 6);
  EXPECT_EQ(lay(line), 1);
  EXPECT_EQ(g_nPageState, 0);
  EXPECT_EQ(g_nTextOffset, 0);
  // Nothing cleared the page between the calls, so the third character follows at x 40 even after
  // the backslash wait.
  EXPECT_EQ(laidOut(g_strMessText), (Points{{0, 0}, {20, 0}, {40, 0}}));
  EXPECT_EQ(log(), "あいう" + kBreak);
  // A wait written last is the line's end: nothing is left to take up again.
  SetUp();
  g_nSufMessLabel = 1;
  EXPECT_EQ(lay("あい\\"), 1);
  EXPECT_EQ(g_nPageState, 2);
  EXPECT_EQ(g_nTextOffset, 0);
  EXPECT_EQ(g_nPageCount, 1);
  EXPECT_EQ(g_nMessColumn, 0);
  // Laid out without a reset, so it starts from the column 0 that the page end left.
  EXPECT_EQ(lay("え@"), 1);
  EXPECT_EQ(g_nPageState, 1);
  EXPECT_EQ(g_nTextOffset, 0);
  // Columns count half-width units, so one full-width character makes 2.
  EXPECT_EQ(g_nMessColumn, 2) << "after a '@' the text goes on on the same line";
}

TEST_F(MessageLayout, PageStatesAtTheLineEnd) {
  struct Case {
    const char* name;
    int lineEnd, blankLineEnd, next, afterNext;
    int state, column, pageCount;
  };
  // State 1 keeps the column at 4, two full-width characters, while state 2 returns it to 0 and
  // counts a page. With bit 4, afterNext decides between the two once the next line is empty.
  const Case cases[] = {
      {"no wait", 0, 0, 0, 0, 0, 0, 0},
      {"every line end waits and goes on on the same line", 1, 0, 5, 0, 1, 4, 0},
      {"a line end before an empty line ends the page", 0, 2, 0, 0, 2, 0, 1},
      {"the blank-line rule waits only before an empty line", 0, 2, 5, 0, 0, 0, 0},
      {"bit 4: more text after the empty line", 0, 4, 0, 5, 1, 4, 0},
      {"bit 4: nothing after the empty line", 0, 4, 0, 0, 2, 0, 1},
  };
  for (const Case& c : cases) {
    SetUp();
    g_nSufMessLabel = 1;
    g_nMessLineEnd = c.lineEnd;
    g_nMessBlankLineEnd = c.blankLineEnd;
    EXPECT_EQ(lay("あい", c.next, c.afterNext), 1) << c.name;
    EXPECT_EQ(g_nPageState, c.state) << c.name;
    EXPECT_EQ(g_nMessColumn, c.column) << c.name;
    EXPECT_EQ(g_nPageCount, c.pageCount) << c.name;
    EXPECT_EQ(g_nTextOffset, 0) << c.name;
  }
}

TEST_F(MessageLayout, JumpModeDrawsNothingButAdvancesTheSame) {
  const std::string line = "あいうえおかき{漢/か}";
  ASSERT_EQ(lay(line), 1);
  // A copy, because log() returns a reference to the page text, which the second run clears and
  // writes again.
  const std::string shownLog = log();
  const int shownLine = g_nMessLine;
  const uint32_t shownDeadline = g_dwAutoAdvanceTime;
  SetUp();
  // Has to follow SetUp, which switches the mode off.
  g_nRestoreMode = 1;
  g_dwAutoAdvanceTime = 0;
  ASSERT_EQ(lay(line), 1);
  EXPECT_EQ(g_strMessText.charCount, 0);
  EXPECT_EQ(g_strMessRuby.charCount, 0);
  EXPECT_EQ(log(), shownLog);
  EXPECT_EQ(g_nMessLine, shownLine);
  EXPECT_EQ(g_dwAutoAdvanceTime, shownDeadline);
}

TEST_F(MessageLayout, AutoDeadlineCountsCharactersAndTheWait) {
  g_nAutoChar = 7;
  g_nCurTextSpeed = 3;
  g_nCurAutoWait = 100;
  g_dwAutoAdvanceTime = 0;
  g_nSufMessLabel = 1;
  // The clock may advance during the layout, so the deadline is checked against readings from
  // before and after the call.
  const uint32_t before = getTime();
  ASSERT_EQ(lay("あいう\\"), 1);
  const uint32_t after = getTime();
  // Three characters at 7 + 3 each make 30, and 100 + 3 for the wait brings the total to 133.
  EXPECT_GE(g_dwAutoAdvanceTime, before + 3 * 10 + 103);
  EXPECT_LE(g_dwAutoAdvanceTime, after + 3 * 10 + 103);
  // SetUp does not touch these three, so they are set again here for the tests that follow.
  g_nAutoChar = 0;
  g_nCurTextSpeed = 20;
  g_nCurAutoWait = 500;
}

TEST_F(MessageLayout, LongPagesKeepTheirWholeLog) {
  // Wide enough that 600 characters never wrap, so the log holds a single break.
  g_nMessWidth = 1000;
  std::string line;
  for (int i = 0; i < 600; ++i) line += "あ";
  ASSERT_EQ(lay(line), 1);
  // 600 characters of two bytes plus one break byte. The write position must equal this length.
  EXPECT_EQ(log().size(), 1201u);
  EXPECT_EQ(log(), line + kBreak);
  EXPECT_EQ(g_nLogWritePos, 1201);
}

}  // namespace
