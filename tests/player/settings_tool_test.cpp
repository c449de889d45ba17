// The settings tool as a player reaches it, from the title's 設定: it opens without an error box,
// its OK closes it at the first click, and the game comes back; without the tool the title stays.
#include <gtest/gtest.h>

#include <filesystem>

#include "player_harness.h"
#include "support/demo_folder.h"

namespace {

using namespace demo;

class PlayerSettings : public DemoTest {};

TEST_F(PlayerSettings, TheToolOpensWithoutAnErrorBoxAndClosesAtTheFirstClickOnOk) {
  // 設定 ends the game and starts the tool, which runs the game's start script first.
  demo->click(kCentreX, kTitleRows[2]);
  const unsigned long tool = demo->x().waitForWindow("^Engine Setting$");
  ASSERT_NE(tool, 0u) << demo->game().output();
  // The tool's window shows once its start is over, so any box of that start came before it (and,
  // being modal, would have held the window back). Nothing but the tool is on the screen then,
  // besides the game's window while it closes.
  std::string name;
  for (unsigned long window : demo->x().windows(".")) {
    ASSERT_TRUE(demo->x().xdotool({"getwindowname", std::to_string(window)}, &name));
    EXPECT_TRUE(name.rfind("Engine Setting", 0) == 0 || name.rfind("Amberwick", 0) == 0) << "a window: " << name;
  }

  // Once its pages are drawn, one click on OK (client rectangle 275, 338, 80 x 20) writes the
  // settings and closes the tool.
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(demo->x().geometry(tool, x, y, w, h));
  const GameScreen toolScreen(demo->x(), tool, w, h);
  Shot drawn;
  ASSERT_TRUE(toolScreen.waitForPicture([](const Shot& s) { return s.mean(275, 338, 80, 20) != s.mean(0, 0, 4, 4); },
                                        drawn));
  toolScreen.clickAt(315, 348);
  // The tool starts the game again as it closes: its title waits once more.
  ASSERT_TRUE(demo->waitMark("title")) << demo->game().output();
  EXPECT_TRUE(demo->x().windows("^Engine Setting$").empty()) << "the tool stayed open after one click on OK";

  // The game that came back ends by its own 終了, once the player says so.
  const GameScreen again(demo->x(), demo->x().waitForWindow("^Amberwick"), 1280, 720);
  ASSERT_TRUE(again.ok());
  again.clickAt(kCentreX, kTitleRows[3]);
  ASSERT_TRUE(demo->waitMark("quit?")) << demo->game().output();
  again.clickAt(kCentreX, kYesRow);
  EXPECT_EQ(demo->game().waitForEnd(), 0) << demo->game().output();
}

// Without the tool the title stays: each press of 設定 says so on a sign, and the game goes on to
// its own 終了.
TEST(PlayerSettingsMissing, EachPressWithoutTheToolKeepsTheTitleAndSaysSo) {
  if (!kPlayable) GTEST_SKIP() << "played in the normal build";
  DemoGame demo([](const TempDir& game) {
    installDemo(game);
    std::filesystem::remove(game.path() / "Setting");
  }, "title", "^Amberwick", 1280, 720);
  ASSERT_EQ(demo.failure(), "");
  const Shot before = demo.screen().shot();
  for (int press = 1; press <= 3; ++press) {
    SCOPED_TRACE(press);
    demo.click(kCentreX, kTitleRows[2]);
    ASSERT_TRUE(demo.waitMark("no settings tool")) << demo.game().output();
    ASSERT_TRUE(demo.waitMark("title")) << demo.game().output();
    // The sign stands at the top of the screen over the sky.
    Shot sign;
    EXPECT_TRUE(demo.screen().waitForPictureOf(
        440, 30, 400, 40, [&](const Shot& s) { return s.differing(before, 440, 30, 400, 40) > 4000; }, sign));
    // and fades out by itself before the next press.
    EXPECT_TRUE(demo.screen().waitForPictureOf(
        440, 30, 400, 40, [&](const Shot& s) { return s.differing(before, 440, 30, 400, 40) < 200; }, sign));
  }
  demo.click(kCentreX, kTitleRows[3]);
  ASSERT_TRUE(demo.waitMark("quit?")) << demo.game().output();
  demo.click(kCentreX, kYesRow);
  EXPECT_EQ(demo.game().waitForEnd(), 0) << demo.game().output();
}

}  // namespace
