// The launcher's entry: from its folder and layout table to its window and message loop.
#include "launcher/launcher_startup.h"

#include <algorithm>

#include "core/convert.h"
#include "core/encoding.h"
#include "core/error_log.h"
#include "core/error_report.h"
#include "core/paths.h"
#include "launcher/launcher_archive.h"
#include "launcher/launcher_state.h"
#include "launcher/launcher_window.h"
#include "launcher/layout_table.h"
#include "platform/os/library.h"
#include "platform/os/path.h"
#include "platform/os/process.h"
#include "platform/os/runtime_folder.h"
#include "platform/ui/dialog_kit.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"
#include "platform/window/end_signals.h"
#include "platform/window/message_pump.h"
#include "platform/window/window.h"

namespace launcher {
namespace {

constexpr char kLayoutPath[] = "Launcher/Launcher.csv";

uint64_t g_loopTurns = 0;

template <typename Record, int N>
Record* nextFreeRecord(Record (&records)[N]) {
  for (Record& record : records)
    if (!record.hWnd) return &record;
  return nullptr;
}

void addButton(int row) {
  const LayoutRow& fields = g_aLayoutRows[size_t(row)];
  PushButton* button = nextFreeRecord(g_aLauncherButtons);
  if (!button) {
    showErrorBox(fields[1] + " ボタンは16個までです");
    return;
  }
  createPushButton(*button, g_hLauncherWnd, nullptr, fields[1].c_str(), stoi10(fields[2]), stoi10(fields[3]), 80, 20);
  setPushButtonHandler(*button, &onLaunchButton, row);
}

bool addImage(const LayoutRow& fields) {
  ImageControl* control = nextFreeRecord(g_aLauncherImages);
  if (!control) {
    showErrorBox(fields[1] + " 画像は8個までです");
    return true;
  }
  Image* image = loadLauncherImage(fields[1].c_str());
  if (!image) return false;
  createImageControl(*control, g_hLauncherWnd, nullptr, stoi10(fields[2]), stoi10(fields[3]), image->width,
                     image->height);
  // A control that could not be made has no bitmap to copy into.
  if (control->bits) {
    std::copy(image->pixels, image->pixels + size_t(image->width) * size_t(image->height), control->bits);
    paintImageControl(*control);
  }
  freeImage(&image);
  return true;
}

}  // namespace

void checkSystemFile(const std::string& name) {
  if (name.empty() || platform::systemLibraryPresent(name)) return;
  platform::showMessageBox({"Error",
                            "DirectX9.0c がインストールされていないので起動出来ません。\n"
                            "インストーラーから「DirectXのインストール」を行って下さい。",
                            platform::BoxIcon::Error, platform::BoxButtons::Ok, {}, {}, false});
}

bool buildLauncherControls() {
  for (int row = 1; row < int(g_aLayoutRows.size()); ++row) {
    const LayoutRow& fields = g_aLayoutRows[size_t(row)];
    if (fields[0].empty()) continue;
    if (fields[0] == "btn") {
      addButton(row);
    } else if (fields[0] == "img") {
      if (!addImage(fields)) return false;
    } else {
      showErrorBox(fields[0] + " 対応していない形式です");
    }
  }
  return true;
}

bool startLauncher() {
  g_szLauncherDir = getExeFolder();
  g_szBaseDir = g_szLauncherDir;  // the error log "Information.txt" lies beside the program
  platform::setCurrentFolder(g_szLauncherDir);
  platform::setWindowReport(&showErrorBox);
  platform::setWindowLog(&appendErrorLog);
  readLauncherIndex();
  g_aLayoutRows.clear();
  if (!loadLauncherCsv(kLayoutPath, g_aLayoutRows, ',', 6)) return false;
  // Every later step reads the header.
  if (g_aLayoutRows.empty()) {
    // Appended in place: GCC 12 warns (-Warray-bounds) on a temporary string + literal here.
    std::string report = kLayoutPath;
    report += " が空です";
    showErrorBox(report);
    return false;
  }
  const LayoutRow& header = g_aLayoutRows[0];
  checkSystemFile(header[0]);
  g_nLauncherWidth = stoi10(header[1]);
  g_nLauncherHeight = stoi10(header[2]);
  if (!createLauncherWindow()) return false;
  if (!buildLauncherControls()) return false;
  platform::showWindow(g_hLauncherWnd, SW_SHOW);
  return true;
}

int launcherRestMs() {
  // Programs the launcher started are reaped when they end, even while nobody touches the window.
  constexpr int kReapEveryMs = 500;
  return g_hLauncherWnd && platform::uiNeedsRedraw(kitDialogHost(g_hLauncherWnd)) ? 0 : kReapEveryMs;
}

int runLauncherLoop() {
  platform::Message msg;
  for (;;) {
    if (platform::peekMessage(msg, true)) {
      if (msg.message == WM_QUIT) break;
      platform::translateMessage(msg);
      platform::dispatchMessage(msg);
      continue;
    }
    drawKitDialog(g_hLauncherWnd);
    platform::reapStartedPrograms();
    ++g_loopTurns;
    platform::waitForInput(launcherRestMs());
  }
  clearLauncherIndex();
  return int(msg.wParam);
}

uint64_t launcherLoopTurns() { return g_loopTurns; }

void endLauncher() {
  // Its procedure lets the controls go with it.
  if (g_hLauncherWnd) platform::destroyWindow(g_hLauncherWnd);
  platform::shutdownVideo();
  platform::reapStartedPrograms();
  g_aLayoutRows.clear();
  g_nLauncherWidth = g_nLauncherHeight = 0;
  clearLauncherIndex();
  freeMemory(g_pLauncherBuffer);
  g_pLauncherBuffer = nullptr;
  g_nLauncherBufferSize = 0;
}

int runLauncher(const char* argv0) {
  platform::ensureRuntimeFolder();
  if (!checkSjisTables()) return 1;
  platform::watchEndSignals();
  platform::setProgramPath(argv0);
  // A start that stops says why in a box; one with no display to open on is a failure.
  const int code = startLauncher() ? runLauncherLoop() : platform::videoFailed() ? 1 : 0;
  endLauncher();
  return platform::exitCodeAfterSignals(code);
}

}  // namespace launcher
