// Fixed-frame windows centred on their monitor, as the launcher and the settings tool open theirs.
#include "platform/window/frame_placement.h"
#include "platform/window/window.h"

namespace platform {
namespace {

// Outer rectangle for the client size within a caption and fixed frame, centred on the whole
// rectangle of the monitor nearest to the window (the primary one before the window exists).
Rect centredPlacement(WindowHandle window, int clientWidth, int clientHeight, Rect& area) {
  const int width = clientWidth + 2 * getSystemMetric(SM_CXFIXEDFRAME);
  const int height = clientHeight + 2 * getSystemMetric(SM_CYFIXEDFRAME) + getSystemMetric(SM_CYCAPTION);
  MonitorInfo monitor;
  getMonitorInfo(window, monitor);
  area = monitor.monitor;
  return centredOuter(area, width, height);
}

}  // namespace

WindowHandle createCentredWindow(const std::string& className, std::string_view title, uint32_t style,
                                 int clientWidth, int clientHeight) {
  // Made at its final size: a GL surface keeps the size it was made with on some video drivers.
  Rect area;
  const Rect place = centredPlacement(nullptr, clientWidth, clientHeight, area);
  WindowDesc desc;
  desc.className = className;
  desc.title = std::string(title);
  desc.style = style;
  desc.x = place.left;
  desc.y = place.top;
  desc.width = place.width();
  desc.height = place.height();
  desc.openGL = true;
  WindowHandle window = createWindow(desc);
  if (!window) return nullptr;
  const Rect nearest = centredPlacement(window, clientWidth, clientHeight, area);
  setWindowPos(window, ZOrder::NoTopMost, nearest.left, nearest.top, nearest.width(), nearest.height(),
               SWP_FRAMECHANGED);
  keepWindowCentred(window, area);
  return window;
}

}  // namespace platform
