// Window-size tables and labels, full-screen rectangles on a 1920 x 1200 monitor, the Zoom edge
// scroll, the largest window, the frame ratio from the refresh rate, refused screen sizes.
#include <cstring>

#include "display/menu_bar.h"
#include "platform/window/window_sdl.h"

#include "display_fixture.h"
#include "support/monitor.h"

namespace {

// Field by field, so that any rectangle type with left, top, right and bottom will do.
template <typename R>
void expectRect(const R& r, int left, int top, int right, int bottom) {
  EXPECT_EQ(r.left, left);
  EXPECT_EQ(r.top, top);
  EXPECT_EQ(r.right, right);
  EXPECT_EQ(r.bottom, bottom);
}

TEST_F(DisplayTest, WindowSizeTablesAndLabels) {
  struct Case {
    int width, height, resolution, aspectSwitch;
    int wantAspect;
    WindowSize first, last;
    int labelled;            // entry carrying "(等倍)", -1 none
    const char* label;       // that entry's label (or entry 0's when none)
  } cases[] = {
      {1280, 720, 1280, 0, 0, {480, 270}, {1920, 1080}, 5, "1280x 720(等倍)"},
      {800, 600, 800, 1, 1, {400, 300}, {1600, 1200}, 2, " 800x 600(等倍)"},
      {600, 800, 600, 0, 1, {300, 400}, {1200, 1600}, 2, " 600x 800(等倍)"},
      {720, 1280, 720, 0, 0, {270, 480}, {1080, 1920}, 5, " 720x1280(等倍)"},
      {1000, 700, 1280, 0, 1, {1000, 700}, {1000, 700}, -1, "1000x 700"},
      // Five-digit sizes keep their whole label and mark.
      {12345, 6789, 12345, 0, 1, {12345, 6789}, {12345, 6789}, 0, "12345x6789(等倍)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    resetDisplayState();
    g_nResolution = c.resolution;
    g_bAspectSwitch = c.aspectSwitch;
    ASSERT_EQ(setScreenSize(c.width, c.height, 1), 1);
    EXPECT_EQ(g_nScreenAspect, c.wantAspect);
    EXPECT_EQ(g_aWindowSize[0].width, c.first.width);
    EXPECT_EQ(g_aWindowSize[0].height, c.first.height);
    EXPECT_EQ(g_aWindowSize[9].width, c.last.width);
    EXPECT_EQ(g_aWindowSize[9].height, c.last.height);
    EXPECT_STREQ(g_szWindowSize[c.labelled < 0 ? 0 : c.labelled], c.label);
    if (c.first.width == c.last.width) {  // one size offered ten times
      for (int i = 1; i < 10; ++i) EXPECT_STREQ(g_szWindowSize[i], g_szWindowSize[0]);
    }
  }
}

TEST_F(DisplayTest, ScreenSizesThatWouldDivideByZeroAreRefused) {
  const int sizes[][2] = {{0, 720}, {1280, 0}, {-5, 720}, {1280, -1}};
  for (const auto& s : sizes) {
    g_reports.clear();
    g_nScreenWidth = 77;
    EXPECT_EQ(setScreenSize(s[0], s[1], 0), 0);
    EXPECT_EQ(g_nScreenWidth, 77);  // nothing changed
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_NE(g_reports[0].find("screen"), std::string::npos);
  }
  g_fResolutionScale = 0.0f;
  EXPECT_EQ(setScreenSize(1280, 720, 0), 0);
}

TEST_F(DisplayTest, FullScreenRectanglesOnA1920x1200Monitor) {
  openScreen();
  EXPECT_EQ(g_nDisplayWidth, 1920);
  EXPECT_EQ(g_nDisplayHeight, 1200);
  expectRect(g_rcFullDest[1], 0, 0, 1920, 1200);
  expectRect(g_rcFullDest[2], 320, 240, 1600, 960);
  EXPECT_EQ(g_nFitWidth, 1920);
  EXPECT_EQ(g_nFitHeight, 1080);
  expectRect(g_rcFullDest[3], 0, 60, 1920, 1140);
  EXPECT_EQ(g_nZoomWidth, 2133);
  EXPECT_EQ(g_nZoomHeight, 1200);
  expectRect(g_rcFullDest[4], -107, 0, 2026, 1200);
  EXPECT_EQ(g_nZoomSpanX, -213);
  EXPECT_EQ(g_nZoomSpanY, 0);
}

TEST_F(DisplayTest, ZoomEdgeScrollStepsByFourThenOneAndStopsAtTheEdge) {
  openScreen();
  g_nFullMode = FULLMODE_ZOOM;
  g_nFullScreen = 1;
  platform::setCursorPos(5, 600);  // at the left edge
  std::vector<int> lefts;
  for (int i = 0; i < 60; ++i) {
    scrollZoomEdges();
    lefts.push_back(g_rcFullDest[4].left);
  }
  // -107 + 4k reaches -3 after 26 steps, then single pixels up to 0, never past it.
  EXPECT_EQ(lefts[0], -103);
  EXPECT_EQ(lefts[25], -3);
  EXPECT_EQ(lefts[26], -2);
  EXPECT_EQ(lefts[28], 0);
  EXPECT_EQ(lefts.back(), 0);
  EXPECT_EQ(g_rcFullDest[4].right - g_rcFullDest[4].left, 2133);
  EXPECT_EQ(g_nFrameDirty, 29);
  // At the right edge it scrolls back down to the span, never beyond.
  platform::setCursorPos(1915, 600);
  for (int i = 0; i < 100; ++i) scrollZoomEdges();
  EXPECT_EQ(g_rcFullDest[4].left, -213);
}

TEST_F(DisplayTest, FrameRatioFromTheRefreshRate) {
  const int cases[][3] = {{60, 50, 3}, {0, 50, 3}, {-1, 50, 3}, {75, 40, 3}, {144, 125, 18}, {50, 20, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    setFrameRatioFromRefresh(c[0]);
    EXPECT_EQ(g_nFramePeriodMs, c[1]);
    EXPECT_EQ(g_nFrameRate, c[2]);
  }
  // A monitor reporting 0 Hz goes through the geometry update without dividing by zero.
  platform::MonitorInfo m;
  m.monitor = m.work = platform::Rect{0, 0, 1024, 768};
  m.refreshRate = 0;
  platform::overrideMonitorForTest(m);
  openScreen(800, 600);
  EXPECT_EQ(g_nFramePeriodMs, 50);
  EXPECT_EQ(g_nFrameRate, 3);
}

TEST_F(DisplayTest, WindowAsWideAsTheMonitorShrinksToTheLargestWindow) {
  openScreen();
  updateFrameMetrics();
  g_nWindowWidth = 1920 - g_nFrameExtraWidth;  // outer width equals the monitor width
  g_nWindowHeight = 1080;
  updateMonitorMetrics();
  EXPECT_EQ(g_nWindowWidth, g_nMaxClientWidth);
  EXPECT_EQ(g_nWindowHeight, g_nMaxClientHeight);
  EXPECT_LE(g_nWindowOuterWidth, 1920);
  EXPECT_LT(g_nWindowOuterHeight, 1200);
  EXPECT_LT(g_nWindowWidth, 1920 - g_nFrameExtraWidth + 1);
  // The largest window keeps 16:9 within a pixel.
  EXPECT_NEAR(g_nMaxClientWidth * 9.0 / 16.0, g_nMaxClientHeight, 1.0);
}

TEST_F(DisplayTest, FullScreenSwitchAndAspectSwitch) {
  openScreen();
  onMenuScreenMode(1);
  EXPECT_EQ(g_nFullScreen, 1);
  EXPECT_EQ(platform::getWindowStyle(g_hWnd) & WS_POPUP, WS_POPUP);
  EXPECT_EQ(platform::getWindowRect(g_hWnd), (platform::Rect{0, 0, 1920, 1200}));
  EXPECT_EQ(g_nScreenModeCount, 1);
  applyFullScreen(1);  // no change: no count either
  EXPECT_EQ(g_nScreenModeCount, 1);
  applyFullScreen(0);
  EXPECT_EQ(g_nFullScreen, 0);
  EXPECT_EQ(platform::getWindowStyle(g_hWnd) & WS_POPUP, 0u);
  EXPECT_EQ(platform::getClientRect(g_hWnd).width(), 1280);

  // Mode 0 switches the display to 800 x 600 and back.
  g_nFullMode = FULLMODE_FULL1;
  applyFullScreen(1);
  EXPECT_EQ(platform::getWindowRect(g_hWnd), (platform::Rect{0, 0, 800, 600}));
  applyFullScreen(0);
  platform::MonitorInfo m;
  ASSERT_TRUE(platform::getMonitorInfo(g_hWnd, m));
  EXPECT_EQ(m.monitor.width(), 1920);

  g_bAspectSwitch = 1;
  applyScreenAspect(1);
  EXPECT_EQ(g_nAspectChangeCount, 1);
  EXPECT_EQ(g_nBaseHeight, 960);
  EXPECT_EQ(g_nWindowHeight, 960);
  applyScreenAspect(0);
  EXPECT_EQ(g_nBaseHeight, 720);
  EXPECT_EQ(g_nWindowHeight, 720);
}

// The input method's status is closed for the full screen of every mode and opened again for the
// window: no text input reaches the game's window in between.
TEST_F(DisplayTest, TheInputMethodIsClosedForTheFullScreen) {
  openActiveScreen();
  ASSERT_TRUE(SDL_IsTextInputActive());
  for (const int mode : {FULLMODE_FULL1, FULLMODE_FULL2, FULLMODE_ORIGINAL, FULLMODE_NORMAL, FULLMODE_ZOOM}) {
    SCOPED_TRACE(mode);
    g_nFullMode = mode;
    applyFullScreen(1);
    drain();
    EXPECT_FALSE(SDL_IsTextInputActive());
    applyFullScreen(0);
    drain();
    EXPECT_TRUE(SDL_IsTextInputActive());
  }
}

// A window whose size changes stays on the work area of its monitor (a panel takes its bottom 40
// rows here): a larger size from the menu, a window-manager resize and the 4:3 aspect each move it
// back where it would run off; a plain move by the user is left alone.
TEST_F(DisplayTest, AResizedWindowStaysOnTheWorkArea) {
  platform::MonitorInfo m;
  m.monitor = platform::Rect{0, 0, 1600, 1000};
  m.work = platform::Rect{0, 0, 1600, 960};
  m.refreshRate = 60;
  m.primary = true;
  platform::overrideMonitorForTest(m);
  openScreen();
  g_nWindowPos = 1;  // keep the position: nothing centres the window again
  auto placeAt = [&](int x, int y) {
    g_nClientLeft = x;
    g_nClientTop = y;
    applyScreenMode(1, 0, 0);
    drain();
  };
  auto onWorkArea = [&] {
    const platform::Rect r = platform::getWindowRect(g_hWnd);
    EXPECT_GE(r.left, 0);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.right, 1600);
    EXPECT_LE(r.bottom, 960);
    EXPECT_EQ(g_nClientLeft, r.left);
    EXPECT_EQ(g_nClientTop, r.top);
  };
  placeAt(700, 500);
  setWindowSizeIndex(5);  // 1280 x 720 from 700, 500
  onWorkArea();
  placeAt(900, 100);
  SDL_SetWindowSize(platform::getSdlWindow(g_hWnd), 1209, 700);  // the desktop's resize
  drain();
  onWorkArea();
  placeAt(100, 300);
  g_bAspectSwitch = 1;
  applyScreenAspect(1);
  drain();
  onWorkArea();
  EXPECT_NEAR(double(g_nWindowWidth) / g_nWindowHeight, 4.0 / 3.0, 0.01);
  applyScreenAspect(0);
  drain();
  // The user may still move it partly off.
  moveWindowAsUser(1500, 900);
  EXPECT_GT(platform::getWindowRect(g_hWnd).right, 1600);
}

// 4:3 and back to 16:9 from the menu: the window keeps its width (made smaller only to fit the
// monitor), stays centred under 画面の中央 or keeps its top-left corner under 座標を保持, and the
// way back ends at the size and place it left, its size ticked in the menu again.
TEST_F(DisplayTest, AnAspectRoundTripEndsAtTheSizeAndPlaceItLeft) {
  struct Case {
    const char* what;
    int monitorW, monitorH;
    int sizeIndex;  // the 16:9 size to start from
    int windowPos;  // 0 centre, 1 keep the position (the window then starts at 100, 40)
    int clientW43, clientH43;  // the 4:3 client area
  } cases[] = {
      {"1280x720 on 1600x1000: 4:3 made smaller", 1600, 1000, 5, 0, 1264, 948},
      {"480x270 on 1600x1000", 1600, 1000, 0, 0, 480, 360},
      {"1280x720 on 1920x1200: room for 1280x960", 1920, 1200, 5, 0, 1280, 960},
      {"960x540 kept at its place", 1600, 1000, 3, 1, 960, 720},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case with a new window, as a new run has.
    startNewRun();
    if (HasFatalFailure()) return;
    g_bAspectSwitch = 1;
    pretendMonitor(c.monitorW, c.monitorH);
    openScreen();
    g_nWindowPos = c.windowPos;
    setWindowSizeIndex(c.sizeIndex);
    if (c.windowPos == 1) {
      g_nClientLeft = 100;
      g_nClientTop = 40;
      applyScreenMode(1, 0, 0);
    }
    drain();
    buildMenuBar(0);
    const platform::Rect start = platform::getWindowRect(g_hWnd);
    const int startW = g_nWindowWidth, startH = g_nWindowHeight;
    const int startTick = g_nCheckedSizeItem;
    ASSERT_EQ(startTick, c.sizeIndex + 2);
    auto placedAsAsked = [&](const platform::Rect& r) {
      if (c.windowPos == 1) {
        EXPECT_EQ(r.left, start.left);
        EXPECT_EQ(r.top, start.top);
      } else {
        EXPECT_EQ(r.left, (c.monitorW - r.width()) >> 1) << "centred across";
        EXPECT_EQ(r.top, (c.monitorH - r.height()) >> 1) << "centred down";
      }
    };

    onMenuCommand(4);
    drain();
    EXPECT_EQ(g_nWindowWidth, c.clientW43);
    EXPECT_EQ(g_nWindowHeight, c.clientH43);
    EXPECT_EQ(platform::getClientRect(g_hWnd).width(), c.clientW43);
    const platform::Rect r43 = platform::getWindowRect(g_hWnd);
    EXPECT_LE(r43.bottom, c.monitorH);
    placedAsAsked(r43);

    onMenuCommand(3);
    drain();
    EXPECT_EQ(g_nWindowWidth, startW);
    EXPECT_EQ(g_nWindowHeight, startH);
    EXPECT_EQ(platform::getWindowRect(g_hWnd), start);
    buildMenuBar(0);
    EXPECT_EQ(g_nCheckedSizeItem, startTick) << "the size is ticked again";
  }
}

// The width kept for the way back is the one the shrinking switch started from, and only while the
// window still has the size that switch gave it: a size the player chose meanwhile is kept.
TEST_F(DisplayTest, AnAspectSwitchStartsFromTheSizeThePlayerChoseLast) {
  pretendMonitor(1600, 1000);
  g_bAspectSwitch = 1;
  openScreen();
  onMenuCommand(4);
  drain();
  ASSERT_EQ(g_nWindowWidth, 1264);
  setWindowSizeIndex(1);  // 640x480 in 4:3
  drain();
  onMenuCommand(3);
  drain();
  EXPECT_EQ(g_nWindowWidth, 640);
  EXPECT_EQ(g_nWindowHeight, 360);
}

// A run that starts in 4:3 (the setting a 4:3 run stored) with a window too tall for the monitor:
// it is made smaller to fit, and switched to 16:9 it comes back at the size the run asked for, a
// size of the menu, not at the width of the smaller window. So does a run that asks for the size
// an earlier run was made smaller to (it stored that width), with the one-to-one size.
TEST_F(DisplayTest, AWindowMadeSmallerToFitGoesBackToASizeOfTheMenuAtTheNextSwitch) {
  struct Case {
    const char* what;
    int resolution, askedWidth;
    int clientW43, clientH43;  // made smaller to fit 1600x1000, or asked for so
    int clientW169, clientH169;
    int tickedEntry;
  } cases[] = {
      {"1280 wide", 1280, 1280, 1264, 948, 1280, 720, 5},
      {"1440 wide", 1440, 1440, 1264, 948, 1440, 810, 7},
      {"1264 wide as an earlier run stored it", 1280, 1264, 1264, 948, 1280, 720, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startNewRun();
    if (HasFatalFailure()) return;
    pretendMonitor(1600, 1000);
    g_bAspectSwitch = 1;
    g_nScreenAspect = 1;
    g_nResolution = c.resolution;
    g_nWindowWidth = c.askedWidth;  // the client size the start asks for
    g_nWindowHeight = c.askedWidth * 3 / 4;
    g_fResolutionScale = float(c.resolution) / 1280.0f;
    openScreen();
    ASSERT_EQ(g_nWindowWidth, c.clientW43);
    ASSERT_EQ(g_nWindowHeight, c.clientH43);
    onMenuCommand(3);
    drain();
    EXPECT_EQ(g_nWindowWidth, c.clientW169);
    EXPECT_EQ(g_nWindowHeight, c.clientH169);
    buildMenuBar(0);
    EXPECT_EQ(g_nCheckedSizeItem, c.tickedEntry + 2) << "no size of the menu is ticked";
  }
}

// Choosing 画面の中央 moves the window to the middle at once, also when it is already the setting and
// the player has moved the window since; 座標を保持 leaves it where it is.
TEST_F(DisplayTest, ChoosingTheCentreMovesTheWindowAtOnce) {
  pretendMonitor(1600, 1000);
  g_nWindowPos = 0;
  openScreen();
  const platform::Rect centred = platform::getWindowRect(g_hWnd);
  for (int before : {1, 0}) {
    SCOPED_TRACE(before);
    g_nWindowPos = before;
    moveWindowAsUser(30, 60);
    const platform::Rect moved = platform::getWindowRect(g_hWnd);
    ASSERT_NE(moved, centred);
    onMenuCommand(31);
    drain();
    EXPECT_EQ(platform::getWindowRect(g_hWnd), moved);
    onMenuCommand(30);
    drain();
    EXPECT_EQ(g_nWindowPos, 0);
    EXPECT_EQ(platform::getWindowRect(g_hWnd), centred);
  }
}

TEST_F(DisplayTest, DesktopFitKeepsTheFirstEntrysAspect) {
  ASSERT_EQ(setScreenSize(1280, 720, 0), 1);
  fitDesktopSize();
  EXPECT_EQ(g_nFitDesktopWidth, 1920);
  EXPECT_EQ(g_nFitDesktopHeight, 1080);
}

}  // namespace
