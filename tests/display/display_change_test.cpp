// WM_DISPLAYCHANGE to the game's window: the display left the 800x600 mode under the game in Full1
// (the desktop took its mode back) takes the game back to its window, as Alt+Enter does; anything
// else only measures the monitor again.
#include "display_fixture.h"

namespace {

struct DisplayChange {
  const char* what;
  int fullMode;
  int width, height;  // the size the message gives (0 x 0: none)
  bool leaves;
};

TEST_F(DisplayTest, TheDisplayLeavingThe800x600ModeTakesTheGameBackToItsWindow) {
  const DisplayChange changes[] = {
      {"Full1, the desktop's size again", FULLMODE_FULL1, 1920, 1200, true},
      {"Full1, still 800x600", FULLMODE_FULL1, 800, 600, false},
      {"Full1, a monitor event without a size", FULLMODE_FULL1, 0, 0, false},
      {"Normal, which changes no mode", FULLMODE_NORMAL, 1920, 1200, false},
  };
  openScreen();
  for (const DisplayChange& c : changes) {
    SCOPED_TRACE(c.what);
    g_nFullMode = c.fullMode;
    applyFullScreen(1);
    ASSERT_EQ(g_nFullScreen, 1);
    const int counted = g_nScreenModeCount;
    platform::sendMessage(g_hWnd, WM_DISPLAYCHANGE, 32, platform::makeLParam(c.width, c.height));
    EXPECT_EQ(g_nFullScreen, c.leaves ? 0 : 1);
    EXPECT_EQ(g_nScreenModeCount, counted + (c.leaves ? 1 : 0)) << "the event wait hears of the switch";
    EXPECT_EQ(platform::getWindowStyle(g_hWnd) & WS_POPUP, c.leaves ? 0u : uint32_t(WS_POPUP));
    applyFullScreen(0);
  }
}

}  // namespace
