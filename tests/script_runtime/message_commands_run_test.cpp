// Message commands run by game scripts through the real main loop: the (current, default) pairs,
// the text objects they create, waits seen by the suffix label, tags, labels, the font list, the
// already-read state and the message window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "commands/backlog_state.h"
#include "commands/command_registry.h"
#include "core/crc.h"
#include "display/engine_hooks.h"
#include "display/main_window.h"
#include "display/screen_modes.h"
#include "display/sprite_drawing.h"
#include "savedata/settings_store.h"
#include "script_runner.h"
#include "script_runtime/script_state.h"
#include "script_runtime/variables.h"
#include "sprite/message_layout.h"
#include "sprite/text_object.h"

namespace {

// Plays short scripts through the real main loop and reads what they leave in the engine's
// globals, in the script variables and in the reported boxes. Settings, layout values and text
// objects are shared by the whole program, so a fixture puts the common ones back around each
// test. Tests that need the text objects after a command call its handler directly, since a run
// closes them at its end. Values that the fixture does not cover, such as labels and indent flags,
// are put back by the test that changes them.
class MessageCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSettings();
    g_fResolutionScale = 1.0f;
    g_nWindowVisible = 0;
  }
  // The text objects are closed first, then the settings and the scale go back. The message font
  // size has its own line here because several tests set it by hand.
  void TearDown() override {
    closeTextObjects();
    resetSettings();
    g_nWindowVisible = 0;
    g_fResolutionScale = 1.0f;
    g_nMessFontSize = 26;
  }
};

// Each setter takes a current and a default value. A negative current takes the stored default as
// it was before the same command changes it, and a negative default leaves the stored one alone.
// With 20 stored, "setMessSpeed -1, 40" gives a current speed of 20 and stores 40.
TEST_F(MessageCommands, CurrentAndDefaultPairs) {
  struct Case {
    std::string script;
    int* current;
    int stored;
    int currentAfter, storedAfter;
  };
  const Case cases[] = {
      {"setMessSpeed 10, -1\ngetMessSpeed %0\n", &g_nCurTextSpeed, 20, 10, 20},
      {"setMessSpeed -1, 40\ngetMessSpeed %0\n", &g_nCurTextSpeed, 40, 20, 40},
      {"setAutoWait 300, 800\ngetAutoWait %0\n", &g_nCurAutoWait, 800, 300, 800},
      {"setAutoWait -5, -1\ngetAutoWait %0\n", &g_nCurAutoWait, 500, 500, 500},
      {"setFontStyle 3, -1\ngetFontStyle %0\n", &g_nCurFontStyle, 30, 3, 30},
  };
  for (const Case& c : cases) {
    // Each case counts on the untouched defaults: the first one ends with a current speed of 10,
    // which must not reach the second.
    resetSettings();
    ScriptRunResult r = runScript0(c.script);
    EXPECT_TRUE(r.boxes.empty()) << c.script;
    EXPECT_EQ(*c.current, c.currentAfter) << c.script;
    EXPECT_EQ(g_aIntVar[0], c.storedAfter) << c.script << ": the getter returns the stored setting";
  }
  resetSettings();
  // The three colours cover the three forms: both values given, only the default given (the
  // current one becomes the old default, 0xFFFFFF), and only the current one given (the default
  // stays 0).
  runScript0("setFontColor 0xFF0000, 0x00FF00\nsetFontColor2 -1, 0x123456\nsetFontColor3 0x0000FF, -1\n");
  EXPECT_EQ(g_nCurFontColor1, 0xFF0000u);
  EXPECT_EQ(g_nFontColor1, 0x00FF00u);
  EXPECT_EQ(g_nCurFontColor2, 0xFFFFFFu);
  EXPECT_EQ(g_nFontColor2, 0x123456u);
  EXPECT_EQ(g_nCurFontColor3, 0x0000FFu);
  EXPECT_EQ(g_nFontColor3, 0u);
  resetSettings();
  runScript0("setFontFile '', 'IPAGothic'\ngetFontFile $0\n");
  EXPECT_STREQ(g_szCurFontFile, "ＭＳ ゴシック") << "empty: the stored face, taken before it changes";
  EXPECT_EQ(g_aStringVar[0], "IPAGothic");
}

TEST_F(MessageCommands, StyleBeforeTheTextObjectsOnlyStoresIt) {
  runScript0("setFontStyle 1, -1\n");
  EXPECT_EQ(g_nCurFontStyle, 1);
  EXPECT_EQ(g_strMessText.fontSize, 0) << "no object was made by the style";
  EXPECT_FALSE(g_strMessText.hasFace());
}

TEST_F(MessageCommands, LastCharacterOfTheMessage) {
  g_fResolutionScale = 1.5f;
  g_nMessFontSize = 26;
  // getMessLast inside the run: the text objects are closed with the renderer at its end.
  ScriptRunResult r = runScript0(
      "setMessXY 10, 20\nsetMessSXY 99, 3\nsetMessCreate 100, 50\n"
      "あいう\ngetMessLast %1, %2\nn\nえ\ngetMessLast %3, %4\n");
  // The streamed message is evaluated only when the check fails, so boxes[0] is read only when
  // there is a box.
  EXPECT_TRUE(r.boxes.empty()) << r.boxes[0];
  EXPECT_EQ(g_aIntVar[1], 52 + 26) << "the last character's x and the size, in script pixels at any scale";
  EXPECT_EQ(g_aIntVar[2], 0);
  EXPECT_EQ(g_aIntVar[3], 26);
  EXPECT_EQ(g_aIntVar[4], 2 * 28) << "two breaks (the line end and n) of 26 + 2 each";
}

TEST_F(MessageCommands, ColumnsAndClearedText) {
  // The last character's right edge and line (26 px characters, 28 px lines): i moves the column
  // (in half-width steps) of the next text; formatMess and clearMess leave nothing, so the layout's origin comes back.
  struct Case {
    const char* script;
    int x, y;
  };
  const Case cases[] = {
      {"あ\ni 5\nい\n", 5 * 13 + 26, 28},
      {"あいう\nn\ni 2\nえ\n", 2 * 13 + 26, 2 * 28},
      {"あいう\nformatMess\n", 0, 0},
      {"あいう\nclearMess\n", 0, 0},
      {"あいう\nresetMess\n", 3 * 26, 0},
  };
  for (const Case& c : cases) {
    g_nMessFontSize = 26;
    ScriptRunResult r = runScript0(std::string("setMessCreate 50, 10\n") + c.script + "getMessLast %0, %1\n");
    EXPECT_TRUE(r.boxes.empty()) << c.script;
    EXPECT_EQ(g_aIntVar[0], c.x) << c.script;
    EXPECT_EQ(g_aIntVar[1], c.y) << c.script;
  }
}

// setMessIndent (bracket flag, indent flag): a line opening with 「 wraps one character in when the
// first flag is set, whatever the second; any other line starts and wraps one character in when the
// second is set. Lines of 4 characters of 26 px (width 3); getMessLast gives the last character's
// right edge and its line.
TEST_F(MessageCommands, IndentFlagsPlaceLineStartsAndWraps) {
  struct Case {
    const char* flags;
    const char* text;
    // Six characters without an indent split 4 + 2, so the last ends at 52. With the indent each
    // line has room for three, 3 + 3, and the last ends at 26 + 78 = 104. The bracket flag alone
    // leaves the first line full and moves only the wrapped one: 4 + 2, ending at 26 + 52 = 78.
    int x, y;
  } cases[] = {
      {"0, 0", "あいうえおか", 2 * 26, 28},
      {"0, 1", "あいうえおか", 26 + 3 * 26, 28},
      {"1, 1", "あいうえおか", 26 + 3 * 26, 28},
      {"1, 0", "「あいうえお", 26 + 2 * 26, 28},
      {"0, 0", "「あいうえお", 2 * 26, 28},
      {"0, 1", "「あいうえお", 2 * 26, 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.flags) + " " + c.text);
    ScriptRunResult r = runScript0(std::string("setMessWH 3, 10, 26, 28, 0, 0\nsetMessCreate 50, 10\nsetMessIndent ") +
                                   c.flags + "\n" + c.text + "\ngetMessLast %0, %1\n");
    EXPECT_TRUE(r.boxes.empty()) << r.boxes.front();
    EXPECT_EQ(g_aIntVar[0], c.x);
    EXPECT_EQ(g_aIntVar[1], c.y);
  }
  // The scripts leave their flags and the width of 3 in globals, which would wrap the text of
  // later tests early.
  g_nMessBracketIndent = g_nMessIndent = 0;
  g_nMessWidth = 23;
}

TEST_F(MessageCommands, RevealPolledFromTheSuffixLabel) {
  // setMessDraw is 1 while characters are still to come; endMessDraw shows them all, and a speed
  // of 0 shows them at once.
  struct Case {
    int speed;
    int firstStep;
  };
  // The "@" wait runs the label in the middle of the line. At 100000 characters are still to come
  // at the first poll, so %0 is 1; at 0 nothing is left and it is 0. The poll after endMessDraw
  // must give 0 at both speeds.
  for (const Case& c : {Case{100000, 1}, Case{0, 0}}) {
    g_aIntVar[0] = g_aIntVar[1] = -1;
    ScriptRunResult r = runScript0("setMessCreate 20, 10\nsetMessSpeed " + std::to_string(c.speed) +
                                   ", -1\nsufMessGosub '*reveal'\nあいう@\n\nend\n"
                                   "*reveal\nformatMessDraw\nsetMessDraw %0\nendMessDraw\nsetMessDraw %1\nreturn\n");
    EXPECT_TRUE(r.boxes.empty()) << c.speed << ": " << r.boxes[0];
    EXPECT_EQ(g_aIntVar[0], c.firstStep) << "speed " << c.speed;
    EXPECT_EQ(g_aIntVar[1], 0) << "speed " << c.speed << ": everything is shown";
  }
  g_nSufMessLabel = 0;
}

TEST_F(MessageCommands, ObjectsTakeTheMessageLayoutAndStyle) {
  g_fResolutionScale = 1.5f;
  g_nMessFontSize = 26;
  // The handler is taken from the command map and called without a run, because a run would close
  // the text objects before they could be checked.
  const CommandHandler create = [] {
    std::unordered_map<uint32_t, CommandHandler> m;
    registerCommands(m);
    return m.at(crc32_hash("setMessCreate"));
  }();
  g_nMessX = 10;
  g_nMessY = 20;
  g_nCurFontStyle = 30;
  // The second argument is the length of the argument text, 8 characters with its leading space.
  create(" 100, 50", 8);
  EXPECT_EQ(g_strMessText.capacity, 100);
  EXPECT_EQ(g_strMessRuby.capacity, 50);
  EXPECT_EQ(g_strSpriteText.capacity, 0);
  // 26 * 1.5 = 39 for the text, and half of that, 19.5, is cut to 19 for the ruby. The base
  // position below stays in script pixels: 10, not 15.
  EXPECT_EQ(g_strMessText.fontSize, 39);
  EXPECT_EQ(g_strMessRuby.fontSize, 19);
  EXPECT_EQ(g_strSpriteRuby.fontSize, 19);
  EXPECT_EQ(g_strMessText.antialias, 1);
  EXPECT_EQ(g_strMessRuby.antialias, 0) << "ruby without anti-aliasing";
  EXPECT_EQ(g_strMessRuby.outline, 1);
  EXPECT_EQ(g_strMessText.baseX, 10);
  EXPECT_EQ(g_strMessRuby.baseY, 20);
  EXPECT_TRUE(g_strMessText.hasFace()) << "the default face stands in with an installed one";
}

TEST_F(MessageCommands, SuffixLabelSeesEachWait) {
  // getPage: 0 after "@", 1 after "\"; the line goes on from where it stopped.
  ScriptRunResult r = runScript0(
      "setMessCreate 10, 10\nsufMessGosub '*wait'\nあ@い\\う\n\nend\n"
      "*wait\ngetPage %0\ncal %1 = %1 * 10 + %0 + 1\nreturn\n");
  EXPECT_TRUE(r.boxes.empty()) << r.boxes[0];
  EXPECT_EQ(g_aIntVar[1], 12);
  EXPECT_EQ(g_aBacklogText[0], "あいう\x0C");
}

TEST_F(MessageCommands, LabelsMustExist) {
  ScriptRunResult r = runScript0("preMessGosub '*here'\npreMessGosub '*nowhere'\nend\n*here\nreturn\n");
  // Ends the test here on any other count, so that boxes[0] below exists.
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0], "*nowhereラベルが存在しません\r\nscript/0.txt[2] preMessGosub");
  EXPECT_EQ(g_nPreMessLabel, crc32_hash("here")) << "the old label stays";
  // The label outlives the run, as the check above shows, and would be called for the pages of
  // later tests.
  g_nPreMessLabel = 0;
}

TEST_F(MessageCommands, TagOfThePage) {
  // The comma inside the brackets splits the tag into the two strings that getTag returns.
  runScript0("【甲,乙】\nあ\ngetTag $0, $1\n");
  EXPECT_EQ(g_aStringVar[0], "甲");
  EXPECT_EQ(g_aStringVar[1], "乙");
}

TEST_F(MessageCommands, WindowVisibility) {
  // A button help is registered by hand, to see which of the two calls drops it. The value 3 is
  // kept as given, not turned into 1.
  g_tiToolTip.registered = 1;
  g_tiToolTip.text = "help";
  runScript0("setWindowVisible 3\ngetWindowVisible %0\n");
  EXPECT_EQ(g_aIntVar[0], 3);
  EXPECT_EQ(g_nWindowVisible, 3);
  EXPECT_EQ(g_tiToolTip.registered, 1);
  runScript0("setWindowVisible 0\n");
  EXPECT_EQ(g_nWindowVisible, 0);
  EXPECT_EQ(g_tiToolTip.registered, 0) << "the button help goes with the window";
}

TEST_F(MessageCommands, FontList) {
  // The string getters read the list that the last getFontListNum made. Indexes count from 0, so
  // %1, its length, is the first index past the end.
  runScript0(
      "getFontListNum 0, %0\ngetFontListNum 2, %1\ngetFontListStr 0, $0\ngetFontListStr %1, $1\n"
      "getFontListStr -1, $2\n");
  EXPECT_GT(g_aIntVar[0], 0);
  EXPECT_LE(g_aIntVar[1], g_aIntVar[0]) << "fixed-pitch faces are some of them";
  EXPECT_FALSE(g_aStringVar[0].empty());
  EXPECT_EQ(g_aStringVar[1], "") << "past the end of the list";
  EXPECT_EQ(g_aStringVar[2], "");
  // The list is sorted Shift-JIS and holds the Japanese face the set-up installs.
  runScript0("getFontListNum 0, %0\n");
  std::vector<std::string> names;
  for (int i = 0; i < g_aIntVar[0]; ++i) {
    // Each run must count again before it reads: the font list is emptied at a run's end, and %0,
    // which the loop's condition reads, is filled anew by the same script.
    runScript0("getFontListNum 0, %0\ngetFontListStr " + std::to_string(i) + ", $0\n");
    names.push_back(g_aStringVar[0]);
  }
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_NE(std::find(names.begin(), names.end(), "IPAゴシック"), names.end());
}

// getAlreadyRead tells how the block stood before it was shown, while the counts already include
// it as read. That is why one run gives both 0 and 1.
TEST_F(MessageCommands, AlreadyReadState) {
  runScript0("あ\n\ngetAlreadyRead %0\ngetAlreadyReadFlag %1, %2\n");
  EXPECT_EQ(g_aIntVar[0], 0) << "the text was new";
  EXPECT_EQ(g_aIntVar[1], 1) << "one block read now";
  EXPECT_EQ(g_aIntVar[2], 1) << "one block in all";
}

TEST_F(MessageCommands, LogLayout) {
  runScript0("setMessLog 23, 10, 20, 24, 1, 2\n");
  // The log's width is kept as two more than the script gives, 23 + 2; the other five values are
  // kept as they are.
  EXPECT_EQ(g_nLogWidth, 25);
  EXPECT_EQ(g_nLogHeight, 10);
  EXPECT_EQ(g_nLogFontSize, 20);
  EXPECT_EQ(g_nLogLineHeight, 24);
  EXPECT_EQ(g_nLogCharGap, 1);
  EXPECT_EQ(g_nLogLineGap, 2);
}

TEST_F(MessageCommands, PageEnds) {
  std::unordered_map<uint32_t, CommandHandler> m;
  registerCommands(m);
  const CommandHandler clear2 = m.at(crc32_hash("clearMess2"));
  struct Case {
    const char* name;
    int pageState, blankLineEnd, pageCount;
    int pageAfter, lineAfter;
    bool deadlineCleared;
  };
  const Case cases[] = {
      {"a page end pending: the page ends", 2, 0, 0, 1, 0, true},
      {"blank-line rule with page waits: the text stays", 1, 4, 1, 1, 4, true},
      {"otherwise only the auto deadline", 1, 4, 0, 0, 3, true},
  };
  for (const Case& c : cases) {
    clearBacklog();
    g_aBacklogText[0] = "text";
    g_nPageState = c.pageState;
    g_nMessBlankLineEnd = c.blankLineEnd;
    g_nPageCount = c.pageCount;
    g_nMessLine = 3;
    g_dwAutoAdvanceTime = 1234;
    clear2("", 0);
    EXPECT_EQ(g_nBacklogPos, c.pageAfter) << c.name;
    EXPECT_EQ(g_nMessLine, c.lineAfter) << c.name;
    EXPECT_EQ(g_dwAutoAdvanceTime, 0u) << c.name;
    // The current entry is empty exactly when the log moved on to page 1; when it stays on page 0,
    // "text" must still be there.
    EXPECT_EQ(g_aBacklogText[g_nBacklogPos].empty(), c.pageAfter == 1) << c.name;
  }
  g_nMessBlankLineEnd = 0;
  clearBacklog();
}

}  // namespace
