// The 800x600 full screen (Full1) on a display that really switches its mode, as a desktop's does:
// another program's window that the smaller display would leave outside is moved into it while the
// game is in that mode, and is back where it was once the game leaves it, by Alt+Enter or by its end.
#include <gtest/gtest.h>

#include "full1_game.h"

namespace {

using PlayerFull1 = Full1Game;

TEST_F(PlayerFull1, AnotherProgramsWindowIsInsideTheModeAndBackAfterIt) {
  unsigned long window = 0;
  const std::unique_ptr<RunningProgram> game = startGame(window);
  ASSERT_NE(game, nullptr) << "the game does not show";
  {
    SCOPED_TRACE("started in the mode");
    expectInMode(window);
  }
  x_.moveTo(400, 300);
  x_.keys({"alt+Return"});
  ASSERT_TRUE(game->waitFor("<window>")) << game->output();
  {
    SCOPED_TRACE("Alt+Enter to the window");
    expectInWindow(window);
  }
  platform::Rect r;
  ASSERT_TRUE(place(window, r));
  x_.moveTo((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  x_.keys({"alt+Return"});
  ASSERT_TRUE(game->waitFor("<full>")) << game->output();
  {
    SCOPED_TRACE("Alt+Enter to the mode again");
    expectInMode(window);
  }
  x_.moveTo(400, 300);
  x_.keys({"q"});
  EXPECT_EQ(game->waitForEnd(), 0) << game->output();
  SCOPED_TRACE("the game's end");
  expectScreen(kFullSize, noteAt_);
}

}  // namespace
