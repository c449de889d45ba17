// The screen set-up before the device: the resolution and window size chosen in the start-up dialog,
// the scale factors and the configuration lines of "Information.txt"; the save-folder question and
// the dialog that takes over another game's settings.
#include "display/startup_dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/cpu_dispatch.h"
#include "core/error_log.h"
#include "core/error_report.h"
#include "core/file_access.h"
#include "core/paths.h"
#include "core/system_report.h"
#include "display/display_settings.h"
#include "display/engine_hooks.h"
#include "display/main_window.h"
#include "display/screen_modes.h"
#include "platform/os/clock.h"
#include "platform/os/atomic_file.h"
#include "platform/os/file_system.h"
#include "platform/os/memory_info.h"
#include "platform/os/path.h"
#include "platform/os/process.h"
#include "platform/ui/dialog_kit.h"
#include "platform/window/frame_placement.h"
#include "platform/window/message_pump.h"
#include "script_runtime/script_state.h"

using platform::WindowHandle;

int g_nDialogResult = 0;
float g_fHalfBaseWidth = 0, g_fHalfBaseHeight = 0;
float g_fImageResolutionScale = 1, g_fImageScale = 1, g_fImageScaleInv = 1;

// The report is written just before the dialog; when it could not be written, the live figure.
int reportedFreeMemoryMB() {
  if (g_nFreeMemoryMB > 0) return g_nFreeMemoryMB;
  return int(std::min<uint64_t>(platform::getAvailablePhysicalMemory() >> 20, INT32_MAX));
}

// Many drivers do not say how much video memory they have: unknown is not "too little".
int reportedVideoMemoryMB() { return g_nVideoMemoryMB > 0 ? g_nVideoMemoryMB : kUnknownVideoMemoryMB; }

int (*g_pfnFreeMemoryMB)() = &reportedFreeMemoryMB;
int (*g_pfnVideoMemoryMB)() = &reportedVideoMemoryMB;
void (*g_pfnDialogIdle)(WindowHandle) = nullptr;

void onSetupDetailButton(int) { g_nDialogResult |= 6; }
void onDialogOkButton(int) { g_nDialogResult |= 2; }
void onDialogExitButton(int) {
  g_nDialogResult |= 2;
  g_bEndScript = 1;
}
void onAspectRadio() { g_nDialogResult |= 1; }

intptr_t dialogWndProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case WM_CLOSE:
      g_bEndScript = 1;
      g_nDialogResult = 2;
      return 0;
    case WM_DISPLAYCHANGE:
      g_nDialogResult = 1;
      return 0;
    case WM_DESTROY:
      return 0;
    case WM_COMMAND:
      routeControlCommand(wParam, lParam);
      break;
    case WM_HSCROLL:
      routeTrackbarScroll(lParam);
      break;
  }
  return platform::defWindowProc(window, message, wParam, lParam);
}

namespace {

constexpr uint32_t kDialogStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// A dialog window of the given client size, centred on the main window's monitor, with the kit
// attached; null after a report.
WindowHandle openDialogWindow(const char* name, int clientWidth, int clientHeight) {
  // The class stays registered after the first showing (refused again then); a class that cannot be
  // used shows when the window cannot be created.
  platform::registerWindowClass(name, &dialogWndProc);
  const platform::Rect frame = platform::getFrameExtents(kDialogStyle, 0);
  platform::WindowDesc desc;
  desc.className = name;
  desc.title = name;
  desc.style = kDialogStyle;
  desc.width = clientWidth + frame.left + frame.right;
  desc.height = clientHeight + frame.top + frame.bottom;
  platform::MonitorInfo monitor;
  const bool onMonitor = platform::getMonitorInfo(g_hWnd, monitor);
  if (onMonitor) {
    const platform::Rect place = platform::centredOuter(monitor.monitor, desc.width, desc.height);
    desc.x = place.left;
    desc.y = place.top;
  }
  desc.openGL = true;
  WindowHandle window = platform::createWindow(desc);
  if (!window) {
    reportError("CreateWindow", 1);
    return nullptr;
  }
  if (onMonitor) platform::keepWindowCentred(window, monitor.monitor);
  if (!openKitDialog(window)) {
    platform::destroyWindow(window);
    reportError("CreateWindow", 1);
    return nullptr;
  }
  if (g_nWindowMost) platform::setWindowPos(window, ZOrder::TopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  platform::showWindow(window, SW_SHOW);
  return window;
}

void closeDialogWindow(WindowHandle window) {
  closeKitDialog(window);
  platform::destroyWindow(window);
}

// One pass of a dialog loop: messages, the test hook, drawing when needed. False on WM_QUIT.
bool runDialogPass(WindowHandle window) {
  if (!pumpKitDialogs()) return false;
  if (g_pfnDialogIdle) g_pfnDialogIdle(window);
  drawKitDialog(window);
  return true;
}

// ---- 起動設定 ----

// The widest resolution radio ("1920x1080:DBD") and the room kept between a label and the next circle.
constexpr int kLongestResolutionRadio = 6 * 13 + 18;
constexpr int kRadioGap = 10;

struct StartupDialog {
  int width = 0, height = 0, imageWidth = 0, labelImageWidth = 0;
  RadioButton resolution[10];
};

std::string resolutionLabel(const StartupDialog& d, int i) {
  std::string label = g_szWindowSize[i];
  const int w = g_aWindowSize[i].width;
  if (w == d.width || (d.labelImageWidth && w == d.imageWidth)) label += ":DBD";
  return label;
}

bool entryFits(int i) { return g_aWindowSize[i].width <= g_nFitDesktopWidth && g_aWindowSize[i].height <= g_nFitDesktopHeight; }

// A chosen resolution moved to the nearest sensible entry of the other aspect's table.
void carryResolution() {
  int& r = g_nResolution;
  const int F = g_nFitDesktopWidth;
  if (g_bAspectSwitch && g_nScreenAspect == 0) {
    if (r == 400) r = 480;
    else if (r == 1200) r = 1280;
    else if (r == 1400) r = 1440;
    return;
  }
  switch (r) {
    case 1366: r = F < 1280 ? 1024 : 1280; break;
    case 480: r = 400; break;
    case 1024: r = F < 1024 ? 640 : 1024; break;
    case 1280: r = F < 1280 ? 960 : 1280; break;
    case 1600: r = F < 1440 ? 1200 : 1440; break;
    case 1920: r = F < 1600 ? 1440 : 1600; break;
    default: break;
  }
}

void rebuildResolutions(StartupDialog& d) {
  buildWindowSizeTable(d.width, d.height, 0, nullptr, nullptr);
  fitDesktopSize();
  carryResolution();
  for (int i = 0; i < 10; ++i) {
    setControlText(d.resolution[i].hWnd, resolutionLabel(d, i).c_str());
    bindRadioButton(d.resolution[i], &g_nResolution, g_aWindowSize[i].width, nullptr);
    enableControl(d.resolution[i].hWnd, entryFits(i));
  }
}

}  // namespace

void showStartupDialog(int width, int height, int imageWidth, int labelImageWidth) {
  fitDesktopSize();
  StartupDialog d;
  d.width = width;
  d.height = height;
  d.imageWidth = imageWidth;
  d.labelImageWidth = labelImageWidth;
  if (getPathKind(g_szSettingPath.c_str()) != 0) {  // first run: no settings file yet
    if (width == imageWidth || g_pfnFreeMemoryMB() < 2000 || g_pfnVideoMemoryMB() < 256) {
      g_nWindowWidth = width;
    } else {
      for (int i = 0; i < 10; ++i)
        if (g_aWindowSize[i].width < g_nFitDesktopWidth) g_nResolution = g_aWindowSize[i].width;
      if (width < g_nResolution && g_nResolution < 1280) g_nResolution = width;
      g_nWindowWidth = g_nResolution;
    }
  }
  bool listed = false;
  for (int i = 0; i < 10; ++i) listed |= g_aWindowSize[i].width == g_nResolution;
  if (!listed) g_nResolution = width;

  // The resolution labels get the room they need: ":DBD" makes one of 13 characters, whose radio
  // (6 pixels a character and 18) would meet the next one's circle at the 100-pixel pitch.
  const int pitch = std::max(100, kLongestResolutionRadio + kRadioGap);
  const int extra = std::max(0, 10 + 4 * pitch + kLongestResolutionRadio + 10 - 510);
  WindowHandle dialog = openDialogWindow("起動設定", 530 + extra, 200);
  if (!dialog) return;
  g_nDialogResult &= ~3;  // bits a previous dialog left must not close or rebuild this one

  GroupBox modeGroup, resolutionGroup;
  RadioButton screenRadio[4];
  CheckBox fitCheck, nextCheck;
  PushButton detail, start, quit;
  createGroupBox(modeGroup, dialog, nullptr, "スクリーンモード", 10, 10, 510 + extra, 40);
  createRadioButton(screenRadio[0], dialog, modeGroup.hWnd, "ウィンドウ", 10, 20, WS_GROUP);
  bindRadioButton(screenRadio[0], &g_nFullScreen, 0, nullptr);
  createRadioButton(screenRadio[1], dialog, modeGroup.hWnd, "フルスクリーン", 110, 20);
  bindRadioButton(screenRadio[1], &g_nFullScreen, 1, nullptr);
  if (g_bAspectSwitch) {
    createRadioButton(screenRadio[2], dialog, modeGroup.hWnd, "１６：９比率", 310, 20, WS_GROUP);
    bindRadioButton(screenRadio[2], &g_nScreenAspect, 0, &onAspectRadio);
    createRadioButton(screenRadio[3], dialog, modeGroup.hWnd, "４：３比率", 410, 20);
    bindRadioButton(screenRadio[3], &g_nScreenAspect, 1, &onAspectRadio);
  }
  createGroupBox(resolutionGroup, dialog, nullptr, "スクリーン解像度", 10, 60, 510 + extra, 110);
  for (int i = 0; i < 10; ++i) {
    createRadioButton(d.resolution[i], dialog, resolutionGroup.hWnd, resolutionLabel(d, i).c_str(),
                      10 + pitch * (i % 5), 20 + 20 * (i / 5), i == 0 ? WS_GROUP : 0);
    bindRadioButton(d.resolution[i], &g_nResolution, g_aWindowSize[i].width, nullptr);
    enableControl(d.resolution[i].hWnd, entryFits(i));
  }
  createCheckBox(fitCheck, dialog, resolutionGroup.hWnd, "ウィンドウサイズをスクリーン解像度に合わせる", 10, 60);
  bindCheckBox(fitCheck, &g_nResolutionWindow, 1, 0, nullptr);
  createStaticLabel(dialog, resolutionGroup.hWnd,
                    "高解像度ではＰＣに通常より高いスペックが求められますので、予めご注意下さい。\n"
                    "DBD(Dot By Dot)はディスプレイの１ドットに画像の１ピクセルを表示する事です。",
                    10, 80, 490, 24);
  createPushButton(detail, dialog, nullptr, "詳細設定", 240 + extra, 175, 80, 20);
  setPushButtonHandler(detail, &onSetupDetailButton, 0);
  createPushButton(start, dialog, nullptr, "起動", 350 + extra, 175, 80, 20);
  setPushButtonHandler(start, &onDialogOkButton, 0);
  createPushButton(quit, dialog, nullptr, "終了", 440 + extra, 175, 80, 20);
  setPushButtonHandler(quit, &onDialogExitButton, 0);
  setDefaultPushButton(dialog, start.hWnd);  // Enter starts the game
  createCheckBox(nextCheck, dialog, nullptr, "次回起動時に起動設定画面を表示する", 10, 180);
  bindCheckBox(nextCheck, &g_nStartingSetUp, 1, 0, nullptr);

  for (;;) {
    if (!runDialogPass(dialog)) break;
    if (g_nDialogResult & 1) {
      rebuildResolutions(d);
      g_nDialogResult &= ~1;
    }
    if (g_nDialogResult & 2) break;
    platform::sleepMs(1);
  }
  closeDialogWindow(dialog);
  if (g_nDialogResult & 4) {
    g_nDialogResult &= ~4;
    // The player pressed for the tool: a start that fails is told (as the desktop's shell would),
    // and the game still ends as asked.
    if (platform::startProgram("Setting.exe", {platform::programFileName()}) <= 32) {
      ReportsBoxedEachTime boxed;
      reportError("Setting.exe を開けませんでした", 1);
    }
    g_bEndScript = 1;
  }
}

int setupScreen(int width, int height, int imageWidth, int flags) {
  writeSystemReport();
  initCpuDispatch(g_nThread, g_nMMX, g_nSSE, g_nSSE2);
  if (width <= 0 || height <= 0) {
    char text[96];
    std::snprintf(text, sizeof text, "screen のサイズが不正です (%d, %d)", width, height);
    reportError(text, 1);
    return 0;
  }
  // An image width of 0 or less would make every image scale infinite: the screen width is meant.
  if (imageWidth <= 0) imageWidth = width;
  if (g_nResolution == 0) g_nResolution = width;
  g_bAspectSwitch = (flags & 8) ? 0 : 1;
  int ratioW = 0, ratioH = 0;
  buildWindowSizeTable(width, height, g_bAspectSwitch, &ratioW, &ratioH);
  if (g_nStartingSetUp && !(flags & 2)) showStartupDialog(width, height, imageWidth, flags & 1);
  if (g_nResolutionWindow) g_nWindowWidth = g_nResolution;
  const long long u = g_nWindowWidth;
  long long h = width, l = height, m = width, o = height;
  if ((ratioW == 16 && ratioH == 9) || (ratioW == 4 && ratioH == 3)) h = 16, l = 9, m = 4, o = 3;
  else if ((ratioW == 9 && ratioH == 16) || (ratioW == 3 && ratioH == 4)) h = 9, l = 16, m = 3, o = 4;
  g_nWindowHeight = int(g_nScreenAspect ? u * o / m : u * l / h);
  if (flags & 4) {
    g_nWindowChange = 1;
    g_bMenuInWindow = g_nMenuLock1 = g_nWindowMenu = 0;
  }
  const std::string saveDir = g_szSaveDir.empty() ? g_szBaseDir : g_szSaveDir;
  if (saveDir != g_szBaseDir && !createFolder(saveDir.c_str())) return 0;
  const LogAppender report(saveDir + "Information.txt");
  if (g_bEndScript) {
    if (report) {
      std::fprintf(report.get(), "FullScreen%d FullMode%d WindowWidth%d VSyncWait%d\n", g_nFullScreen, g_nFullMode,
                   g_nWindowWidth, g_nVSyncWait);
      std::fprintf(report.get(), "Resolution%d ScreenAspect%d CacheMaxSize%d LookaHead%d\n", g_nResolution,
                   g_nScreenAspect, g_nCacheMaxSize >> 20, g_bLookaHead);
      std::fprintf(report.get(), "Interpolation%d TextureMax%d ColorMode%d ColorBlend%d\n", g_nInterpolation,
                   g_nTextureMax, g_nColorMode, g_nColorBlend);
    }
    return 0;
  }
  g_nGameScreenWidth = width;
  g_nGameScreenHeight = height;
  g_fHalfBaseWidth = float(width / 2);
  g_fHalfBaseHeight = float(height / 2);
  g_fResolutionScale = float(g_nResolution) / float(width);
  g_fImageResolutionScale = float(g_nResolution) / float(imageWidth);
  g_fImageScale = float(imageWidth) / float(width);
  g_fImageScaleInv = 1.0f / g_fImageScale;
  if (!setScreenSize(width, height, g_bAspectSwitch)) return 0;
  if (report) {
    for (int mode = 1; mode <= 4; ++mode) {
      const RECT& s = g_rcFullSrc[mode];
      const RECT& t = g_rcFullDest[mode];
      std::fprintf(report.get(), "Src%d %4d, %4d, %4d, %4d\tDest%d %4d, %4d, %4d, %4d\n", mode, s.left, s.top,
                   s.right, s.bottom, mode, t.left, t.top, t.right, t.bottom);
    }
  }
  return 1;
}

// ---- The save folder ----

namespace {

// A name from the script that becomes one folder of a Documents path.
bool isPlainFolderName(const char* name) {
  if (!name || !*name) return false;
  const std::string s = name;
  if (s == "." || s == "..") return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char b = s[i];
    if (platform::isSjisLeadByte(b)) {
      ++i;  // a trail byte may be 0x5C and still be part of a character
      continue;
    }
    if (b == '/' || b == '\\' || b == ':' || b < 0x20) return false;
  }
  return s.find("..") == std::string::npos;
}

}  // namespace

bool getDocumentsSaveFolder(const char* maker, const char* game) {
  if (!isPlainFolderName(maker) || !isPlainFolderName(game)) {
    errord(std::string("セーブフォルダ名が不正です: ") + (maker ? maker : "") + " " + (game ? game : ""), 1);
    g_szSaveDir = g_szBaseDir;
    return false;
  }
  g_szSaveDir = platform::documentsFolder() + "\\" + maker + "\\" + game + "\\";
  return true;
}

void chooseSaveFolder(const char* maker, const char* game) {
  const std::string flagFile = g_szBaseDir + "save.dat";
  for (;;) {
    const int answer = showConfirmBoxEx(
        "ドキュメントにセーブデータを保存しても宜しいですか？\n\nドキュメントを選ぶと同じブランドのゲームのセーブデータが\n"
        "ドキュメントにあれば設定を一部引き継げるようになります。\n",
        nullptr, nullptr);
    if (answer == IDYES) {
      if (!getDocumentsSaveFolder(maker, game)) return;  // refused names keep the program folder
      // The folder is kept as the settings need it ('\' after Documents); it is shown as the desktop
      // writes its paths.
      if (showConfirmBox("ドキュメントにセーブデータを作りますか？\n" + platform::shownPath(g_szSaveDir)) == IDYES) {
        if (!platform::writeFileAtomically(flagFile, "1")) showErrorBox(platform::shownPath(flagFile) + " の保存に失敗しました");
        return;
      }
      g_szSaveDir.clear();
    } else if (answer == IDNO) {
      if (showConfirmBox("ゲームフォルダにセーブデータを作りますか？") == IDYES) {
        if (!platform::writeFileAtomically(flagFile, "")) showErrorBox(platform::shownPath(flagFile) + " の保存に失敗しました");
        g_szSaveDir = g_szBaseDir;
        return;
      }
    } else {
      g_bEndScript = 1;
      return;
    }
  }
}

// ---- 設定引継 ----

void showInheritDialog(char name[256], const char* makerFolder) {
  std::string maker = makerFolder ? makerFolder : "";
  if (maker.empty()) return;
  const char sep = maker.find('/') != std::string::npos ? '/' : '\\';
  if (maker.back() != '/' && maker.back() != '\\') maker += sep;
  std::vector<std::string> games;
  for (const std::string& path : listFiles(maker.c_str(), "*setting.dat", 1, nullptr)) {
    // Only paths below the maker folder, as "<game>\save\setting.dat" with a non-empty game name.
    if (path.size() < maker.size() + 17 || path.compare(0, maker.size(), maker) != 0) continue;
    std::string tail = path.substr(path.size() - 17);
    for (char& c : tail)
      if (c == '/') c = '\\';
    if (tail != "\\save\\setting.dat") continue;
    std::string game = path.substr(maker.size(), path.size() - 17 - maker.size());
    if (game.empty() || game.size() > 255 || game.find('/') != std::string::npos ||
        game.find('\\') != std::string::npos)
      continue;
    games.push_back(game);
  }
  if (games.empty()) return;

  WindowHandle dialog = openDialogWindow("設定引継", 240, 320);
  if (!dialog) return;
  g_nDialogResult &= ~3;
  ControlWindow list = createListView(dialog, 0, 0, 240, 300, "設定の引き継ぎ可能なゲーム", 234, games);
  PushButton ok, quit;
  createPushButton(ok, dialog, nullptr, "決定", 35, 300, 80, 20);
  setPushButtonHandler(ok, &onDialogOkButton, 0);
  createPushButton(quit, dialog, nullptr, "終了", 125, 300, 80, 20);
  setPushButtonHandler(quit, &onDialogExitButton, 0);
  setDefaultPushButton(dialog, ok.hWnd);
  for (;;) {
    if (!runDialogPass(dialog)) break;
    if (g_nDialogResult & 2) {
      g_nDialogResult &= ~2;
      if (g_bEndScript) break;
      if (!list || list->selection < 0) {
        if (showConfirmBox("引き継ぎを行わなくて構いませんか？") == IDYES) break;
        continue;
      }
      // The whole name: a cut one would name another folder (names are at most 255 bytes, checked above).
      const std::string chosen = list->items[list->selection];
      if (showConfirmBox("「" + chosen + "」の設定を引き継ぎますか？") == IDYES) {
        std::memcpy(name, chosen.c_str(), chosen.size() + 1);
        break;
      }
      list->selection = -1;
      continue;
    }
    platform::sleepMs(1);
  }
  closeDialogWindow(dialog);
}
