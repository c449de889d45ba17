// Reading the demo by clicks: every click turns a page, and the sprites a scene deleted leave
// nothing behind on the later pages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "player_harness.h"

namespace {

using namespace demo;

class PlayerPages : public DemoTest {};

TEST_F(PlayerPages, TenClicksTurnTenPagesAndDeletedSpritesLeaveNothingBehind) {
  ASSERT_TRUE(demo->startStory()) << demo->game().output();
  ASSERT_TRUE(demo->nextPage(2)) << demo->game().output();
  // Ten clicks, each once the page waits with its text whole: ten pages. Page 12 comes after the
  // sprite scene, which ends by deleting its background and both characters; the sound scene's
  // village stands behind it.
  for (int n = 3; n <= 12; ++n) ASSERT_TRUE(demo->nextPage(n)) << "click " << n - 2 << "\n" << demo->game().output();

  // Above the message window and its name plate the screen is the village as painted: no
  // character, no other background, no zoomed picture left over.
  const Shot page = demo->stillShot();
  const Shot village = loadPicture(std::string(ENGINE_DEMO_PICTURE_DIR) + "/bg/village.png");
  ASSERT_EQ(village.width, 1280);
  EXPECT_LT(page.differing(village, 0, 0, 1280, kPlateY - 24, 8), 50) << "pixels left from earlier scenes";
  // The translucent window (the settings' 80 % by default) shows the village through it, as once
  // drawn; drawn over earlier frames it would grow opaque.
  const Shot window = loadPicture(std::string(ENGINE_DEMO_PICTURE_DIR) + "/ui/window.png");
  ASSERT_EQ(window.width, kWindowWidth);
  for (auto [x, y] : {std::pair{1060, 540}, {220, 600}, {640, 690}}) {
    const uint32_t want = windowOver(window, village, x, y, 80 * 255 / 100), got = page.at(x, y);
    for (int shift = 0; shift < 24; shift += 8)
      EXPECT_NEAR(int((got >> shift) & 0xFF), int((want >> shift) & 0xFF), 4) << x << "," << y;
  }
}

int pagesShown(const std::string& output) {
  int n = 0;
  for (size_t at = output.find("<page "); at != std::string::npos; at = output.find("<page ", at + 1)) ++n;
  return n;
}

// As on Windows, where the key repeats while held: each repeat reads on, and letting go stops it.
TEST_F(PlayerPages, AHeldCtrlReadsOnUntilItIsLetGo) {
  ASSERT_TRUE(demo->startStory()) << demo->game().output();
  demo->screen().moveTo(kPageX, kPageY);
  demo->x().xdotool({"keydown", "ctrl"});
  const bool read = demo->waitMark("page 5");
  demo->x().xdotool({"keyup", "ctrl"});
  ASSERT_TRUE(read) << demo->game().output();
  // Once let go (and a press still on its way has been read), the page reached stays.
  sleep(3);
  const int reached = pagesShown(demo->game().output());
  sleep(3);
  EXPECT_EQ(pagesShown(demo->game().output()), reached) << demo->game().output();
}

}  // namespace
