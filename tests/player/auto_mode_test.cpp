// Auto mode in the demo as a player uses it: the menu's オート turns it on and, chosen again, off;
// a mark on the message window shows while it runs; a right click in auto mode opens the menu at
// once; and a new game starts with it off.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "player_harness.h"

namespace {

using namespace demo;

// Pixels of the mode mark's place in the gold of its words and edge (the window's own golden rule,
// which it lies on, left out).
int markPixels(const Shot& s) {
  int count = 0;
  for (int y = kModeMarkY - 12; y < kModeMarkY + 12; ++y)
    for (int x = kModeMarkX - 60; x < kModeMarkX + 60; ++x) {
      if (y >= kModeMarkY - 3 && y < kModeMarkY + 1) continue;
      const uint32_t c = s.at(x, y);
      count += (c >> 16 & 0xFF) > 200 && (c >> 8 & 0xFF) > 170 && (c & 0xFF) < 200;
    }
  return count;
}

class PlayerAutoMode : public DemoTest {
 protected:
  // The pages the console has counted so far.
  int pagesShown() const {
    const std::string out = demo->game().output();
    int n = 0;
    for (size_t at = out.find("<page "); at != std::string::npos; at = out.find("<page ", at + 1)) ++n;
    return n;
  }
  // Opens the menu with a right click and picks the row; the menu's line is waited for.
  bool pickFromMenu(int row) {
    demo->click(kPageX, kPageY, 3);
    if (!demo->waitMark("menu")) return false;
    demo->click(kCentreX, row);
    return true;
  }
  // No page turns by itself for longer than auto mode would wait on these short pages.
  void expectNoPageTurns() {
    const int reached = pagesShown();
    sleep(5);
    EXPECT_EQ(pagesShown(), reached) << "a page turned by itself\n" << demo->game().output();
  }
};

TEST_F(PlayerAutoMode, OnFromTheMenuAndOffAgainWithTheMarkWhileItRuns) {
  ASSERT_TRUE(demo->startStory()) << demo->game().output();
  EXPECT_LT(markPixels(demo->stillShot()), 20) << "a mode mark without a mode";
  ASSERT_TRUE(pickFromMenu(kMenuRows[3])) << demo->game().output();
  ASSERT_TRUE(demo->waitMark("auto on")) << demo->game().output();
  // The pages turn by themselves, the mark on the window saying so.
  ASSERT_TRUE(demo->waitMark("page 2")) << demo->game().output();
  Shot running;
  EXPECT_TRUE(demo->screen().waitForPicture([](const Shot& s) { return markPixels(s) > 60; }, running))
      << "no mark while auto mode runs";
  ASSERT_TRUE(demo->waitMark("page 3")) << demo->game().output();

  // A right click opens the menu at once: its オート now stops auto mode, and nothing turns.
  ASSERT_TRUE(pickFromMenu(kMenuRows[3])) << "the right click did not open the menu\n" << demo->game().output();
  ASSERT_TRUE(demo->waitMark("auto off")) << demo->game().output();
  expectNoPageTurns();
  EXPECT_LT(markPixels(demo->stillShot()), 20) << "the mark stays after auto mode stopped";
}

TEST_F(PlayerAutoMode, ANewGameStartsWithAutoModeOff) {
  ASSERT_TRUE(demo->startStory()) << demo->game().output();
  ASSERT_TRUE(pickFromMenu(kMenuRows[3])) << demo->game().output();
  ASSERT_TRUE(demo->waitMark("auto on")) << demo->game().output();
  ASSERT_TRUE(demo->waitMark("page 2")) << demo->game().output();
  // Back to the title, which asks first, and a new game.
  ASSERT_TRUE(pickFromMenu(kMenuRows[4])) << demo->game().output();
  ASSERT_TRUE(demo->waitMark("title?")) << demo->game().output();
  demo->click(kCentreX, questionRows(kCentreX, kMenuRows[4]).yes);
  ASSERT_TRUE(demo->waitMark("title")) << demo->game().output();
  ASSERT_TRUE(demo->startStory()) << demo->game().output();
  expectNoPageTurns();
  EXPECT_LT(markPixels(demo->stillShot()), 20) << "the new game shows the auto mark";
}

// Shift turns auto mode on and off on a page that waits, four times over (auto mode's time made
// long, so the page stays): the mark comes and goes with it each time, on a page long at rest, where
// nothing else moves to draw a new frame.
TEST(PlayerAutoModeShift, TheMarkComesAndGoesWithShiftOnAWaitingPage) {
  if (!kPlayable) GTEST_SKIP() << "played in the normal build";
  DemoGame demo(demoWithSettings("AutoWait = 60000\r\n"), "title", "^Amberwick", 1280, 720);
  ASSERT_EQ(demo.failure(), "");
  ASSERT_TRUE(demo.startStory()) << demo.game().output();
  demo.screen().moveTo(kPageX, kPageY);
  for (int round = 1; round <= 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Shot shot;
    demo.screen().key("shift");
    ASSERT_TRUE(demo.screen().waitForPicture([](const Shot& s) { return markPixels(s) > 60; }, shot, 10000))
        << "no mark while auto mode runs";
    demo.screen().key("shift");
    if (!demo.screen().waitForPicture([](const Shot& s) { return markPixels(s) < 20; }, shot, 10000)) {
      keepPicture(shot, "round" + std::to_string(round));
      FAIL() << "the mark stays after Shift stopped auto mode";
    }
  }
  EXPECT_EQ(demo.game().output().find("<page 2>"), std::string::npos) << "auto mode turned the page";
}

}  // namespace
