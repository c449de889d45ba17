// A double click acts once in the demo: on every click that changes the screen (the title's and the
// menu's buttons, a slot, an answer to a question, a click that closes the backlog) the second click
// falls on nothing, so the screen that follows waits for the player.
#include <gtest/gtest.h>

#include <string>

#include "player_harness.h"

namespace {

using namespace demo;

// One button double-clicked: how its screen is reached from where the case before left the game,
// the mark of the screen the double click leads to, then an input that screen answers and the text
// it prints. What the second click would have done (never) comes before that text when it acts. The
// inputs after the double click leave the pointer where it is: the engine finds the button under a
// click where the pointer is when it reads the click, which on a busy machine is a while later.
struct DoubleClick {
  const char* what;
  bool (*reach)(DemoGame&);  // none: the case before left the button's screen up
  int x, y;
  const char* shown;
  const char* probe;   // a key's X name, or "wheel" (turned up)
  const char* probed;  // as printed: a mark with its brackets, or its start
  const char* never;
};

// A click on a button, then the mark of the screen it opens.
template <int kX, int kY>
bool clickTo(DemoGame& d, const char* mark) {
  d.click(kX, kY);
  return d.waitMark(mark);
}

// 終了's question (いいえ over つづきから), asked once the one left up before is answered いいえ.
bool quitAskedOverLoad(DemoGame& d) {
  d.screen().key("Escape");
  return d.waitMark("quit cancelled") && clickTo<kCentreX, kTitleRows[3]>(d, "quit?");
}

// In the order one play meets them. The backlog needs pages behind the one shown; slot 2 holds a
// save once it has been double-clicked, and lies under つづきから's place on the load screen.
const DoubleClick kDoubleClicks[] = {
    {"はじめから", nullptr, kCentreX, kTitleRows[0], "page 1", "Escape", "<menu>", "<page 2>"},
    {"the menu's もどる", nullptr, kCentreX, kMenuRows[5], "menu closed", "Escape", "<menu>", "<page"},
    {"the menu's バックログ",
     [](DemoGame& d) {
       d.screen().key("Escape");
       if (!d.waitMark("menu closed")) return false;
       for (int page = 2; page <= 4; ++page)
         if (!d.nextPage(page)) return false;
       d.click(kPageX, kPageY, 3);
       return d.waitMark("menu");
     },
     kCentreX, kMenuRows[2], "backlog 1", "wheel", "<backlog ", "<backlog closed>"},
    {"a click that closes the backlog", nullptr, kPageX, kPageY, "backlog closed", "Escape", "<menu>", "<page"},
    {"a slot of the save screen", [](DemoGame& d) { return clickTo<kCentreX, kMenuRows[0]>(d, "save screen"); },
     kSlotColumns[1], kSlotRow, "saved 2", "Escape", "<menu>", "<page"},
    {"はい to going to the title", [](DemoGame& d) { return clickTo<kCentreX, kMenuRows[4]>(d, "title?"); },
     kCentreX, questionRows(kCentreX, kMenuRows[4]).yes, "title", "alt+F4", "<quit?>", "<page"},
    {"いいえ to quitting, over つづきから", quitAskedOverLoad, kCentreX, kNoRow, "title", "alt+F4", "<quit?>",
     "<load screen>"},
    {"つづきから",
     [](DemoGame& d) {
       d.screen().key("Escape");
       return d.waitMark("quit cancelled");
     },
     kCentreX, kTitleRows[1], "load screen", "Escape", "<slot 0>", "<loaded>"},
};

class PlayerDoubleClicks : public DemoTest {};

TEST_F(PlayerDoubleClicks, TheScreenAfterADoubleClickedButtonWaitsForThePlayer) {
  for (const DoubleClick& c : kDoubleClicks) {
    SCOPED_TRACE(c.what);
    if (c.reach) {
      ASSERT_TRUE(c.reach(*demo)) << demo->game().output();
    }
    const size_t from = demo->game().printed().size();
    demo->screen().doubleClickAt(c.x, c.y);
    ASSERT_TRUE(demo->waitMark(c.shown)) << demo->game().output();
    if (std::string(c.probe) == "wheel")
      demo->screen().wheel(true);
    else
      demo->screen().key(c.probe);
    ASSERT_TRUE(demo->game().waitFor(c.probed)) << demo->game().output();
    const std::string seen = demo->game().printed().substr(from);
    EXPECT_EQ(seen.find(c.never), std::string::npos) << "the second click acted: " << seen;
  }
}

// A click, then a right click on the screen it opened, a right click for the menu again and a click
// where the first one was, all within the double-click time and queued before the game reads them:
// the right click ended the dropping, so the last click opens the screen again.
TEST_F(PlayerDoubleClicks, AClickWhereTheLastOneWasActsAfterARightClick) {
  ASSERT_TRUE(demo->startStory()) << demo->game().output();
  demo->click(kPageX, kPageY, 3);
  ASSERT_TRUE(demo->waitMark("menu")) << demo->game().output();
  const size_t from = demo->game().printed().size();
  int x, y;
  demo->screen().toScreen(kCentreX, kMenuRows[1], x, y);  // ロード
  demo->x().xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1", "sleep", "0.05", "click", "3",
                     "sleep", "0.05", "click", "3", "sleep", "0.05", "click", "1"});
  ASSERT_TRUE(demo->waitMark("slot 0")) << demo->game().output();
  EXPECT_TRUE(demo->waitMark("load screen")) << "the last click was dropped: " << demo->game().printed().substr(from);
}

}  // namespace
