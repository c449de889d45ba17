// The settings tool as a player reaches it, from the title's 設定: it opens without an error box,
// its OK closes it at the first click, and the game comes back.
#include <gtest/gtest.h>

#include "player_harness.h"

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

}  // namespace
