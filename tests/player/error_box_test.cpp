// An error inside a game's wait loop, as a player meets it: the report's box comes once, its OK (or
// Esc) lets the game go on while the repeats go to the log, and closing the game window while the box
// is up ends the game at once.
#include <gtest/gtest.h>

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

  // The report's lines in the log so far.
  int loggedReports() const {
    const std::string log = TempDir::read(folder_.file("Information.txt"));
    const std::string line = "未対応の命令です";
    int count = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
    return count;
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
