// The keys players expect in the demo: Space reads on as Enter does, Escape closes what a right
// click closes (and, on a page, opens the menu as a right click does), and the window's close
// request asks before the game ends.
#include <gtest/gtest.h>

#include <string>

#include "player_harness.h"

namespace {

using namespace demo;

class PlayerKeys : public DemoTest {};

TEST_F(PlayerKeys, SpaceReadsOnAsEnterDoes) {
  ASSERT_TRUE(demo->startStory()) << demo->game().output();
  demo->screen().moveTo(kPageX, kPageY);
  // Each press once the page waits: the next page.
  for (int n = 2; n <= 4; ++n) {
    demo->screen().key("space");
    ASSERT_TRUE(demo->waitMark("page " + std::to_string(n))) << demo->game().output();
  }
  demo->screen().key("Return");
  ASSERT_TRUE(demo->waitMark("page 5")) << demo->game().output();
}

TEST_F(PlayerKeys, EscapeClosesTheMenuTheSaveScreenAndTheBacklog) {
  ASSERT_TRUE(demo->startStory()) << demo->game().output();
  ASSERT_TRUE(demo->nextPage(2)) << demo->game().output();
  ASSERT_TRUE(demo->nextPage(3)) << demo->game().output();
  demo->screen().moveTo(kPageX, kPageY);
  struct Step {
    const char* what;
    void (*act)(DemoGame&);
    const char* shown;
  } steps[] = {
      {"Escape on a page", [](DemoGame& d) { d.screen().key("Escape"); }, "menu"},
      {"Escape in the menu", [](DemoGame& d) { d.screen().key("Escape"); }, "menu closed"},
      {"a right click", [](DemoGame& d) { d.click(kPageX, kPageY, 3); }, "menu"},
      {"セーブ", [](DemoGame& d) { d.click(kCentreX, kMenuRows[0]); }, "save screen"},
      {"Escape on the save screen", [](DemoGame& d) { d.screen().key("Escape"); }, "slot 0"},
      {"the wheel turned up", [](DemoGame& d) { d.screen().wheel(true); }, "backlog 1"},
      {"Escape in the backlog", [](DemoGame& d) { d.screen().key("Escape"); }, "backlog closed"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act(*demo);
    ASSERT_TRUE(demo->waitMark(step.shown)) << demo->game().output();
    demo->screen().moveTo(kPageX, kPageY);  // off the buttons: each key goes to the screen, not a button
  }
  // The page is still the third: Escape read nothing on.
  ASSERT_TRUE(demo->nextPage(4)) << demo->game().output();
}

TEST_F(PlayerKeys, TheCloseRequestAsksBeforeTheGameEnds) {
  demo->screen().moveTo(kPageX, kPageY);
  demo->screen().key("alt+F4");
  ASSERT_TRUE(demo->waitMark("quit?")) << demo->game().output();
  demo->click(kCentreX, kNoRow);
  ASSERT_TRUE(demo->waitMark("quit cancelled")) << demo->game().output();
  // The title goes on answering: the close request asks again, and はい ends the game.
  demo->screen().moveTo(kPageX, kPageY);
  demo->screen().key("alt+F4");
  ASSERT_TRUE(demo->waitMark("quit?")) << demo->game().output();
  demo->click(kCentreX, kYesRow);
  EXPECT_EQ(demo->game().waitForEnd(), 0) << demo->game().output();
}

}  // namespace
