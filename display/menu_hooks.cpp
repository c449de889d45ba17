// The frame metrics, showing and hiding the menu bar, and the window-placement messages (limits of
// a resize, the position and size while the user moves the window); the menu itself and the
// sizing rule are in menu_bar.cpp.
#include "display/menu_hooks.h"

#include <algorithm>
#include <vector>

#include "core/convert.h"
#include "display/display_settings.h"
#include "display/main_window.h"
#include "display/menu_bar.h"
#include "display/renderer_hooks.h"
#include "display/screen_modes.h"
#include "platform/ui/menu_strip.h"
#include "platform/window/message_pump.h"

namespace {

// An item of the window menu by position (8 "メニューバー表示", 9 "メニューバー固定"); null before the
// window exists.
platform::MenuItem* systemMenuItem(size_t position) {
  if (!g_hWnd) return nullptr;
  std::vector<platform::MenuItem>& items = platform::getSystemMenu(g_hWnd).items;
  return position < items.size() ? &items[position] : nullptr;
}

double aspectRatio() { return g_fScreenAspectRatio > 0 ? g_fScreenAspectRatio : 16.0 / 9.0; }

}  // namespace

int g_nFrameTop = 0;

void updateFrameMetrics() {
  const int frameW = platform::getSystemMetric(g_nWindowChange == 1 ? SM_CXFIXEDFRAME : SM_CXSIZEFRAME);
  const int frameH = platform::getSystemMetric(g_nWindowChange == 1 ? SM_CYFIXEDFRAME : SM_CYSIZEFRAME);
  g_nFrameExtraWidth = 2 * frameW;
  g_nFrameTop = frameH + platform::getSystemMetric(SM_CYCAPTION);
  g_nFrameExtraHeight = platform::getSystemMetric(SM_CYMENU) * g_bMenuInWindow + frameH + g_nFrameTop;
}

void toggleWindowMenu() {
  g_nWindowMenu = !g_nWindowMenu;
  const int menuHeight = platform::getSystemMetric(SM_CYMENU);
  platform::MenuItem* show = systemMenuItem(8);
  platform::MenuItem* lock = systemMenuItem(9);
  if (show) show->checked = g_nWindowMenu != 0;
  if (lock) lock->enabled = g_nWindowMenu != 0;
  hideMenuPopupUnlessAllowed();
  if (!g_nWindowMenu) {
    if (!g_bMenuInWindow) return;
    g_bMenuInWindow = 0;
    g_nClientTop += menuHeight;  // the outer top moves down: the picture stays where it is
  } else {
    if (!g_nMenuLock1) return;
    g_bMenuInWindow = 1;
    g_nClientTop -= menuHeight;
  }
  updateFrameMetrics();
  updateMonitorMetrics();
  if (!g_nFullScreen) applyScreenMode(1, 0, 0);
}

namespace {

// The size about to be made keeps the screen's aspect (and a maximised window its place).
void keepAspect(platform::WindowPos& pos) {
  int cw = pos.cx - g_nFrameExtraWidth, ch = pos.cy - g_nFrameExtraHeight;
  // An empty client area has no aspect to keep (its ratio would divide by zero).
  if (cw <= 0 || ch <= 0 || (cw == g_nWindowWidth && ch == g_nWindowHeight)) return;
  const double r = aspectRatio();
  const double q = static_cast<double>(cw) / ch;
  if (q > r) {
    cw = toIntRounded(ch * r);
    pos.cx = g_nFrameExtraWidth + cw;
  } else if (q < r) {
    ch = toIntRounded(cw / r);
    pos.cy = g_nFrameExtraHeight + ch;
  }
  if (g_hWnd && platform::isZoomed(g_hWnd)) {
    if (g_nSizeState == 0) updateMonitorMetrics();
    const int frameW = platform::getSystemMetric(g_nWindowChange == 1 ? SM_CXFIXEDFRAME : SM_CXSIZEFRAME);
    if (q > r) pos.x = g_nClientLeft = g_nDisplayLeft + (g_nDisplayWidth - cw) / 2;
    else if (q < r) pos.x = g_nClientLeft = g_nDisplayLeft - frameW;
  }
  setClientSize(cw, ch);
}

// A window that changes its size, by the program or by the desktop, stays on the work area of its
// monitor: moved back onto it where it would run off (its top-left corner first when it is larger).
void keepOnWorkArea(platform::WindowPos& pos) {
  platform::MonitorInfo info;
  if (!platform::getMonitorInfo(g_hWnd, info)) return;
  const platform::Rect& area = info.work;
  if (pos.x + pos.cx > area.right) pos.x = area.right - pos.cx;
  if (pos.y + pos.cy > area.bottom) pos.y = area.bottom - pos.cy;
  pos.x = std::max(pos.x, area.left);
  pos.y = std::max(pos.y, area.top);
}

}  // namespace

void onWindowPosChanging(intptr_t lParam) {
  if (!lParam || g_nFullScreen) return;
  platform::WindowPos& pos = *reinterpret_cast<platform::WindowPos*>(lParam);
  const bool minimised = g_hWnd && platform::isIconic(g_hWnd);
  const bool maximised = g_hWnd && platform::isZoomed(g_hWnd);
  const bool moves = !(pos.flags & SWP_NOMOVE), sizes = !(pos.flags & SWP_NOSIZE);
  if (sizes) {
    keepAspect(pos);
    updateFixedSizeMenuItem();  // the desktop's frame may have sized it: the menu tells the size now
  }
  if (moves && sizes && !minimised && !maximised) keepOnWorkArea(pos);
  if (moves && !minimised) {
    g_nClientLeft = pos.x;
    g_nClientTop = pos.y;
  }
}

void onGetMinMaxInfo(intptr_t lParam) {
  if (!lParam || g_nFullScreen) return;
  platform::MinMaxInfo& info = *reinterpret_cast<platform::MinMaxInfo*>(lParam);
  const WindowSize smallest = g_aWindowSize[0];
  if (smallest.width > 0 && smallest.height > 0)
    info.minTrackSize = platform::Point{smallest.width + g_nFrameExtraWidth, smallest.height + g_nFrameExtraHeight};
  if (g_nMaxClientWidth > 0 && g_nMaxClientHeight > 0)
    info.maxTrackSize =
        platform::Point{g_nMaxClientWidth + g_nFrameExtraWidth, g_nMaxClientHeight + g_nFrameExtraHeight};
}

intptr_t menuBarWndProc(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case WM_ACTIVATE:
      if (platform::lowWord(wParam) == WA_INACTIVE && g_nMenuBarShown != 0) {
        g_nMenuBarShown = 0;
        platform::showWindow(window, SW_HIDE);
      }
      return 0;
    case WM_SETCURSOR: {
      const int hit = platform::lowWord(static_cast<uintptr_t>(lParam));
      if ((hit == HTCAPTION || hit == HTMENU) && g_hCursor) {
        platform::setCursor(g_hCursor);
        return 0;
      }
      break;
    }
    case WM_NCACTIVATE:
    case WM_COMMAND:
      // Menu commands are the main window's.
      if (g_hWnd) platform::sendMessage(g_hWnd, message, wParam, lParam);
      break;
    default:
      break;
  }
  return platform::defWindowProc(window, message, wParam, lParam);
}
