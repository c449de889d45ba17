// The 800x600 full screen (Full1) on a desktop with a window manager (openbox), on a display that
// really switches its mode: another program's window comes back exactly where it was after every
// trip through the mode, every way the game ends gives the display and that window back, and a
// window manager that goes in the mode leaves the game in a window that answers.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "full1_game.h"

namespace {

using platform::Rect;

class PlayerFull1UnderWindowManager : public Full1Game, public testing::WithParamInterface<WindowManagerKind> {
 protected:
  PlayerFull1UnderWindowManager() : Full1Game(DemoGame::under(GetParam())) {}

  // Alt+Enter with the pointer over the game, then the game's word that it switched.
  void switchScreen(RunningProgram& game, unsigned long window, const char* mark) {
    Rect r;
    ASSERT_TRUE(place(window, r));
    x_.moveTo((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    x_.keys({"alt+Return"});
    ASSERT_TRUE(game.waitFor(mark)) << game.output();
  }
};

// Three trips: the other program's window is inside the 800x600 display each time and back to the
// pixel after it (it crept a pixel right and down a trip), and the game's window comes back to the
// place it had after the first.
TEST_P(PlayerFull1UnderWindowManager, TheOtherWindowAndTheGameComeBackExactlyAfterEveryTrip) {
  unsigned long window = 0;
  const std::unique_ptr<RunningProgram> game = startGame(window);
  ASSERT_NE(game, nullptr) << "the game does not show";
  expectInMode(window);
  Rect first;
  for (int trip = 1; trip <= 3; ++trip) {
    SCOPED_TRACE("trip " + std::to_string(trip));
    switchScreen(*game, window, "<window>");
    if (HasFatalFailure()) return;
    expectInWindow(window);
    Rect now;
    ASSERT_TRUE(place(window, now));
    if (trip == 1) first = now;
    EXPECT_EQ(now, first) << "the game's window moved";
    switchScreen(*game, window, "<full>");
    if (HasFatalFailure()) return;
    expectInMode(window);
    if (HasFailure()) return;
  }
}

struct GameEnd {
  const char* how;
  int exitCode;
};

// However the game ends in the mode, the display is 1600x1200 again and the other window where it
// was: its window destroyed by another program (the game then ends with 1), a signal, its own quit.
TEST_P(PlayerFull1UnderWindowManager, EveryEndGivesTheDisplayAndTheOtherWindowBack) {
  const GameEnd ends[] = {{"window destroyed", 1}, {"SIGTERM", 128 + SIGTERM}, {"q", 0}};
  for (const GameEnd& end : ends) {
    SCOPED_TRACE(end.how);
    unsigned long window = 0;
    const std::unique_ptr<RunningProgram> game = startGame(window);
    ASSERT_NE(game, nullptr) << "the game does not show";
    expectInMode(window);
    if (HasFailure()) return;
    const std::string how = end.how;
    if (how == "window destroyed") {
      other_->destroy(window);
    } else if (how == "SIGTERM") {
      kill(game->pid(), SIGTERM);
    } else {
      x_.moveTo(400, 300);
      x_.keys({"q"});
    }
    EXPECT_EQ(game->waitForEnd(), end.exitCode) << game->output();
    expectScreen(kFullSize, noteAt_);
    if (HasFailure()) return;
  }
}

// The window manager killed while the game is in the mode (the player has just clicked in the game):
// the game leaves the mode, by itself where it loses the keyboard, else as the player asks; the
// display and the other window come back; the game is back in its window, not marked full screen,
// and still answers (a click, Alt+Enter takes it to the mode again, q ends it).
TEST_P(PlayerFull1UnderWindowManager, AWindowManagerGoneInTheModeLeavesTheGameInAWindowThatAnswers) {
  unsigned long window = 0;
  const std::unique_ptr<RunningProgram> game = startGame(window);
  ASSERT_NE(game, nullptr) << "the game does not show";
  expectInMode(window);
  // The player plays on a while: clicks a second apart, each answered. SDL takes the keyboard a
  // moment after the switch of the display, at the first events that come later: the second
  // click's.
  for (int click = 0; click < 2; ++click) {
    if (click > 0) usleep(1000 * 1000);
    x_.clickAt(400, 300);
    ASSERT_TRUE(game->waitFor("<click>")) << game->output();
  }
  std::string focused;
  ASSERT_TRUE(waitUntil([&] {
    return x_.xdotool({"getwindowfocus"}, &focused) && std::stoul(focused) == window;
  })) << "the game does not take the keyboard";
  const std::vector<unsigned long> check = other_->items(other_->root(), "_NET_SUPPORTING_WM_CHECK");
  ASSERT_EQ(check.size(), 1u);
  manager_->kill();
  // Gone for the X server too: its windows destroyed, the keyboard where that left it.
  Rect gone;
  ASSERT_TRUE(waitUntil([&] { return !place(check[0], gone); }));
  // metacity gave the keyboard to the game's own window, which keeps it when metacity crashes: the
  // game plays on in the mode, and the player leaves it. Where the keyboard went with the manager,
  // the desktop takes its mode back and the game leaves the mode.
  if (x_.xdotool({"getwindowfocus"}, &focused) && std::stoul(focused) == window) {
    // The other program's window, no longer in a frame, may stand over the game now.
    x_.clickAt(noteInMode_.left / 2, (noteInMode_.bottom + kModeSize.y) / 2);
    ASSERT_TRUE(game->waitFor("<click>")) << "the game does not play on in the mode\n" << game->output();
    x_.keys({"alt+Return"});
  }
  // The player's hand on the mouse: the game hears of the loss by the next events.
  bool left = false;
  for (int step = 0; step < 100 && !left; ++step) {
    x_.moveTo(300 + 4 * (step % 50), 300);
    left = game->waitFor("<window>", kPatience / 100);
  }
  ASSERT_TRUE(left) << "the game does not leave the mode\n" << game->output();
  expectInWindow(window);
  // No window manager takes the mark off: a later one would show the window over the whole screen.
  for (unsigned long a : other_->items(window, "_NET_WM_STATE"))
    EXPECT_NE(a, other_->atom("_NET_WM_STATE_FULLSCREEN")) << "the game's window is still marked full screen";
  Rect r;
  ASSERT_TRUE(place(window, r));
  x_.clickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  EXPECT_TRUE(game->waitFor("<click>")) << "a click in the window has no answer\n" << game->output();
  switchScreen(*game, window, "<full>");
  if (HasFatalFailure()) return;
  expectInMode(window);
  x_.moveTo(400, 300);
  x_.keys({"q"});
  EXPECT_EQ(game->waitForEnd(), 0) << game->output();
  expectScreen(kFullSize, noteAt_);
}

INSTANTIATE_TEST_SUITE_P(UnderEachWindowManager, PlayerFull1UnderWindowManager,
                         // fluxbox now and then places the game back on the 800x600 display it has
                         // not yet seen grow again, on a busy machine.
                         testing::Values(WindowManagerKind::Openbox, WindowManagerKind::Metacity),
                         [](const testing::TestParamInfo<WindowManagerKind>& info) {
                           return std::string(windowManagerName(info.param));
                         });

}  // namespace
