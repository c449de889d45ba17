// The desktop's own Alt keys under a window manager (openbox), with another program's window on the
// display: Alt+Tab away and back, Alt+F4 answered いいえ and an Alt+drag of the window leave the game
// reading on at the next Enter; only Alt tapped alone gives the 画面 bar the keyboard.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "desktop_game.h"

namespace {

using namespace demo;

class PlayerDesktopAltKeys : public DesktopGameTest {};

// Pixels of the 画面 drop-down (its pale panel) over the picture's top left corner.
int dropDownPixels(const Shot& s) {
  return s.count(0, 0, 200, 140, [](uint32_t c) { return (c >> 16 & 0xFF) > 235 && (c >> 8 & 0xFF) > 235 && (c & 0xFF) > 235; });
}

TEST_F(PlayerDesktopAltKeys, EnterReadsOnAfterTheDesktopsAltKeys) {
  ASSERT_TRUE(game->startStory()) << game->game().output();
  const XSession& x = game->x();
  const GameScreen& screen = game->screen();
  const struct {
    const char* what;
    std::function<void()> act;
  } cases[] = {
      {"Alt+Tab away and back",
       [&] {
         x.keys({"alt+Tab"});
         ASSERT_TRUE(waitUntil([&] { return activeWindow() == other; })) << "Alt+Tab did not go to the other window";
         x.keys({"alt+Tab"});
         ASSERT_TRUE(waitUntil([&] { return activeWindow() == window; })) << "Alt+Tab did not come back";
       }},
      {"Alt+F4 answered いいえ",
       [&] {
         x.keys({"alt+F4"});
         ASSERT_TRUE(game->waitMark("quit?")) << game->game().output();
         constexpr QuestionRows rows = questionRows(kPageX, kPageY);
         game->click(kCentreX, rows.no);
         ASSERT_TRUE(game->waitMark("quit cancelled")) << game->game().output();
         screen.moveTo(kPageX, kPageY);
       }},
      // Last: the window has moved afterwards, and the game's screen with it.
      {"an Alt+drag of the window",
       [&] {
         int sx = 0, sy = 0, left = 0, top = 0, w = 0, h = 0;
         screen.toScreen(kPageX, 400, sx, sy);
         ASSERT_TRUE(x.geometry(window, left, top, w, h));
         // At a hand's pace: the window manager takes the drag from the press's first move on.
         x.xdotool({"mousemove", std::to_string(sx), std::to_string(sy), "keydown", "alt", "sleep", "0.2",
                    "mousedown", "1", "sleep", "0.2", "mousemove", std::to_string(sx + 30), std::to_string(sy + 10),
                    "sleep", "0.2", "mousemove", std::to_string(sx + 60), std::to_string(sy + 20), "sleep", "0.2",
                    "mouseup", "1", "sleep", "0.2", "keyup", "alt"});
         int nowLeft = left, nowTop = top;
         ASSERT_TRUE(waitUntil([&] { return x.geometry(window, nowLeft, nowTop, w, h) && nowLeft != left; }))
             << "the window manager did not move the window";
       }},
  };
  int page = 1;
  screen.moveTo(kPageX, kPageY);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.act();
    if (HasFatalFailure()) return;
    x.keys({"Return"});
    ++page;
    ASSERT_TRUE(game->waitMark("page " + std::to_string(page))) << "Enter did not read on\n" << game->game().output();
  }
}

// The control: Alt tapped alone still gives the bar the keyboard, and Enter opens 画面 there; Escape
// twice gives the keyboard back, and Enter reads on.
TEST_F(PlayerDesktopAltKeys, AltAloneStillOpensTheMenuBar) {
  ASSERT_TRUE(game->startStory()) << game->game().output();
  const GameScreen& screen = game->screen();
  screen.moveTo(kPageX, kPageY);
  Shot shot;
  ASSERT_TRUE(screen.waitForPicture([](const Shot& s) { return dropDownPixels(s) == 0; }, shot));
  game->x().keys({"alt"});
  game->x().keys({"Return"});
  EXPECT_TRUE(screen.waitForPicture([](const Shot& s) { return dropDownPixels(s) > 2000; }, shot))
      << "画面 did not open";
  game->x().keys({"Escape"});
  game->x().keys({"Escape"});
  ASSERT_TRUE(screen.waitForPicture([](const Shot& s) { return dropDownPixels(s) == 0; }, shot));
  game->x().keys({"Return"});
  EXPECT_TRUE(game->waitMark("page 2")) << game->game().output();
}

}  // namespace
