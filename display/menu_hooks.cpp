// Least bodies of the menu-bar calls not built yet (see menu_hooks.h) and the frame metrics; the
// menu itself and the sizing rules are in menu_bar.cpp.
#include "display/menu_hooks.h"

#include "display/display_settings.h"
#include "display/main_window.h"
#include "platform/window/message_pump.h"

int g_nFrameTop = 0;

void updateFrameMetrics() {
  const int frameW = platform::getSystemMetric(g_nWindowChange == 1 ? SM_CXFIXEDFRAME : SM_CXSIZEFRAME);
  const int frameH = platform::getSystemMetric(g_nWindowChange == 1 ? SM_CYFIXEDFRAME : SM_CYSIZEFRAME);
  g_nFrameExtraWidth = 2 * frameW;
  g_nFrameTop = frameH + platform::getSystemMetric(SM_CYCAPTION);
  g_nFrameExtraHeight = platform::getSystemMetric(SM_CYMENU) * g_bMenuInWindow + frameH + g_nFrameTop;
}

void toggleWindowMenu() {}
void onWindowPosChanging(intptr_t) {}

intptr_t menuBarWndProc(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return platform::defWindowProc(window, message, wParam, lParam);
}
