// The demo's backlog played with the wheel: turned up it opens and goes back page by page, turned
// down it comes forward and closes; Up, Page Up and Left page it as the wheel turned up does, Down,
// Page Down and Right as turned down; Enter goes back to the page it shows.
#include <gtest/gtest.h>

#include <string>

#include "player_harness.h"

namespace {

using namespace demo;

class PlayerBacklog : public DemoTest {};

TEST_F(PlayerBacklog, TheWheelOrTheKeysPageBackAndForthAndEnterGoesBackToThePage) {
  ASSERT_TRUE(demo->startStory()) << demo->game().output();
  std::vector<Shot> pages{demo->stillShot()};
  for (int n = 2; n <= 4; ++n) {
    ASSERT_TRUE(demo->nextPage(n)) << demo->game().output();
    pages.push_back(demo->stillShot());
  }
  demo->screen().moveTo(kPageX, kPageY);
  struct Turn {
    const char* input;  // "up" or "down": the wheel; else a key's X name
    const char* shown;
  } turns[] = {{"up", "backlog 1"},        {"up", "backlog 2"},       {"down", "backlog 1"},
               {"down", "backlog closed"}, {"up", "backlog 1"},       {"Up", "backlog 2"},
               {"Down", "backlog 1"},      {"Page_Down", "backlog closed"}, {"up", "backlog 1"},
               {"Page_Up", "backlog 2"},   {"Right", "backlog 1"},    {"Left", "backlog 2"}};
  for (const Turn& turn : turns) {
    SCOPED_TRACE(turn.input);
    const std::string input = turn.input;
    if (input == "up" || input == "down")
      demo->screen().wheel(input == "up");
    else
      demo->screen().key(input);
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

// Going back to the Lua chapter's last page runs the script again from the page before it, in
// jump mode, up to that page: a page passed on the way waits for nobody, so it prints no mark and
// counts for no page, and what the chapter prints on its way (its Lua file loaded again) is not
// printed twice: nothing comes on the console between the way back and the page.
TEST_F(PlayerBacklog, TheWayBackToAPagePrintsNothing) {
  ASSERT_TRUE(demo->startStory()) << demo->game().output();
  for (int n = 2; n <= 12; ++n) ASSERT_TRUE(demo->nextPage(n)) << demo->game().output();
  demo->screen().moveTo(kPageX, kPageY);
  demo->screen().wheel(true);
  ASSERT_TRUE(demo->waitMark("backlog 1")) << demo->game().output();
  demo->screen().key("Return");
  ASSERT_TRUE(demo->waitMark("backlog back 1")) << demo->game().output();
  ASSERT_TRUE(demo->waitMark("loaded")) << demo->game().output();
  ASSERT_TRUE(demo->waitMark("page 13")) << demo->game().output();
  const std::string out = demo->game().output();
  const size_t back = out.find("<backlog back 1>") + std::string("<backlog back 1>").size();
  const std::string between = out.substr(back, out.find("<loaded>", back) - back);
  EXPECT_EQ(between.find_first_not_of(" \n"), std::string::npos) << "printed on the way back: " << between;
}

}  // namespace
