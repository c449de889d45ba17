// The player tests' desktop with a window manager: the demo starts under openbox in a frame.
#include <gtest/gtest.h>

#include "player/player_harness.h"
#include "support/x_client.h"

TEST(PlayerDesktop, TheDemoPlaysFramedUnderAWindowManager) {
  if (!kPlayable) GTEST_SKIP() << "the sanitizer builds draw too slowly for a player's pace";
  DemoGame demo(DemoGame::Desktop::WithWindowManager);
  ASSERT_EQ(demo.failure(), "");
  XTestClient client(demo.display().name());
  ASSERT_TRUE(client.ok());
  const unsigned long window = demo.x().waitForWindow("^Amberwick");
  ASSERT_NE(window, 0u);
  // The window manager has put its frame around the game's window and said how wide it is.
  std::vector<unsigned long> extents;
  ASSERT_TRUE(waitUntil([&] {
    extents = client.items(window, "_NET_FRAME_EXTENTS");
    return extents.size() == 4 && extents[2] > 0;
  })) << "no frame";
  ASSERT_TRUE(demo.startStory()) << demo.game().output();
}
