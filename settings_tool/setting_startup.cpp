// The settings tool from its start to its end.
#include "settings_tool/setting_startup.h"

#include "core/encoding.h"
#include "core/error_report.h"
#include "core/file_access.h"
#include "platform/os/clock.h"
#include "platform/os/path.h"
#include "platform/os/process.h"
#include "platform/os/runtime_folder.h"
#include "platform/os/text_encoding.h"
#include "platform/ui/dialog_kit.h"
#include "platform/ui/ui_host.h"
#include "platform/window/end_signals.h"
#include "platform/window/message_pump.h"
#include "platform/window/window.h"
#include "script_runtime/engine_wiring.h"
#include "settings_tool/device_probe.h"
#include "settings_tool/message_preview.h"
#include "settings_tool/setting_state.h"
#include "settings_tool/setting_window.h"
#include "settings_tool/settings_pages.h"
#include "settings_tool/start_script.h"

namespace setting {
namespace {

uint64_t g_loopTurns = 0;

PushButton g_aButtons[4];

void createFrame() {
  g_hTab = createTabControl(g_hWnd, 5, 5, 520, 330, {"ウィンドウ", "グラフィック", "システム", "メッセージ", "サウンド"});
  GroupBox description;
  createGroupBox(description, g_hWnd, nullptr, "説明", 10, 260, 510, 70);
  g_hHelpText = createStaticLabel(g_hWnd, description.hWnd, "", 10, 20, 490, 36);
  struct ButtonRow {
    const char* caption;
    int x;
    void (*action)(int);
  };
  const ButtonRow rows[] = {{"初期化", 5, &onResetButton},
                            {"OK", 275, &onOkButton},
                            {"キャンセル", 360, &onCancelButton},
                            {"適用", 445, &onApplyButton}};
  for (int i = 0; i < 4; ++i) {
    createPushButton(g_aButtons[i], g_hWnd, nullptr, rows[i].caption, rows[i].x, 338, 80, 20);
    setPushButtonHandler(g_aButtons[i], rows[i].action, 0);
  }
  setDefaultPushButton(g_hWnd, g_aButtons[1].hWnd);  // Enter is OK
}

}  // namespace

bool startSetting(const std::vector<std::string>& args) {
  if (!runStartScript()) return false;
  if (!createSettingWindow(args)) return false;
  probeDeviceCaps(g_nBaseWidth, g_nBaseHeight);
  // Its window taken away (or a signal) ends the tool before it shows.
  if (platform::endSignal() != 0) return false;
  // A probe that stopped before deciding leaves the setting at its default.
  if (g_nHardwareVertex & kHardwareVertexUnread) g_nHardwareVertex = 1;
  initWheelDelta(unsigned(platform::getWheelScrollLines()));
  if (!openPreviewText()) return false;
  createPreviewControl();
  createFrame();
  buildWindowPage();
  buildGraphicsPage();
  buildSystemPage();
  buildMessagePage();
  buildSoundPage();
  g_nCurrentPage = 0;
  selectPage(0);
  platform::showWindow(g_hWnd, SW_SHOW);
  preparePreviewImages();
  platform::MonitorInfo monitor;
  setPreviewFrameRate(platform::getMonitorInfo(g_hWnd, monitor) ? monitor.refreshRate : 0);
  return true;
}

bool runSettingPass(int& code) {
  platform::Message msg;
  while (platform::peekMessage(msg, true)) {
    if (msg.message == WM_QUIT) {
      code = int(msg.wParam);
      return false;
    }
    platform::translateMessage(msg);
    platform::dispatchMessage(msg);
  }
  if (g_nCurrentPage == kMessagePage) previewStep(platform::timeMs());
  if (g_hWnd) drawKitDialog(g_hWnd);
  return true;
}

int settingRestMs() {
  // A frame still owed (ImGui settles hover and clicks over two) is drawn by the next pass at once.
  if (g_hWnd && platform::uiNeedsRedraw(kitDialogHost(g_hWnd))) return 0;
  return g_nCurrentPage == kMessagePage ? previewRestMs(platform::timeMs()) : -1;
}

void restSetting() { platform::waitForInput(settingRestMs()); }

int runSettingLoop() {
  int code = 0;
  while (runSettingPass(code)) {
    ++g_loopTurns;
    restSetting();
  }
  return code;
}

uint64_t settingLoopTurns() { return g_loopTurns; }

void endSetting() {
  if (g_hWnd) platform::destroyWindow(g_hWnd);
  g_hWnd = nullptr;
  g_hTab = g_hHelpText = nullptr;
  // Started with no shell, from the program folder only: the argument names a program, never a path.
  // A tool ended by a signal (a log-out) starts nothing. The player who closed the tool waits for
  // the game: a start that fails is told (as the desktop's shell would).
  if (!g_szRestartPath.empty() && platform::endSignal() == 0 && platform::startProgram(g_szRestartPath, {}) <= 32) {
    ReportsBoxedEachTime boxed;
    showErrorBox(g_szRestartPath + " を開けませんでした");
  }
  for (PushButton& button : g_aButtons) button = PushButton();
  clearPages();
  g_widthTrackbar.detach();
  g_resolutionCombo = ComboBox();
  g_cacheCombo = ComboBox();
  g_fontCombo = ComboBox();
  closePreview();
  platform::unregisterWindowClass(kSettingClass);
}

int runSetting(const char* argv0, const std::vector<std::string>& args) {
  platform::ensureRuntimeFolder();
  if (!checkSjisTables()) return 1;
  platform::watchEndSignals();
  platform::setProgramPath(argv0);
  g_szBaseDir = platform::programFolder();
  platform::setCurrentFolder(g_szBaseDir);
  platform::setWindowReport(&showErrorBox);
  installEngineHooks();  // the error report's script position and the window layer's log among them
  resetToolState();
  // Arguments arrive as UTF-8; the tool keeps Shift-JIS names (one that has none names no program).
  std::vector<std::string> sjisArgs;
  for (const std::string& arg : args) sjisArgs.push_back(platform::utf8ToSjis(arg).value_or(""));
  if (!startSetting(sjisArgs)) {
    // Nothing is restarted when the tool never opened.
    g_szRestartPath.clear();
    endSetting();
    // No display to open on is a failed start; the other stops have said why and end as asked.
    const int code = platform::videoFailed() ? 1 : 0;
    platform::shutdownVideo();
    return platform::exitCodeAfterSignals(code);
  }
  const int code = runSettingLoop();
  endSetting();
  platform::reapStartedPrograms();
  platform::shutdownVideo();
  return platform::exitCodeAfterSignals(code);
}

}  // namespace setting
