// Screen geometry and screen modes (see screen_modes.h).
#include "display/screen_modes.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>

#include "display/display_settings.h"
#include "display/engine_hooks.h"
#include "display/main_window.h"
#include "display/menu_hooks.h"
#include "display/renderer_hooks.h"
#include "platform/window/cursor.h"

int g_nBaseWidth = 0, g_nBaseHeight = 0;
int g_nGameScreenWidth = 0, g_nGameScreenHeight = 0;
float g_fResolutionScale = 1.0f;
float g_fHalfScreenWidth = 0, g_fHalfScreenHeight = 0;
float g_fScreenAspectRatio = 0;
int g_nScreenPixels = 0;
int g_nDisplayLeft = 0, g_nDisplayTop = 0;
int g_nFitWidth = 0, g_nFitHeight = 0;
int g_nZoomWidth = 0, g_nZoomHeight = 0;
int g_nZoomSpanX = 0, g_nZoomSpanY = 0;
int g_nMaxClientWidth = 0, g_nMaxClientHeight = 0;
int g_nWindowOuterWidth = 0, g_nWindowOuterHeight = 0;
WindowSize g_aWindowSize[10];
char g_szWindowSize[10][32];
int g_nAspectExtraHeight = 0;
int g_bAspectSwitch = 0;
int g_nFitDesktopWidth = 0, g_nFitDesktopHeight = 0;
int g_nScreenModeCount = 0, g_nAspectChangeCount = 0;
SavedWindow g_savedWindows[128];
int g_nSavedWindowCount = 0;

namespace {

constexpr WindowSize kSizes169[10] = {{480, 270},  {640, 360},  {800, 450},  {960, 540},  {1024, 576},
                                      {1280, 720}, {1366, 768}, {1440, 810}, {1600, 900}, {1920, 1080}};
constexpr WindowSize kSizes43[10] = {{400, 300},  {640, 480},  {800, 600},   {960, 720},   {1024, 768},
                                     {1200, 900}, {1280, 960}, {1400, 1050}, {1440, 1080}, {1600, 1200}};
constexpr WindowSize kSizes34[10] = {{300, 400},  {480, 640},  {600, 800},   {720, 960},   {768, 1024},
                                     {900, 1200}, {960, 1280}, {1050, 1400}, {1080, 1440}, {1200, 1600}};
constexpr WindowSize kSizes916[10] = {{270, 480},  {360, 640},  {450, 800},  {540, 960},  {576, 1024},
                                      {720, 1280}, {768, 1366}, {810, 1440}, {900, 1600}, {1080, 1920}};

// Double to int with the out-of-range cases written out (saturating; NaN gives 0).
int toInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT_MAX;
  if (v <= -2147483648.0) return INT_MIN;
  return static_cast<int>(v);
}

// a * b / c in 64 bits, saturated to int; c == 0 gives 0.
int mulDiv(long long a, long long b, long long c) {
  if (c == 0) return 0;
  const long long r = a * b / c;
  return r > INT_MAX ? INT_MAX : (r < INT_MIN ? INT_MIN : static_cast<int>(r));
}

RECT centred(int displayW, int displayH, int w, int h) {
  const int left = (displayW - w) >> 1;  // arithmetic: negative halves go toward minus infinity
  const int top = (displayH - h) >> 1;
  return RECT{left, top, left + w, top + h};
}

void placeMenuBarPopup(int width) {
  if (platform::isWindow(g_hWnd2))
    platform::setWindowPos(g_hWnd2, ZOrder::Keep, g_nDisplayLeft, g_nDisplayTop, width,
                           platform::getSystemMetric(SM_CYMENU), SWP_NOZORDER | SWP_NOSENDCHANGING);
}

void saveOtherWindows() {
  // Applied again inside the mode (an aspect switch), the places kept on entry stand: the windows
  // are in their clipped places by now.
  if (g_nSavedWindowCount > 0) return;
  for (const platform::DesktopWindow& w : platform::listDesktopWindows())
    if (!saveWindowPlacementProc(w)) break;
}

// The 800 x 600 mode tested and kept for the window's exclusive full screen; false when the display
// has none or refuses it.
bool askFor800x600() {
  if (!platform::changeDisplayMode(g_hWnd, 800, 600, true)) {
    // Few desktops here offer an 800x600 mode to switch to: the failed test is a note for the log,
    // unseen by the player as it is on Windows, not a line on the console at every try.
    logError("ChangeDisplaySettings TEST");
    return false;
  }
  if (!platform::changeDisplayMode(g_hWnd, 800, 600, false)) {
    reportError("ChangeDisplaySettings FULLSCREEN", 0);
    return false;
  }
  return true;
}

void clipOtherWindows() {
  for (const platform::DesktopWindow& w : platform::listDesktopWindows()) clipWindowPlacementProc(w);
}

void restoreOtherWindows() {
  if (g_nSavedWindowCount == 0) return;  // nothing to give back: the other programs' windows are not asked
  for (const platform::DesktopWindow& w : platform::listDesktopWindows()) restoreWindowPlacementProc(w);
}

// The client width a window asked for before it was made smaller to fit its monitor, kept while it
// still has the size that gave it: an aspect switch starts from the width asked for, so a round
// trip, or a run that started too large for the monitor, ends at a size it asked for.
struct FitShrink {
  int width = 0, height = 0;  // the size the window was made
  int askedWidth = 0;         // 0: nothing kept
};
FitShrink s_fitShrink;

bool keepsFitShrink() {
  return s_fitShrink.askedWidth > 0 && g_nWindowWidth == s_fitShrink.width && g_nWindowHeight == s_fitShrink.height;
}

// A window of the largest size that fits, which no size of the menu is: made to fit (by this run,
// or by an earlier one that stored it), not chosen.
bool madeToFit() {
  if (g_nWindowWidth != g_nMaxClientWidth || g_nWindowHeight != g_nMaxClientHeight) return false;
  for (const WindowSize& size : g_aWindowSize)
    if (size.width == g_nWindowWidth && size.height == g_nWindowHeight) return false;
  return true;
}

SavedWindow* findSaved(const platform::DesktopWindow& w) {
  for (int i = 0; i < g_nSavedWindowCount; ++i)
    if (g_savedWindows[i].window == w) return &g_savedWindows[i];
  return nullptr;
}

}  // namespace

void setFrameRatioFromRefresh(int refreshRate) {
  // Virtual displays often report 0 Hz; pace them as a common 60 Hz monitor.
  const int r = refreshRate > 0 ? refreshRate : 60;
  const int g = std::gcd(1000, r);
  g_nFramePeriodMs = static_cast<uint32_t>(1000 / g);
  g_nFrameRate = static_cast<uint32_t>(r / g);
}

void updateMonitorMetrics() {
  platform::MonitorInfo info;
  if (!platform::getMonitorInfo(g_hWnd, info)) reportError("GetMonitorInfo", 0);
  g_nDisplayLeft = info.monitor.left;
  g_nDisplayTop = info.monitor.top;
  g_nDisplayWidth = info.monitor.width();
  g_nDisplayHeight = info.monitor.height();

  const int W = g_nScreenWidth, H = g_nScreenHeight, DW = g_nDisplayWidth, DH = g_nDisplayHeight;
  if (W > 0 && H > 0) {
    g_rcFullSrc[1] = RECT{0, 0, W, H};
    g_rcFullDest[1] = RECT{0, 0, DW, DH};
    g_rcFullSrc[2] = RECT{0, 0, W, H};
    g_rcFullDest[2] = centred(DW, DH, W, H);

    const double sx = static_cast<double>(DW) / W, sy = static_cast<double>(DH) / H;
    if (sy < sx) {
      g_nFitHeight = DH;
      g_nFitWidth = mulDiv(W, DH, H);
    } else {
      g_nFitWidth = DW;
      g_nFitHeight = mulDiv(H, DW, W);
    }
    g_rcFullSrc[3] = RECT{0, 0, W, H};
    g_rcFullDest[3] = centred(DW, DH, g_nFitWidth, g_nFitHeight);

    if (sx > sy) {
      g_nZoomWidth = DW;
      g_nZoomHeight = toInt(sx * H + 0.5);
    } else {
      g_nZoomWidth = toInt(sy * W + 0.5);
      g_nZoomHeight = DH;
    }
    g_rcFullSrc[4] = RECT{0, 0, W, H};
    g_rcFullDest[4] = centred(DW, DH, g_nZoomWidth, g_nZoomHeight);
    g_nZoomSpanX = DW - g_nZoomWidth;
    g_nZoomSpanY = DH - g_nZoomHeight;

    const int extraW = g_nFrameExtraWidth, extraH = g_nFrameExtraHeight;
    int maxW = g_nFitWidth - (extraW & 1) - extraW;
    int maxH = g_nFitHeight - (extraH & 1) - extraH;
    if (static_cast<float>(maxH) / H > static_cast<float>(maxW) / W) {
      const int widened = static_cast<int>((static_cast<long long>(maxH) * W + H / 2) / H);
      if (widened + extraW <= DW)
        maxW = widened;
      else
        maxH = static_cast<int>((static_cast<long long>(maxW) * H + W / 2) / W);
    } else {
      const int heightened = static_cast<int>((static_cast<long long>(maxW) * H + W / 2) / W);
      if (heightened + extraH <= DH)
        maxH = heightened;
      else
        maxW = static_cast<int>((static_cast<long long>(maxH) * W + H / 2) / H);
    }
    g_nMaxClientWidth = maxW;
    g_nMaxClientHeight = maxH;
  }

  g_nWindowOuterWidth = g_nWindowWidth + g_nFrameExtraWidth;
  g_nWindowOuterHeight = g_nWindowHeight + g_nFrameExtraHeight;
  if (!g_nFullScreen && (DW <= g_nWindowOuterWidth || DH <= g_nWindowOuterHeight) && g_nMaxClientWidth > 0 &&
      g_nMaxClientHeight > 0) {
    const int asked = keepsFitShrink() ? s_fitShrink.askedWidth : g_nWindowWidth;
    setClientSize(g_nMaxClientWidth, g_nMaxClientHeight);
    s_fitShrink = FitShrink{g_nWindowWidth, g_nWindowHeight, asked};
    g_nWindowOuterWidth = g_nWindowWidth + g_nFrameExtraWidth;
    g_nWindowOuterHeight = g_nWindowHeight + g_nFrameExtraHeight;
  }
  if (g_nLimitFPS == 0) setFrameRatioFromRefresh(info.refreshRate);
}

void followDisplayChange(int width, int height) {
  updateMonitorMetrics();
  // The display left the 800 x 600 mode under the game (the desktop took its mode back, and no window
  // manager was there to minimise the game meanwhile): the game leaves it as Alt+Enter does, for a
  // window on the display as it is, instead of standing in its corner as an 800 x 600 popup.
  if (g_nFullScreen && g_nFullMode == FULLMODE_FULL1 && width > 0 && height > 0 && (width != 800 || height != 600))
    onMenuScreenMode(0);
}

void buildWindowSizeTable(int width, int height, int forceAspect, int* ratioW, int* ratioH) {
  const int g = (width > 0 && height > 0) ? std::gcd(width, height) : 1;
  const int rw = width / g, rh = height / g;
  if (ratioW) *ratioW = rw;
  if (ratioH) *ratioH = rh;
  const WindowSize* table = nullptr;
  if (rw == 16 && rh == 9) {
    g_nAspectExtraHeight = toInt((width * 3 / 4 - height) * static_cast<double>(g_fResolutionScale) + 0.5);
    table = g_nScreenAspect ? kSizes43 : kSizes169;
  } else if (rw == 4 && rh == 3) {
    if (forceAspect) g_nScreenAspect = 1;
    table = kSizes43;
  } else if (rw == 3 && rh == 4) {
    if (forceAspect) g_nScreenAspect = 1;
    table = kSizes34;
  } else if (rw == 9 && rh == 16) {
    table = kSizes916;
  } else if (forceAspect) {
    g_nScreenAspect = 1;
  }
  for (int i = 0; i < 10; ++i) {
    g_aWindowSize[i] = table ? table[i] : WindowSize{width, height};
    std::snprintf(g_szWindowSize[i], sizeof g_szWindowSize[i], "%4dx%4d", g_aWindowSize[i].width,
                  g_aWindowSize[i].height);
  }
}

int setScreenSize(int width, int height, int forceAspect) {
  const double scale = g_fResolutionScale;
  if (width <= 0 || height <= 0 || !(scale > 0) || toInt(width * scale + 0.5) <= 0 ||
      toInt(height * scale + 0.5) <= 0) {
    char text[96];
    std::snprintf(text, sizeof text, "screen のサイズが不正です (%d, %d)", width, height);
    reportError(text, 1);
    return 0;
  }
  buildWindowSizeTable(width, height, forceAspect, nullptr, nullptr);
  static const char kActualSize[] = "(等倍)";
  for (int i = 0; i < 10; ++i) {
    if (g_aWindowSize[i].width != g_nResolution) continue;
    char* label = g_szWindowSize[i];
    const size_t len = std::strlen(label);
    if (len + sizeof kActualSize <= sizeof g_szWindowSize[i]) std::memcpy(label + len, kActualSize, sizeof kActualSize);
  }
  if (g_bAspectSwitch && g_nScreenAspect) height = width * 3 / 4;
  g_nBaseWidth = width;
  g_nBaseHeight = height;
  g_nScreenWidth = toInt(width * scale + 0.5);
  g_nScreenHeight = toInt(height * scale + 0.5);
  if (g_nScreenHeight <= 0) g_nScreenHeight = 1;  // a 4:3 height of a width below 2
  g_fHalfScreenWidth = static_cast<float>(g_nScreenWidth / 2);
  g_fHalfScreenHeight = static_cast<float>(g_nScreenHeight / 2);
  g_fScreenAspectRatio = static_cast<float>(g_nScreenWidth) / static_cast<float>(g_nScreenHeight);
  updateScreenQuads();
  if (g_nWindowWidth == 0 || g_nWindowHeight == 0)
    setClientSize(g_nScreenWidth, g_nScreenHeight);
  else
    setClientSize(g_nWindowWidth, g_nWindowHeight);
  updateFrameMetrics();
  updateMonitorMetrics();
  g_nScreenPixels = mulDiv(g_nScreenWidth, g_nScreenHeight, 1);
  return 1;
}

int applyScreenMode(int resetFlag, int centre, int force) {
  using namespace platform;
  MonitorInfo info;
  if (!getMonitorInfo(g_hWnd, info)) reportError("GetMonitorInfo", 0);
  int result;
  if (g_nFullScreen) {
    setInputMethodStatus(g_hWnd, false);
    const bool full1 = g_nFullMode == FULLMODE_FULL1;
    FullScreen how = FullScreen::Desktop;
    if (full1) {
      saveOtherWindows();
      how = askFor800x600() ? FullScreen::Exclusive : FullScreen::Off;
    } else {
      restoreDisplayMode(g_hWnd);
      restoreOtherWindows();
      g_nSavedWindowCount = 0;
      updateMonitorMetrics();
      placeMenuBarPopup(g_nDisplayWidth);
    }
    setWindowMenuHeight(g_hWnd, 0);
    setWindowStyle(g_hWnd, WS_POPUP);
    const ZOrder z = g_nWindowMost ? ZOrder::TopMost : ZOrder::Top;
    constexpr uint32_t kPlaced = SWP_FRAMECHANGED | SWP_SHOWWINDOW | SWP_NOSENDCHANGING;
    if (full1) {
      // The display changes at the exclusive full screen of a shown window: the window is shown
      // first in the corner it keeps, and the other windows and ours are placed once the display
      // has switched. Without the 800 x 600 display the window stays the popup in the monitor's
      // corner: a full-screen request would let the desktop stretch it over the monitor, away from
      // what the engine maps.
      setWindowPos(g_hWnd, z, info.monitor.left, info.monitor.top, 800, 600, kPlaced);
      setWindowFullScreen(g_hWnd, how);
      if (!getMonitorInfo(g_hWnd, info)) reportError("GetMonitorInfo", 0);
      g_nDisplayLeft = info.monitor.left;
      g_nDisplayTop = info.monitor.top;
      placeMenuBarPopup(800);
      clipOtherWindows();
    }
    const int w = full1 ? 800 : g_nDisplayWidth;
    const int h = full1 ? 600 : g_nDisplayHeight;
    setWindowPos(g_hWnd, z, info.monitor.left, info.monitor.top, w, h, kPlaced);
    if (!full1) setWindowFullScreen(g_hWnd, how);
    result = resizeBackBuffer(resetFlag);
    if (result) {
      clearRenderTarget();
      if (g_nFullMode == FULLMODE_ORIGINAL || g_nFullMode == FULLMODE_NORMAL) createWallPaperBrush();
    }
    return result;
  }

  setInputMethodStatus(g_hWnd, true);
  setWindowFullScreen(g_hWnd, FullScreen::Off);
  hideMenuPopupUnlessAllowed();  // a popup shown over the full screen, with the bar fixed in the window
  if (g_nFullMode == FULLMODE_FULL1) {
    g_nFullScreen = 1;
    restoreDisplayMode(g_hWnd);
    restoreOtherWindows();
    g_nFullScreen = 0;
    g_nSavedWindowCount = 0;
    // The window goes on the display as it is again, not on the 800 x 600 one read above.
    if (!getMonitorInfo(g_hWnd, info)) reportError("GetMonitorInfo", 0);
  }
  if (g_bMenuInWindow) {
    buildMenuBar(0);
    setWindowMenuHeight(g_hWnd, getSystemMetric(SM_CYMENU));
  } else {
    setWindowMenuHeight(g_hWnd, 0);
  }
  const int monitorW = info.monitor.width(), monitorH = info.monitor.height();
  int x, y;
  if (centre && g_nWindowPos == 0) {
    x = info.monitor.left + ((monitorW - g_nWindowOuterWidth) >> 1);
    y = info.monitor.top + ((monitorH - g_nWindowOuterHeight) >> 1);
  } else if (isZoomed(g_hWnd)) {
    x = info.monitor.left + ((monitorW - g_nWindowOuterWidth) >> 1);
    y = getSystemMetric(SM_CYCAPTION) - g_nFrameTop;
  } else {
    x = g_nClientLeft;
    y = g_nClientTop;
  }
  const ZOrder z = g_nWindowMost ? ZOrder::TopMost : ZOrder::NoTopMost;
  if ((centre == 0 || g_nWindowPos == 1) && isZoomed(g_hWnd) && force == 0) {
    setWindowPos(g_hWnd, z, x, y, g_nWindowOuterWidth, g_nWindowOuterHeight, SWP_SHOWWINDOW);
  } else {
    setWindowPos(g_hWnd, ZOrder::Keep, x, y, g_nWindowOuterWidth, g_nWindowOuterHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    // Centred as the desktop centres what it shows of the window, whatever frame it draws.
    if (centre && g_nWindowPos == 0) keepWindowCentred(g_hWnd, info.monitor);
    setWindowStyle(g_hWnd, g_nWindowChange == 1 ? (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX) : WS_OVERLAPPEDWINDOW);
    setWindowPos(g_hWnd, z, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
  }
  return resizeBackBuffer(resetFlag);
}

static void switchFullScreen(int on) {
  if ((on != 0) == (g_nFullScreen != 0)) return;
  g_nFullScreen = on ? 1 : 0;
  applyScreenMode(g_nFullMode == 1 ? 1 : 0, 1, 0);
  if (!g_nFullScreen || g_nFullMode == FULLMODE_FULL1)
    for (platform::WindowHandle w : platform::listTopLevelWindows()) platform::invalidateWindow(w, true);
}

void applyFullScreen(int on) { switchFullScreen(on); }

void onMenuScreenMode(int on) {
  switchFullScreen(on);
  ++g_nScreenModeCount;
}

void applyScreenAspect(int aspect) {
  if (aspect == g_nScreenAspect) return;
  ++g_nAspectChangeCount;
  g_nScreenAspect = aspect;
  const int B = g_nBaseWidth;
  const int baseHeight = aspect == 1 ? mulDiv(B, 3, 4) : mulDiv(B, 9, 16);
  const bool maximised = platform::isZoomed(g_hWnd);
  if (maximised) {
    g_nWindowWidth = aspect == 1 ? mulDiv(g_nWindowHeight, 4, 3) : mulDiv(g_nWindowHeight, 16, 9);
  } else {
    // The client width stays, but for a window made smaller to fit: it takes the width it asked
    // for, or (made so by an earlier run) the one-to-one width, and so a size of the menu.
    if (keepsFitShrink()) g_nWindowWidth = s_fitShrink.askedWidth;
    else if (madeToFit() && g_nResolution > 0) g_nWindowWidth = g_nResolution;
    g_nWindowHeight = aspect == 1 ? mulDiv(g_nWindowWidth, 3, 4) : mulDiv(g_nWindowWidth, 9, 16);
  }
  s_fitShrink = FitShrink{};  // the new size is made smaller again when it does not fit
  setScreenSize(B, baseHeight, 0);
  // A window kept in the middle of the screen (画面の中央) stays there at its new size; otherwise
  // its top-left corner stays.
  applyScreenMode(g_nInterpolation == 0 ? 1 : 0, maximised ? 0 : 1, 0);
  if (!g_nFullScreen && g_bMenuInWindow) buildMenuBar(0);
  // Every sprite, not only the children: a matrix made for 16:9 would stretch a 4:3 screen.
  markAllSpritesDirty();
}

void fitDesktopSize() {
  const int w0 = g_aWindowSize[0].width, h0 = g_aWindowSize[0].height;
  if (w0 <= 0 || h0 <= 0) return;
  const platform::Point screen = platform::getPrimaryScreenSize();
  int SW = screen.x, SH = screen.y;
  if (static_cast<double>(SH) / h0 > static_cast<double>(SW) / w0) SH = mulDiv(SW, h0, w0);
  g_nFitDesktopHeight = SH;
  g_nFitDesktopWidth = mulDiv(w0, SH, h0);
}

void scrollZoomEdges() {
  if (!g_nFullScreen || g_nFullMode != FULLMODE_ZOOM) return;
  const platform::Point p = platform::getCursorPos();
  RECT& r = g_rcFullDest[FULLMODE_ZOOM];
  int moves = 0;
  auto shift = [&](int dx, int dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    ++moves;
  };
  if (g_nZoomSpanX != 0) {
    if (p.x < g_nDisplayLeft + 40 && r.left < 0)
      shift(r.left >= -3 ? 1 : 4, 0);
    else if (p.x > g_nDisplayLeft + g_nDisplayWidth - 40 && g_nZoomSpanX < r.left)
      shift(g_nZoomSpanX >= r.left - 3 ? -1 : -4, 0);
  }
  if (g_nZoomSpanY != 0) {
    if (p.y < g_nDisplayTop + 60 && r.top < 0)
      shift(0, r.top >= -3 ? 1 : 4);
    else if (p.y > g_nDisplayTop + g_nDisplayHeight - 40 && g_nZoomSpanY < r.top)
      shift(0, g_nZoomSpanY >= r.top - 3 ? -1 : -4);
  }
  if (moves) {
    g_nFrameDirty += moves;
    // The scaling again, with the part of a back buffer held to the texture limit that the moved
    // picture takes.
    if (g_nInterpolation != 0) setClientSize(0, 0);
  }
}

// The window placements kept across the 800 x 600 display mode: other programs' windows where the
// desktop lets us reach them, and our own but the main window.
int saveWindowPlacementProc(const platform::DesktopWindow& w) {
  using namespace platform;
  if (w.own && w.own == g_hWnd) return 1;
  DesktopWindowState state;
  if (!readDesktopWindow(w, state) || !state.visible || state.owned || state.title.empty() ||
      state.className == "Progman" || state.shell)
    return 1;
  if (g_nSavedWindowCount >= 128) return 0;
  SavedWindow& s = g_savedWindows[g_nSavedWindowCount++];
  s.window = w;
  s.normal = state.rect;
  s.minimized = state.minimized;
  s.maximized = state.maximized;
  getMonitorInfoNear(state.rect, s.monitor);
  return g_nSavedWindowCount < 128;
}

int clipWindowPlacementProc(const platform::DesktopWindow& w) {
  using namespace platform;
  SavedWindow* s = findSaved(w);
  if (!s || s->minimized) return 1;
  MonitorInfo now;
  if (!getMonitorInfoOf(s->monitor.display, now)) return 1;
  const RECT m = now.monitor, old = s->monitor.monitor;
  RECT r = s->normal;
  if (r.width() > m.width() || r.height() > m.height()) {
    r = m;
  } else {
    const int dx = (m.right - (old.right - r.right)) - r.right;
    const int dy = (m.bottom - (old.bottom - r.bottom)) - r.bottom;
    r = RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
  }
  placeDesktopWindow(w, r, s->maximized);
  return 1;
}

int restoreWindowPlacementProc(const platform::DesktopWindow& w) {
  SavedWindow* s = findSaved(w);
  if (s) platform::placeDesktopWindow(w, s->normal, s->maximized);
  return 1;
}
