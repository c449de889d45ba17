// A window just shown: a click that the same moment gives it the focus (a box clicked as soon as it
// shows, as an inactive window clicked under a manager that focuses on a click) reaches it, as on
// Windows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/window/message_pump.h"
#include "platform/window/window.h"
#include "platform/window/window_sdl.h"
#include "platform/window/x11_gone_windows.h"
#include "support/reporting_child.h"
#include "support/x_client.h"

namespace {

using platform::WindowHandle;

int g_downs = 0, g_ups = 0;

intptr_t countingProc(WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
  if (m == WM_LBUTTONDOWN) ++g_downs;
  if (m == WM_LBUTTONUP) ++g_ups;
  return platform::defWindowProc(w, m, wp, lp);
}

// With no window manager SDL gives a window the focus as it is shown: the click is made before the
// program reads anything, so the focus and the press are read in one go, as a busy program reads them.
[[noreturn]] void clickAWindowAsItTakesTheFocus() {
  if (!startChildDisplay()) endReport(90);
  platform::registerWindowClass("ShownWindow", &countingProc);
  platform::WindowDesc desc;
  desc.className = "ShownWindow";
  desc.style = WS_CAPTION | WS_VISIBLE;
  desc.x = desc.y = 40;
  desc.width = 200;
  desc.height = 120;
  WindowHandle window = platform::createWindow(desc);
  if (!window) endReport(91);
  platform::Rect r;
  if (!XTestClient(childDisplayName()).place(platform::xWindowOf(platform::getSdlWindow(window)), r)) endReport(92);
  const std::string click = "DISPLAY=" + childDisplayName() + " xdotool mousemove " +
                            std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2) +
                            " click 1";
  if (std::system(click.c_str()) != 0) endReport(93);
  platform::Message m;
  // Up to 10 s for the server to pass the click on, on a busy machine.
  for (int pass = 0; pass < 100 && g_ups == 0; ++pass) {
    platform::waitForInput(100);
    while (platform::peekMessage(m, true))
      if (m.hwnd) platform::dispatchMessage(m);
  }
  sayToParent("downs " + std::to_string(g_downs) + ", ups " + std::to_string(g_ups));
  platform::shutdownVideo();
  endReport(0);
}

TEST(ShownWindow, AClickReadWithTheFocusItGaveReachesTheWindow) {
  const std::string report = expectChildEnded(runReportingChild(&clickAWindowAsItTakesTheFocus), 0);
  EXPECT_EQ(report, "downs 1, ups 1\n");
}

}  // namespace
