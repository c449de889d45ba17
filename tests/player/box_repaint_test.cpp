// The game's picture while its message boxes wait: a box that follows another, and a box the player
// moves away, leave nothing of themselves on the picture under the places they had.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "player_harness.h"
#include "support/demo_folder.h"
#include "support/script_games.h"

namespace {

constexpr int kWidth = 640, kHeight = 360;

// Bands of colours across the screen, lighter downwards: a place on it shows what it is.
Shot bandsPicture() {
  Shot s;
  s.width = kWidth;
  s.height = kHeight;
  s.pixels.resize(size_t(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t band = uint32_t(x / 40), shade = uint32_t(y * 160 / kHeight);
      s.pixels[size_t(y) * kWidth + x] =
          0xFF000000u | (band * 15 + shade / 2) << 16 | (250 - band * 12) << 8 | (40 + shade);
    }
  return s;
}

// Draws the bands, then meets two unknown commands in a row (two reports, two boxes), then waits
// for the player to close the window.
const char* const kTwoBoxesScript =
    "loadSetting 'BoxMaker', 'repaint'\n"
    "setWindowText 'Repaint 試験'\n"
    "screen 640, 360, 640, 2\n"
    "sp 1, 'bands.png', 0, 0\n"
    "draw\n"
    "print '<ready> '\n"
    "bogus_cmd 1\n"
    "bogus_cmd2 2\n"
    "print '<after boxes> '\n"
    "*wait\n"
    "eventWait %0, %1, %2\n"
    "if (%0 == 261) end\n"
    "draw2 : sleep 16\n"
    "goto *wait\n";

class PlayerBoxRepaint : public testing::Test {
 protected:
  void SetUp() override {
    if (!kPlayable) GTEST_SKIP() << "played in the normal build";
    game = std::make_unique<DemoGame>(
        [this](const TempDir& folder) {
          ASSERT_TRUE(bands.savePng(folder.file("bands.png")));
          folder.write("save.dat", "");
          packScripts(folder, {{"script/0.txt", kTwoBoxesScript}});
          installPrograms(folder);
        },
        "ready", "^Repaint", kWidth, kHeight);
    ASSERT_EQ(game->failure(), "");
  }
  void TearDown() override {
    if (game) game->keepPictureOnFailure();
  }

  // The error box shown now other than `after`, given the keyboard; 0 when none comes.
  unsigned long box(unsigned long after) {
    unsigned long found = 0;
    waitUntil([&] {
      for (unsigned long w : game->x().windows("^Error$"))
        if (w != after) found = w;
      return found != 0;
    });
    if (!found) return 0;
    game->x().xdotool({"windowfocus", "--sync", std::to_string(found)});
    waitForBoxFace(game->x(), found);
    return found;
  }

  // The box's place in game-screen pixels (the picture fills the window's width, at its bottom).
  bool placeOnScreen(unsigned long window, int& x, int& y, int& w, int& h) {
    int gx = 0, gy = 0, gw = 0, gh = 0;
    if (!game->x().geometry(gameWindow(), gx, gy, gw, gh) || !game->x().geometry(window, x, y, w, h)) return false;
    x -= gx;
    y -= gy + gh - kHeight;
    return true;
  }
  unsigned long gameWindow() const { return game->x().waitForWindow("^Repaint"); }

  Shot bands = bandsPicture();
  std::unique_ptr<DemoGame> game;
};

TEST_F(PlayerBoxRepaint, ABoxThatFollowsAnotherAndABoxMovedAwayLeaveNothingOnThePicture) {
  const unsigned long first = box(0);
  ASSERT_NE(first, 0u) << game->game().output();
  int x1 = 0, y1 = 0, w1 = 0, h1 = 0;
  ASSERT_TRUE(placeOnScreen(first, x1, y1, w1, h1));
  ASSERT_GT(w1, 0);
  game->x().keys({"Return"});
  const unsigned long second = box(first);
  ASSERT_NE(second, 0u) << game->game().output();
  int x2 = 0, y2 = 0, w2 = 0, h2 = 0;
  ASSERT_TRUE(placeOnScreen(second, x2, y2, w2, h2));
  // The player moves the second box off the game's picture.
  game->x().xdotool({"windowmove", std::to_string(second), "1300", "860"});
  // Where the two boxes were, the picture shows again as the game drew it.
  const int left = std::min(x1, x2), top = std::min(y1, y2);
  const int right = std::max(x1 + w1, x2 + w2), bottom = std::max(y1 + h1, y2 + h2);
  Shot shot;
  const bool clean = game->screen().waitForPicture(
      [&](const Shot& s) { return s.differing(bands, left, top, right - left, bottom - top) == 0; }, shot, 10000);
  EXPECT_TRUE(clean) << shot.differing(bands, left, top, right - left, bottom - top)
                     << " pixels differ from the game's picture where the boxes were";
  // The game goes on once the moved box is answered.
  game->x().keys({"Return"});
  EXPECT_TRUE(game->waitMark("after boxes")) << game->game().output();
  game->x().xdotool({"windowfocus", "--sync", std::to_string(gameWindow())});
  game->x().keys({"alt+F4"});
  EXPECT_EQ(game->game().waitForEnd(), 0) << game->game().output();
}

}  // namespace
