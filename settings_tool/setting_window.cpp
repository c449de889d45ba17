// The tool's main window and its procedure.
#include "settings_tool/setting_window.h"

#include "core/error_report.h"
#include "platform/ui/dialog_kit.h"
#include "platform/ui/message_box.h"
#include "platform/window/message_pump.h"
#include "settings_tool/message_preview.h"
#include "settings_tool/setting_state.h"
#include "settings_tool/settings_pages.h"

namespace setting {
namespace {


void refuseWhileGameRuns() {
  platform::MessageBoxRequest box;
  box.title = "Error";
  box.text = "ゲームの起動中は実行出来ません";
  box.icon = platform::BoxIcon::Error;
  platform::showMessageBox(box);
}

// The wheel turns pages: away from the user the previous one, towards the user the next one.
void turnPageByWheel(int delta) {
  g_nWheelSum += delta;
  int page = g_nCurrentPage;
  if (g_nWheelSum >= g_nWheelStep) page = page == 0 ? kPageCount - 1 : page - 1;
  else if (g_nWheelSum <= -g_nWheelStep) page = page == kPageCount - 1 ? 0 : page + 1;
  else return;
  g_nWheelSum = 0;
  setTabSelection(g_hTab, page);
  NotifyHeader header{g_hTab, uintptr_t(g_hTab->id), TCN_SELCHANGE};
  platform::sendMessage(g_hWnd, WM_NOTIFY, header.idFrom, reinterpret_cast<intptr_t>(&header));
}

}  // namespace

platform::WindowHandle createSettingWindow(const std::vector<std::string>& args) {
  if (args.size() == 1) g_szRestartPath = args[0];
  if (!platform::initVideo()) return nullptr;  // no display: the window layer said so
  if (g_szRestartPath.empty()) {
    if (platform::bringClassToFront(kSettingClass)) return nullptr;
    if (!g_szGameClass.empty() && platform::bringClassToFront(g_szGameClass)) {
      refuseWhileGameRuns();
      return nullptr;
    }
  }
  loadThemeLibrary(g_themeLoader);
  const char* failed = nullptr;
  platform::WindowHandle window =
      openToolWindow(kSettingClass, &settingWindowProc, kSettingStyle, kClientWidth, kClientHeight, &failed);
  if (!window) {
    if (failed) showErrorBox(failed);
    return nullptr;
  }
  g_hWnd = window;
  return window;
}

void initWheelDelta(unsigned linesPerNotch) {
  g_nWheelStep = linesPerNotch != 0 ? int(120u / linesPerNotch) : 0;
  if (g_nWheelStep == 0) showErrorBox("WHEEL DELTA の初期化に失敗しました");
}

intptr_t settingWindowProc(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case WM_DESTROY:
      // The controls go with the window.
      closeKitDialog(window);
      if (g_hWnd == window) g_hWnd = nullptr;
      platform::postQuitMessage(0);
      return 0;
    case WM_PAINT:
      if (g_nCurrentPage == kMessagePage) paintPreview();
      break;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NotifyHeader*>(lParam);
      if (header && header->hwndFrom == g_hTab && header->code == TCN_SELCHANGE) {
        g_nCurrentPage = getTabSelection(g_hTab);
        selectPage(g_nCurrentPage);
        // The text of a control of the page left behind goes with it; the next frame shows the one
        // of the new page's control under the mouse, if any.
        setControlText(g_hHelpText, "");
        return 0;
      }
      break;
    }
    case WM_DISPLAYCHANGE:
      calcMaxWindowSize();
      setupWidthTrackbar();
      break;
    case WM_COMMAND:
      routeControlCommand(wParam, lParam);
      break;
    case WM_HSCROLL:
      routeTrackbarScroll(lParam);
      break;
    case WM_MOUSEMOVE:
      setControlText(g_hHelpText, "");
      break;
    case WM_LBUTTONUP:
      // A click the preview lets through: anywhere on the page but on a control.
      if (g_nCurrentPage == kMessagePage &&
          !findControlAt(window, int16_t(platform::lowWord(uintptr_t(lParam))), platform::signedHighWord(uintptr_t(lParam))))
        ++g_nPreviewClicks;
      break;
    case WM_MOUSEWHEEL:
      if (window == g_hWnd && g_nWheelStep != 0 && g_hTab && g_hTab->enabled)
        turnPageByWheel(platform::signedHighWord(wParam));
      return 0;
    default:
      break;
  }
  return platform::defWindowProc(window, message, wParam, lParam);
}

}  // namespace setting
