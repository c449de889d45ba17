// The demo's title played with the mouse: each button lights up where it is drawn and a click on
// it chooses it; the first page of a new game shows its text.
#include <gtest/gtest.h>

#include "player_harness.h"

namespace {

using namespace demo;

class PlayerTitle : public DemoTest {};

// Pixels of button i's left end (left of its caption) that differ from the unlit title.
int changedAtButton(const Shot& shot, const Shot& unlit, int i) {
  return shot.differing(unlit, kCentreX - 150, kTitleRows[i] - 20, 50, 40);
}

// Pixels of the rectangle bright enough to be text drawn on the dark message window.
int brightPixels(const Shot& shot, int x, int y, int w, int h) {
  int count = 0;
  for (int py = y; py < y + h; ++py)
    for (int px = x; px < x + w; ++px) {
      const uint32_t c = shot.at(px, py);
      count += ((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) > 180;
    }
  return count;
}

TEST_F(PlayerTitle, EachButtonLightsWhereItIsDrawnAndAClickChoosesIt) {
  const Shot unlit = demo->stillShot();
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE("button " + std::to_string(i));
    demo->screen().moveTo(kCentreX, kTitleRows[i]);
    Shot shot;
    // The button under the pointer lights up; the one lit before goes back.
    EXPECT_TRUE(demo->screen().waitForPicture(
        [&](const Shot& s) {
          for (int j = 0; j < 4; ++j)
            if ((changedAtButton(s, unlit, j) > 1000) != (j == i)) return false;
          return true;
        },
        shot))
        << demo->game().output();
  }

  // つづきから opens the save screen to load from, whose もどる leads back.
  demo->click(kCentreX, kTitleRows[1]);
  ASSERT_TRUE(demo->waitMark("load screen")) << demo->game().output();
  demo->click(kCentreX, kBackRow);
  ASSERT_TRUE(demo->waitMark("slot 0")) << demo->game().output();
  ASSERT_TRUE(demo->waitMark("title")) << demo->game().output();

  // はじめから starts the story: its first page shows the speaker's name and the text.
  ASSERT_TRUE(demo->startStory()) << demo->game().output();
  const Shot page = demo->stillShot();
  EXPECT_GT(brightPixels(page, kTextLeft, kTextTop, kTextWidth, kTextHeight), 1500) << "no text on the first page";
  EXPECT_GT(brightPixels(page, kPlateX - 90, kPlateY - 20, 180, 40), 150) << "no speaker's name on the first page";

  // The menu's タイトルへ leads back to the title once the player says so, and the title's 終了,
  // asked too, ends the game.
  ASSERT_TRUE(demo->leaveToTitle()) << demo->game().output();
  demo->click(kCentreX, kTitleRows[3]);
  ASSERT_TRUE(demo->waitMark("quit?")) << demo->game().output();
  demo->click(kCentreX, kYesRow);
  EXPECT_EQ(demo->game().waitForEnd(), 0) << demo->game().output();
}

}  // namespace
