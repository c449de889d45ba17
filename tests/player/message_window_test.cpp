// The demo's message window as a player sees it: shown with the text of a page, hidden where no
// text is shown (here while the sound scene's bell waits to be rung), its speaker's name on a plate
// above the speaker, as opaque as the settings tool's 不透明度 says, and a click while its text
// appears doing what 表示中クリック says.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "player_harness.h"

namespace {

using namespace demo;

class PlayerMessageWindow : public DemoTest {};

// The golden rim of a name plate centred at x, above the window's top edge: its pixels.
int plateEdge(const Shot& s, int x) {
  int gold = 0;
  for (int dx = -100; dx < 100; ++dx)
    for (int y = kPlateY - 22; y < kPlateY - 18; ++y) {
      const uint32_t c = s.at(x + dx, y);
      gold += (c >> 16 & 0xFF) > 180 && (c >> 8 & 0xFF) > 140 && (c & 0xFF) < 150;
    }
  return gold;
}

TEST_F(PlayerMessageWindow, AScreenWithoutTextShowsNoWindow) {
  ASSERT_TRUE(demo->startStory()) << demo->game().output();
  const Shot village = loadPicture(std::string(ENGINE_DEMO_PICTURE_DIR) + "/bg/village.png");
  ASSERT_EQ(village.width, 1280);
  // The page's speaker stands on the right: the name plate is above him, not at the window's left.
  for (int n = 2; n <= 4; ++n) ASSERT_TRUE(demo->nextPage(n)) << demo->game().output();
  const Shot wick = demo->stillShot();
  EXPECT_GT(plateEdge(wick, 920), 150) << "no name plate above the speaker on the right";
  EXPECT_LT(plateEdge(wick, kPlateX), 20) << "a name plate at the window's left end";

  // On to the sound scene's bell, reading with Ctrl held: its button waits with no text about it.
  demo->screen().moveTo(kPageX, kPageY);
  demo->x().xdotool({"keydown", "ctrl"});
  const bool rung = demo->waitMark("bell");
  demo->x().xdotool({"keyup", "ctrl"});
  ASSERT_TRUE(rung) << demo->game().output();
  const Shot bell = demo->screen().shot();
  // Left and right of the button, where the window's frame and name plate would be, the village
  // shows as painted.
  for (int left : {kWindowLeft - 20, 820}) {
    SCOPED_TRACE(left);
    EXPECT_LT(bell.differing(village, left, kPlateY - 24, 280, kWindowHeight + 24, 8), 50) << "a message window";
  }
  if (HasFailure()) keepPicture(bell, "bell");
}

// The page waits with its mark shown; the mark bobs for its first seconds and then rests, so a page
// that waits longer is not drawn again.
TEST_F(PlayerMessageWindow, TheWaitMarkRestsOnAPageThatWaits) {
  ASSERT_TRUE(demo->startStory()) << demo->game().output();
  sleep(4);
  const Shot first = demo->screen().shot();
  EXPECT_GT(waitMarkPixels(first), 60) << "no wait mark";
  // Pictures read over two seconds, at whatever pace the machine gives: the mark stays where it is.
  for (int n = 0; n < 8; ++n) {
    usleep(250000);
    const Shot later = demo->screen().shot();
    ASSERT_EQ(later.differing(first, kWaitMarkLeft, kWaitMarkTop, kWaitMarkWidth, kWaitMarkHeight, 0), 0)
        << "the mark still moves, reading " << n + 1;
  }
}

// The settings tool's 不透明度 (WindowAlpha) as the game reads it from its settings file: the
// window's picture is drawn over the prologue's sky at that opacity, so at 20 % the sky shows
// through it and at 80 % hardly.
TEST(PlayerMessageWindowSettings, TheWindowIsAsOpaqueAsTheSettingsToolSays) {
  if (!kPlayable) GTEST_SKIP() << "played in the normal build";
  const Shot sky = loadPicture(std::string(ENGINE_DEMO_PICTURE_DIR) + "/bg/sky.png");
  const Shot window = loadPicture(std::string(ENGINE_DEMO_PICTURE_DIR) + "/ui/window.png");
  ASSERT_EQ(sky.width, 1280);
  ASSERT_EQ(window.width, kWindowWidth);
  for (int percent : {20, 80}) {
    SCOPED_TRACE(percent);
    DemoGame game(demoWithSettings("WindowAlpha = " + std::to_string(percent) + "\r\n"), "title", "^Amberwick",
                  1280, 720);
    ASSERT_EQ(game.failure(), "");
    ASSERT_TRUE(game.startStory()) << game.game().output();
    // Page 1 has one line of text: below it, and left and right of it, the window is bare.
    const Shot page = game.stillShot();
    for (auto [x, y] : {std::pair{1060, 540}, {220, 620}, {640, 680}}) {
      const uint32_t want = windowOver(window, sky, x, y, percent * 255 / 100), got = page.at(x, y);
      for (int shift = 0; shift < 24; shift += 8)
        EXPECT_NEAR(int((got >> shift) & 0xFF), int((want >> shift) & 0xFF), 4) << x << "," << y;
    }
    if (HasFailure()) keepPicture(page, "alpha" + std::to_string(percent));
  }
}

// The settings tool's 表示中クリック (MessageClick) as the game reads it: a click while a page's
// characters appear shows the page whole when ticked, and reads on to the next page when not. The
// text comes slowly here (a second a character), so each click falls while characters appear: three
// clicks at once, once the first page has begun (its guide's name plate shows).
TEST(PlayerMessageWindowSettings, AClickWhileTheTextAppearsDoesWhatTheSettingsToolSays) {
  if (!kPlayable) GTEST_SKIP() << "played in the normal build";
  for (int messageClick : {1, 0}) {
    SCOPED_TRACE("MessageClick " + std::to_string(messageClick));
    DemoGame game(demoWithSettings("MessageClick = " + std::to_string(messageClick) + "\r\nTextSpeed = 1000\r\n"),
                  "title", "^Amberwick", 1280, 720);
    ASSERT_EQ(game.failure(), "");
    game.click(kCentreX, kTitleRows[0]);
    Shot shot;
    ASSERT_TRUE(game.screen().waitForPicture([](const Shot& s) { return plateEdge(s, kPlateX) > 150; }, shot))
        << game.game().output();
    for (int n = 0; n < 3; ++n) game.click(kPageX, kPageY);
    if (messageClick) {
      // The first page's two waits, each shown whole by a click long before its characters would
      // all have come by themselves; the third click read on between them.
      EXPECT_TRUE(game.waitMark("page 1", 15000)) << game.game().output();
      EXPECT_TRUE(game.waitMark("page 2", 15000)) << game.game().output();
    } else {
      // Each click read on: past the first page's two waits and Amber's page to Wick's, whose
      // characters now appear under his name, on the plate above him. No page waited.
      EXPECT_TRUE(game.screen().waitForPicture([](const Shot& s) { return plateEdge(s, 920) > 150; }, shot, 20000))
          << "Wick's page does not come\n" << game.game().output();
      EXPECT_EQ(game.game().output().find("<page"), std::string::npos) << game.game().output();
    }
    if (HasFailure()) keepPicture(game.screen().shot(), "click" + std::to_string(messageClick));
  }
}

}  // namespace
