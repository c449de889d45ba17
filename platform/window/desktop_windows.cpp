// Every top-level window on the desktop: this program's through the window layer, other programs'
// through the window system where it lets us reach them (x11_windows.cpp).
#include "platform/window/desktop_windows.h"

#include "platform/window/x11_windows.h"

namespace platform {

std::vector<DesktopWindow> listDesktopWindows() {
  std::vector<DesktopWindow> out;
  for (WindowHandle w : listTopLevelWindows()) out.push_back(DesktopWindow{w, 0});
  for (unsigned long id : listOtherProgramWindows()) out.push_back(DesktopWindow{nullptr, id});
  return out;
}

bool readDesktopWindow(const DesktopWindow& window, DesktopWindowState& out) {
  if (!window.own) return readOtherProgramWindow(window.other, out);
  WindowHandle w = window.own;
  if (!isWindow(w)) return false;
  out.visible = isWindowVisible(w);
  out.owned = getOwner(w) != nullptr;
  out.shell = false;
  out.minimized = isIconic(w);
  out.maximized = isZoomed(w);
  out.title = getWindowTitle(w);
  out.className = getClassName(w);
  out.rect = getWindowRect(w);
  return true;
}

void placeDesktopWindow(const DesktopWindow& window, const Rect& rect, bool maximized) {
  if (!window.own) {
    placeOtherProgramWindow(window.other, rect, maximized);
    return;
  }
  setWindowPos(window.own, ZOrder::Keep, rect.left, rect.top, rect.width(), rect.height(),
               SWP_NOZORDER | SWP_NOACTIVATE);
  if (maximized) showWindow(window.own, SW_MAXIMIZE);
}

}  // namespace platform
