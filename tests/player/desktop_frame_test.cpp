// The window manager's frame (openbox) around the game: the pointer on the frame's close box, just
// above the menu bar's "×", is not on "×", whose tip stays away.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "player_harness.h"
#include "support/x_client.h"

namespace {

// Pixels of a tool tip's pale yellow in a picture of the screen.
int tipPixels(const Shot& s) {
  return s.count(0, 0, s.width, s.height, [](uint32_t c) { return c == 0xFFFFE1u; });
}

TEST(PlayerDesktopFrame, TheBarsTipStaysAwayFromTheFramesCloseBox) {
  if (!kPlayable) GTEST_SKIP() << "played in the normal build";
  DemoGame game(DemoGame::Desktop::WithWindowManager);
  ASSERT_EQ(game.failure(), "");
  XTestClient client(game.display().name());
  ASSERT_TRUE(client.ok());
  const unsigned long window = game.x().waitForWindow("^Amberwick");
  ASSERT_NE(window, 0u);
  // The window's own place on the screen (its surface: the menu strip at its top), and the frame's
  // title bar above it, whose right end holds the close box.
  platform::Rect place;
  ASSERT_TRUE(client.place(window, place));
  const std::vector<unsigned long> frame = client.items(window, "_NET_FRAME_EXTENTS");
  ASSERT_EQ(frame.size(), 4u);
  const XSession& x = game.x();
  // The tip shows below the bar's right end, over the picture's top.
  const auto tipArea = [&] { return x.screenPart(place.right - 640, place.top + 20, 640, 40); };
  // On "×" the tip tells what it does (the control)...
  x.moveTo(place.right - 12, place.top + 10);
  ASSERT_TRUE(waitUntil([&] { return tipPixels(tipArea()) > 200; })) << "no tip on ×";
  // ... and goes when the pointer goes on up to the frame's close box.
  x.moveTo(place.right - int(frame[2]) / 2, place.top - int(frame[2]) / 2);
  EXPECT_TRUE(waitUntil([&] { return tipPixels(tipArea()) == 0; }))
      << "the tip of × shows over the frame's close box";
  if (HasFailure()) keepPicture(x.screen(), "screen");
}

}  // namespace
