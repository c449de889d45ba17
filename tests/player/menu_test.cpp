// The demo's right-click menu played with the mouse: each item lights up where it is drawn and
// leads where its caption says, and the page comes back after it.
#include <gtest/gtest.h>

#include "player_harness.h"

namespace {

using namespace demo;

class PlayerMenu : public DemoTest {};

TEST_F(PlayerMenu, EachItemLightsWhereItIsDrawnAndLeadsWhereItSays) {
  ASSERT_TRUE(demo->startStory()) << demo->game().output();
  // The backlog needs pages behind the one shown.
  ASSERT_TRUE(demo->nextPage(2)) << demo->game().output();
  ASSERT_TRUE(demo->nextPage(3)) << demo->game().output();

  // The question of タイトルへ comes with いいえ under the pointer, はい above it.
  constexpr int kTitleYes = questionRows(kCentreX, kMenuRows[4]).yes;
  struct Item {
    int row;
    const char* opened;  // the line the item's screen prints
    int closeButton;     // how that screen is left: 1 a click, 3 a right click, 0 by itself
    int closeRow;        // where the click goes (the page's free place when 0)
    const char* closed;  // the line printed when it is left
  } items[] = {
      {kMenuRows[5], "menu closed", 0, 0, nullptr},             // もどる
      {kMenuRows[0], "save screen", 3, 0, "slot 0"},            // セーブ, left without saving
      {kMenuRows[1], "load screen", 3, 0, "slot 0"},            // ロード, left without loading
      {kMenuRows[2], "backlog 1", 1, 0, "backlog closed"},      // バックログ
      {kMenuRows[4], "title?", 1, kTitleYes, "title"},          // タイトルへ, once the player says はい
      {kMenuRows[3], "auto on", 0, 0, nullptr},                 // オート: the page turns by itself
  };
  for (const Item& item : items) {
    SCOPED_TRACE(item.opened);
    if (std::string(item.opened) == "auto on") {
      ASSERT_TRUE(demo->startStory()) << demo->game().output();
    }
    demo->click(kPageX, kPageY, 3);
    ASSERT_TRUE(demo->waitMark("menu")) << demo->game().output();
    const Shot unlit = demo->stillShot();
    demo->screen().moveTo(kCentreX, item.row);
    Shot lit;
    EXPECT_TRUE(demo->screen().waitForPicture(
        [&](const Shot& s) { return s.differing(unlit, kCentreX - 150, item.row - 20, 50, 40) > 1000; }, lit))
        << "the item under the pointer does not light up";
    demo->click(kCentreX, item.row);
    ASSERT_TRUE(demo->waitMark(item.opened)) << demo->game().output();
    if (item.closeButton) {
      if (item.closeRow)
        demo->click(kCentreX, item.closeRow, item.closeButton);
      else
        demo->click(kPageX, kPageY, item.closeButton);
      ASSERT_TRUE(demo->waitMark(item.closed)) << demo->game().output();
    }
  }
  // In auto mode the page turns without a click.
  EXPECT_TRUE(demo->waitMark("page 2")) << demo->game().output();
}

// A right click or a wheel turn while a page's characters appear is not lost: the page is shown
// whole, then the menu or the backlog opens.
TEST_F(PlayerMenu, ARightClickOrWheelWhileTheTextAppearsActsOnceThePageIsWhole) {
  ASSERT_TRUE(demo->startStory()) << demo->game().output();
  demo->click(kPageX, kPageY);     // page 2 starts to appear...
  demo->click(kPageX, kPageY, 3);  // ...and a right click comes at once
  ASSERT_TRUE(demo->waitMark("page 2")) << demo->game().output();
  ASSERT_TRUE(demo->waitMark("menu", 20000)) << "the right click was lost\n" << demo->game().output();
  demo->click(kPageX, kPageY, 3);
  ASSERT_TRUE(demo->waitMark("menu closed")) << demo->game().output();

  demo->click(kPageX, kPageY);
  demo->screen().wheel(true);
  ASSERT_TRUE(demo->waitMark("page 3")) << demo->game().output();
  ASSERT_TRUE(demo->waitMark("backlog 1", 20000)) << "the wheel turn was lost\n" << demo->game().output();
}

}  // namespace
