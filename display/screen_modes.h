// Screen geometry and screen modes: the game screen's base and rendered size, the window-size
// table per aspect, the five full-screen modes with their rectangles, the largest window, the
// switches between window and full screen and between 16:9 and 4:3, the Zoom edge scroll, and the
// frame ratio from the monitor's refresh rate.
#pragma once
#include <cstdint>

#include "platform/window/desktop_windows.h"
#include "platform/window/window.h"

using RECT = platform::Rect;

// Full-screen modes (FullMode).
constexpr int FULLMODE_FULL1 = 0;     // display switched to 800 x 600, picture stretched over it
constexpr int FULLMODE_FULL2 = 1;     // stretched over the monitor
constexpr int FULLMODE_ORIGINAL = 2;  // 1:1, centred
constexpr int FULLMODE_NORMAL = 3;    // fitted keeping the aspect, centred
constexpr int FULLMODE_ZOOM = 4;      // covering the monitor keeping the aspect, scrollable

extern int g_nBaseWidth, g_nBaseHeight;
// The size the `screen` command gave: the base height is made 4:3 when the aspect is switched to it.
extern int g_nGameScreenWidth, g_nGameScreenHeight;
extern float g_fResolutionScale;
extern int g_nScreenWidth, g_nScreenHeight;
extern float g_fHalfScreenWidth, g_fHalfScreenHeight;
extern float g_fScreenAspectRatio;
extern int g_nScreenPixels;
extern int g_nDisplayLeft, g_nDisplayTop, g_nDisplayWidth, g_nDisplayHeight;
extern RECT g_rcFullSrc[5], g_rcFullDest[5];
extern int g_nFitWidth, g_nFitHeight;
extern int g_nZoomWidth, g_nZoomHeight;
extern int g_nZoomSpanX, g_nZoomSpanY;
extern int g_nMaxClientWidth, g_nMaxClientHeight;
extern int g_nWindowOuterWidth, g_nWindowOuterHeight;
struct WindowSize {
  int width, height;
};
extern WindowSize g_aWindowSize[10];
// "%4dx%4d" labels, "(等倍)" appended to the entry as wide as Resolution. 32 bytes, so that sizes
// of five digits and more still fit whole.
extern char g_szWindowSize[10][32];
extern int g_nAspectExtraHeight;
extern int g_bAspectSwitch;
extern int g_nFitDesktopWidth, g_nFitDesktopHeight;
extern int g_nScreenModeCount, g_nAspectChangeCount;
extern uint32_t g_nFramePeriodMs, g_nFrameRate;

// A top-level window (another program's, or one of ours but the main window) saved before the
// display mode changes.
struct SavedWindow {
  platform::DesktopWindow window;
  RECT normal;
  int minimized, maximized;
  platform::MonitorInfo monitor;
};
extern SavedWindow g_savedWindows[128];
extern int g_nSavedWindowCount;

// Applies FullScreen and FullMode to the window and display; returns resizeBackBuffer's result.
int applyScreenMode(int resetFlag, int centre, int force);
// The setFullScreen command.
void applyFullScreen(int on);
// The same for the menu and Alt+Enter; also counts the switch for the event wait.
void onMenuScreenMode(int on);
// Recomputes what depends on the monitor and the window frame.
void updateMonitorMetrics();
// WM_DISPLAYCHANGE: the display is now width x height (0 x 0 when the message does not say).
void followDisplayChange(int width, int height);
// Sets the base and rendered screen size and everything derived; 0 (reported) for sizes that
// are not positive, which would divide by zero everywhere later.
int setScreenSize(int width, int height, int forceAspect);
void buildWindowSizeTable(int width, int height, int forceAspect, int* ratioW, int* ratioH);
// The setScreenAspect command and the aspect menu items.
void applyScreenAspect(int aspect);
void fitDesktopSize();
// One step of the Zoom mode's edge scroll.
void scrollZoomEdges();
// The frame ratio from a refresh rate; a rate of 0 or less counts as 60 Hz.
void setFrameRatioFromRefresh(int refreshRate);
// Per top-level window, over every one on the desktop (platform/window/desktop_windows.h).
int saveWindowPlacementProc(const platform::DesktopWindow& window);
int clipWindowPlacementProc(const platform::DesktopWindow& window);
int restoreWindowPlacementProc(const platform::DesktopWindow& window);
