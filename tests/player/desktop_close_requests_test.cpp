// Close requests as a desktop with a window manager (openbox) sends them: to the minimised game (a
// taskbar's close, wmctrl -c) the window comes back with its question; two in a row (a double click
// on the frame's close box, Alt+F4 twice, a taskbar's close twice) leave the game asking.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "desktop_game.h"
#include "support/process.h"

namespace {

using namespace demo;

constexpr int kWmStateNormal = 1, kWmStateIconic = 3;

// The game's clock ten times slower while two requests come: the half second in which the quit
// question passes requests by lasts five, so the second still falls in it when a busy machine
// delays it (or the window manager) past the game's half second.
constexpr double kSlowRate = 0.1;

class PlayerDesktopCloseRequests : public DesktopGameTest {
 protected:
  // The close request a taskbar sends: wmctrl asks the window manager, which asks the window.
  bool closeRequest() const {
    const std::vector<std::string> env = game->display().environment();
    return runProcess(findOnPath("wmctrl"), {"-i", "-c", std::to_string(window)}, kPatience, &env).exitCode == 0;
  }
  int wmState() const {
    const std::vector<unsigned long> state = client->items(window, "WM_STATE");
    return state.empty() ? 0 : int(state[0]);
  }
  bool alive() { return game->game().waitForEnd(-1) < 0; }
  // The question's white words over the middle of the picture (the box in its middle place: the
  // pointer is not over it), where the page has none.
  bool questionShown() const {
    Shot shot;
    const auto white = [](uint32_t c) { return (c >> 16 & 0xFF) > 220 && (c >> 8 & 0xFF) > 220 && (c & 0xFF) > 220; };
    return game->screen().waitForPicture([&](const Shot& s) { return s.count(kCentreX - 150, 270, 300, 60, white) > 150; },
                                         shot);
  }
};

TEST_F(PlayerDesktopCloseRequests, TheMinimisedGameComesBackWithItsQuestion) {
  ASSERT_TRUE(game->startStory()) << game->game().output();
  game->screen().moveTo(kPageX, kPageY);
  game->x().xdotool({"windowminimize", std::to_string(window)});
  ASSERT_TRUE(waitUntil([&] { return wmState() == kWmStateIconic; })) << "the window manager did not minimise it";
  ASSERT_TRUE(closeRequest());
  ASSERT_TRUE(game->waitMark("quit?")) << game->game().output();
  EXPECT_TRUE(waitUntil([&] { return wmState() == kWmStateNormal; })) << "the question is asked in a hidden window";
  EXPECT_TRUE(waitUntil([&] { return activeWindow() == window; })) << "the window is not in front";
  EXPECT_TRUE(questionShown());
  // The question answers as always: いいえ, and the page reads on.
  game->screen().key("Escape");
  ASSERT_TRUE(game->waitMark("quit cancelled")) << game->game().output();
  game->screen().key("Return");
  EXPECT_TRUE(game->waitMark("page 2")) << game->game().output();
}

TEST_F(PlayerDesktopCloseRequests, TwoRequestsInARowLeaveTheGameAsking) {
  const struct {
    const char* what;
    std::function<void()> twice;
  } cases[] = {
      {"a taskbar's close twice, 120 ms apart",
       [&] {
         ASSERT_TRUE(closeRequest());
         usleep(120000);
         ASSERT_TRUE(closeRequest());
       }},
      {"Alt+F4 twice", [&] { game->x().keys({"--delay", "120", "alt+F4", "alt+F4"}); }},
      {"a double click on the frame's close box",
       [&] {
         // openbox draws the close box at the right end of the title bar, above the window's client.
         platform::Rect place;
         ASSERT_TRUE(client->place(window, place));
         const std::vector<unsigned long> frame = client->items(window, "_NET_FRAME_EXTENTS");
         ASSERT_EQ(frame.size(), 4u);
         const int boxX = place.right - int(frame[2]) / 2, boxY = place.top - int(frame[2]) / 2;
         game->x().xdotool({"mousemove", std::to_string(boxX), std::to_string(boxY), "click", "--repeat", "2",
                              "--delay", "120", "1"});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(activate(window));
    game->screen().moveTo(kPageX, kPageY);
    {
      const SlowedClock slowed(clock, kSlowRate);
      c.twice();
      if (HasFatalFailure()) return;
      ASSERT_TRUE(game->waitMark("quit?")) << game->game().output();
      EXPECT_TRUE(questionShown());
      EXPECT_TRUE(alive()) << "the game ended without its question";
    }
    game->screen().moveTo(kPageX, kPageY);
    game->screen().key("Escape");
    ASSERT_TRUE(game->waitMark("quit cancelled")) << game->game().output();
  }
  // A request while the question stands (past its first half second) is the player's answer.
  game->x().keys({"alt+F4"});
  ASSERT_TRUE(game->waitMark("quit?")) << game->game().output();
  game->x().keys({"alt+F4"});
  EXPECT_EQ(game->game().waitForEnd(), 0) << game->game().output();
}

// Over another question (タイトルへ's) the first request turns it into the quit question, which
// appears anew: the second, 120 ms later, is passed by as it would be over a question just opened.
TEST_F(PlayerDesktopCloseRequests, TwoRequestsOverAnotherQuestionLeaveTheGameAskingToQuit) {
  ASSERT_TRUE(game->startStory()) << game->game().output();
  game->click(kPageX, kPageY, 3);
  ASSERT_TRUE(game->waitMark("menu")) << game->game().output();
  game->click(kCentreX, kMenuRows[4]);
  ASSERT_TRUE(game->waitMark("title?")) << game->game().output();
  {
    const SlowedClock slowed(clock, kSlowRate);
    ASSERT_TRUE(closeRequest());
    usleep(120000);
    ASSERT_TRUE(closeRequest());
    ASSERT_TRUE(game->waitMark("quit?")) << game->game().output();
    EXPECT_TRUE(questionShown());
    EXPECT_TRUE(alive()) << "the game ended without its question";
  }
  // いいえ to quitting: タイトルへ's question is back.
  game->screen().key("Escape");
  EXPECT_TRUE(game->waitMark("title?")) << game->game().output();
}

}  // namespace
