// The launcher's window, its procedure and the launch action of its buttons.
#include "launcher/launcher_window.h"

#include <string>

#include "core/convert.h"
#include "core/error_report.h"
#include "launcher/launcher_state.h"
#include "platform/os/process.h"
#include "platform/ui/dialog_kit.h"
#include "platform/window/message_pump.h"

namespace launcher {
namespace {

constexpr char kLauncherClass[] = "Launcher";

void paintLauncherImages() {
  for (ImageControl& image : g_aLauncherImages) {
    if (!image.hWnd) break;
    paintImageControl(image);
  }
}

// Windows shows its own box when nothing opens a document; here nothing would show at all.
void reportFailedOpen(const std::string& target, int result) {
  if (result > 32) return;
  if (result == platform::kNoOpener)
    showErrorBox(target + " を開くプログラムがありません (xdg-open が見つかりません)");
  else
    showErrorBox(target + " を開けませんでした");
}

}  // namespace

platform::WindowHandle createLauncherWindow() {
  if (!platform::initVideo()) return nullptr;  // no display: the window layer said so
  // A launcher already running comes to the front and this start ends silently.
  if (platform::bringClassToFront(kLauncherClass)) return nullptr;
  const char* failed = nullptr;
  platform::WindowHandle window =
      openToolWindow(kLauncherClass, &launcherWindowProc, kLauncherStyle, g_nLauncherWidth, g_nLauncherHeight, &failed);
  if (!window) {
    if (failed) showErrorBox(failed);
    return nullptr;
  }
  g_hLauncherWnd = window;
  return window;
}

intptr_t launcherWindowProc(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case WM_DESTROY:
      // The controls and their drawing go with the window.
      closeKitDialog(window);
      for (PushButton& button : g_aLauncherButtons) button = PushButton();
      for (ImageControl& image : g_aLauncherImages) image = ImageControl();
      if (g_hLauncherWnd == window) g_hLauncherWnd = nullptr;
      platform::postQuitMessage(0);
      return 0;
    case WM_PAINT:
      paintLauncherImages();
      break;
    case WM_COMMAND: {
      auto it = g_mapPushButton.find(reinterpret_cast<ControlWindow>(lParam));
      if (it != g_mapPushButton.end()) clickPushButton(*it->second);
      break;
    }
    default:
      break;
  }
  return platform::defWindowProc(window, message, wParam, lParam);
}

void onLaunchButton(int row) {
  if (row < 0 || row >= int(g_aLayoutRows.size())) return;
  const LayoutRow& fields = g_aLayoutRows[size_t(row)];
  if (fields.size() < 6) return;
  const int mode = stoi10(fields[5]);
  const std::string& target = fields[4];
  // A press the player makes is answered each time: a button that failed once and stayed silent
  // after would look dead.
  ReportsBoxedEachTime boxed;
  if (!target.empty()) {
    // The program folder is the current folder, so the target is looked for there.
    if (platform::shellTargetExists(target))
      reportFailedOpen(target, platform::shellExecute(target, (mode & 2) ? "Launcher.exe" : ""));
    else
      showErrorBox(target + " が存在しません");
  }
  if (mode & 1) platform::postQuitMessage(0);
}

}  // namespace launcher
