// The demo's backlog played with the wheel: turned up it opens and goes back page by page, turned
// down it comes forward and closes; Enter goes back to the page it shows.
#include <gtest/gtest.h>

#include "player_harness.h"

namespace {

using namespace demo;

class PlayerBacklog : public DemoTest {};

TEST_F(PlayerBacklog, TheWheelPagesBackAndForthAndEnterGoesBackToThePage) {
  ASSERT_TRUE(demo->startStory()) << demo->game().output();
  std::vector<Shot> pages{demo->stillShot()};
  for (int n = 2; n <= 4; ++n) {
    ASSERT_TRUE(demo->nextPage(n)) << demo->game().output();
    pages.push_back(demo->stillShot());
  }
  demo->screen().moveTo(kPageX, kPageY);
  struct Turn {
    bool up;
    const char* shown;
  } turns[] = {{true, "backlog 1"}, {true, "backlog 2"},       {false, "backlog 1"},
               {false, "backlog closed"}, {true, "backlog 1"}, {true, "backlog 2"}};
  for (const Turn& turn : turns) {
    demo->screen().wheel(turn.up);
    ASSERT_TRUE(demo->waitMark(turn.shown)) << demo->game().output();
  }
  // Two pages back from the third page is the first (its two waits were pages 1 and 2): it comes
  // back, and the story goes on from there.
  demo->screen().key("Return");
  ASSERT_TRUE(demo->waitMark("backlog back 2")) << demo->game().output();
  ASSERT_TRUE(demo->waitMark("page 5")) << demo->game().output();
  EXPECT_LT(demo->stillShot().differing(pages[0], 0, 0, 1280, 720, 16), 100) << "not the first page";
  ASSERT_TRUE(demo->nextPage(6)) << demo->game().output();
  EXPECT_LT(demo->stillShot().differing(pages[1], 0, 0, 1280, 720, 16), 100) << "not the first page's end";
}

}  // namespace
