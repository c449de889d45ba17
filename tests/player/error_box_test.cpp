// An error inside a game's wait loop, as a player meets it: the report's box comes once, its OK (or
// Esc) lets the game go on while the repeats go to the log as a few count lines, and closing the game
// window while the box is up ends the game at once; one failing line reached from two places boxes once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "player_harness.h"
#include "support/demo_folder.h"
#include "support/script_games.h"

namespace {

// A game whose title loop meets an unknown command after every eventWait; its window's close box
// (a 261 from eventWait) ends it, as the demo's title does.
const char* const kLoopScript =
    "loadSetting 'BoxMaker', 'loop'\n"
    "setWindowText 'Loop 試験'\n"
    "screen 640, 360, 640, 2\n"
    "draw\n"
    "print '<waiting>'\n"
    "*wait\n"
    "eventWait %0, %1, %2\n"
    "bogus_cmd\n"
    "if (%0 == 261) end\n"
    "draw2 : sleep 16\n"
    "goto *wait\n";

class PlayerErrorBox : public testing::Test {
 protected:
  void SetUp() override {
    if (!kPlayable) GTEST_SKIP() << "played in the normal build";
    ASSERT_TRUE(display_.ok());
    folder_.write("save.dat", "");
    packScripts(folder_, {{"script/0.txt", kLoopScript}});
    installPrograms(folder_);
    game_ = std::make_unique<RunningProgram>((folder_.path() / "Release").string(), std::vector<std::string>{},
                                             display_.environment());
    ASSERT_TRUE(game_->started());
    ASSERT_TRUE(game_->waitFor("<waiting>")) << game_->output();
    window_ = x_.waitForWindow("^Loop");
    ASSERT_NE(window_, 0u) << game_->output();
    box_ = x_.waitForWindow("^Error$");
    ASSERT_NE(box_, 0u) << "no error box\n" << game_->output();
  }
  void TearDown() override {
    if (HasFailure()) keepPicture(x_.screen(), "screen");
  }

  // The report's turns in the log so far: its texts, and the repeats the last count line under each
  // text tells (each line gives the total since the text).
  int loggedReports() const { return reportsIn(log()); }
  std::string log() const { return TempDir::read(folder_.file("Information.txt")); }
  static int reportsIn(const std::string& log) {
    const std::string line = "未対応の命令です", counted = "(上の報告はこのあと計 ";
    int count = 0, told = 0;
    for (size_t at = 0;;) {
      const size_t text = log.find(line, at), total = log.find(counted, at);
      if (text == std::string::npos && total == std::string::npos) return count;
      if (text < total) {
        ++count;
        told = 0;
        at = text + line.size();
      } else {
        const int now = std::atoi(log.c_str() + total + counted.size());
        count += now - told;
        told = now;
        at = total + counted.size();
      }
    }
  }

  TempDir folder_;
  VirtualDisplay display_;
  XSession x_{display_};
  std::unique_ptr<RunningProgram> game_;
  unsigned long window_ = 0, box_ = 0;
};

TEST_F(PlayerErrorBox, TheBoxComesOnceAndTheGameGoesOnToItsOwnEnd) {
  // The box has the keyboard: Enter presses its OK.
  x_.keys({"Return"});
  ASSERT_TRUE(waitUntil([&] { return x_.windows("^Error$").empty(); })) << "the box stayed";
  // The loop goes round and round (each turn logs the report again), and no box comes back.
  const int before = loggedReports();
  ASSERT_GE(before, 1);
  ASSERT_TRUE(waitUntil([&] { return loggedReports() > before + 30; })) << game_->output();
  EXPECT_TRUE(x_.windows("^Error$").empty()) << "the same report came back as a new box";
  // The game's own close works again: Alt+F4 on its window gives the script its 261, and it ends.
  x_.xdotool({"windowfocus", std::to_string(window_)});
  x_.keys({"alt+F4"});
  EXPECT_EQ(game_->waitForEnd(), 0) << game_->output();
}

TEST_F(PlayerErrorBox, TenSecondsOfARepeatedReportKeepTheLogSmall) {
  x_.keys({"Return"});
  ASSERT_TRUE(waitUntil([&] { return x_.windows("^Error$").empty(); })) << "the box stayed";
  const size_t reportAt = log().find("未対応の命令です");
  ASSERT_NE(reportAt, std::string::npos);
  sleep(10);
  // The report is written once, its turns as a few count lines: a few hundred bytes, not 25 KB.
  EXPECT_LT(log().size() - reportAt, 600u) << log();
  x_.xdotool({"windowfocus", std::to_string(window_)});
  x_.keys({"alt+F4"});
  ASSERT_EQ(game_->waitForEnd(), 0) << game_->output();
  // At its end the game writes the turns it still owed: none is lost.
  const std::string whole = log();
  EXPECT_LT(whole.size() - reportAt, 600u) << whole;
  EXPECT_GE(reportsIn(whole), 100) << whole;
}

TEST_F(PlayerErrorBox, ClosingTheGameWindowFromTheFirstBoxEndsTheGame) {
  // The player turns to the game window (a window manager gives it the keyboard on a click) and
  // closes it with Alt+F4 while the box is still up.
  x_.xdotool({"windowfocus", std::to_string(window_)});
  x_.keys({"alt+F4"});
  EXPECT_EQ(game_->waitForEnd(), 0) << game_->output();
  EXPECT_TRUE(x_.windows("^Error$").empty());
  // The run ended as it does from its close button: the settings were written.
  EXPECT_FALSE(TempDir::read(folder_.file("save/setting.dat")).empty());
}

}  // namespace

namespace {

// One failing line reached through two gosubs from two lines of the script: one box.
const char* const kGosubScript =
    "loadSetting 'BoxMaker', 'gosub'\n"
    "setWindowText 'Gosub 試験'\n"
    "screen 640, 360, 640, 2\n"
    "draw\n"
    "gosub *fails\n"
    "print '<second call>'\n"
    "gosub *fails\n"
    "print '<both called>'\n"
    "*wait\n"
    "eventWait %0, %1, %2\n"
    "if (%0 == 261) end\n"
    "draw2 : sleep 16\n"
    "goto *wait\n"
    "*fails\n"
    "bogus_cmd 1\n"
    "return\n";

TEST(PlayerErrorBoxGosub, OneFailingLineReachedFromTwoPlacesShowsOneBox) {
  if (!kPlayable) GTEST_SKIP() << "played in the normal build";
  VirtualDisplay display;
  ASSERT_TRUE(display.ok());
  XSession x{display};
  TempDir folder;
  folder.write("save.dat", "");
  packScripts(folder, {{"script/0.txt", kGosubScript}});
  installPrograms(folder);
  RunningProgram game((folder.path() / "Release").string(), {}, display.environment());
  ASSERT_TRUE(game.started());
  ASSERT_NE(x.waitForWindow("^Error$"), 0u) << "no error box\n" << game.output();
  x.keys({"Return"});
  ASSERT_TRUE(game.waitFor("<second call>")) << game.output();
  // The second call fails on the same line: were it boxed again, the script would wait under it.
  ASSERT_TRUE(waitUntil([&] {
    return game.output().find("<both called>") != std::string::npos || !x.windows("^Error$").empty();
  }));
  EXPECT_TRUE(x.windows("^Error$").empty()) << "the same failing line boxed again";
  EXPECT_NE(game.output().find("<both called>"), std::string::npos) << game.output();
  // Both calls are in the log, each with the line it came from.
  const std::string log = TempDir::read(folder.file("Information.txt"));
  for (const char* call : {"[5]\r\nscript/0.txt[15] bogus_cmd", "[7]\r\nscript/0.txt[15] bogus_cmd"})
    EXPECT_NE(log.find(call), std::string::npos) << call << "\n" << log;
  const unsigned long window = x.waitForWindow("^Gosub");
  ASSERT_NE(window, 0u);
  x.xdotool({"windowfocus", std::to_string(window)});
  x.keys({"alt+F4"});
  EXPECT_EQ(game.waitForEnd(), 0) << game.output();
}

}  // namespace
