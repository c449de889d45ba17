// The main window and its procedure (see main_window.h).
#include "display/main_window.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "commands/play_mode_commands.h"
#include "display/display_settings.h"
#include "display/engine_hooks.h"
#include "display/input.h"
#include "display/menu_hooks.h"
#include "display/renderer_device.h"
#include "display/renderer_hooks.h"
#include "display/screen_modes.h"
#include "display/sprite_drawing.h"
#include "image/image.h"
#include "platform/os/memory_info.h"
#include "platform/ui/menu_strip.h"
#include "platform/ui/message_box.h"
#include "platform/window/virtual_keys.h"

const char kSettingToolClassName[] = "Engine Setting";

char g_szClassName[256] = "Script Engine";
platform::WindowHandle g_hWnd = nullptr;
platform::WindowHandle g_hWnd2 = nullptr;
ToolTipInfo g_tiToolTip;
TrayIconInfo g_nidTray;
int g_nSizeState = 0;
int g_nCloseRequest = 0;
int g_nMenuBarShown = 0;
int g_bMenuInWindow = 0;
int g_nWheelDelta = 0;
Image* g_hWallPaperBrush = nullptr;
platform::CursorHandle g_hCursor = nullptr;
uint32_t g_nFindMsg = 0;
int g_bFindEvent = 0;
static MSG s_msg;
MSG* g_pMsg = &s_msg;

namespace {

using namespace platform;

void reportFromPlatform(const std::string& text) { reportError(text, 0); }

// The menu-bar popup may appear: menu enabled, and full screen or the menu not fixed.
bool menuPopupAllowed() { return g_nWindowMenu && (g_nFullScreen || !g_nMenuLock1); }

void hideMenuPopup() {
  g_nMenuBarShown = 0;
  showWindow(g_hWnd2, SW_HIDE);
}

void showMenuPopup(int how) {
  g_nMenuBarShown = how;
  buildMenuBar(1);
  showWindow(g_hWnd2, SW_SHOWNOACTIVATE);
}

bool fullScreenWithLetterbox() {
  return g_nFullScreen && (g_nFullMode == FULLMODE_ORIGINAL || g_nFullMode == FULLMODE_NORMAL);
}

// The window menu gains the two menu-bar items after its standard seven (ids 1 and 2 come back as
// WM_SYSCOMMAND); their checks show the settings.
void addSystemMenuItems() {
  std::vector<MenuItem>& items = getSystemMenu(g_hWnd).items;
  items.resize(std::min<size_t>(items.size(), 7));
  MenuItem separator;
  separator.separator = true;
  MenuItem show;
  show.id = 1;
  show.text = "メニューバー表示";
  show.checked = g_nWindowMenu != 0;
  MenuItem lock;
  lock.id = 2;
  lock.text = "メニューバー固定";
  lock.checked = g_nMenuLock1 != 0;
  items.insert(items.end(), {separator, show, lock});
}

void showTrayIcon() {
  if (g_nidTray.shown) return;
  g_nidTray.shown = 1;
}

void removeTrayIcon() { g_nidTray.shown = 0; }

intptr_t onSize(WindowHandle w, uintptr_t kind, intptr_t lParam) {
  switch (kind) {
    case SIZE_MAXIMIZED:
      g_nSizeState = 2;
      return 0;
    case SIZE_MINIMIZED:
      // Without a notification area the icon is the minimised window itself; the window stays
      // minimised on the task bar instead of being hidden, so the user can always get it back.
      if (g_nSizeState == 0 && g_nTaskTray) showTrayIcon();
      g_nSizeState = 1;
      return 0;
    case SIZE_RESTORED:
      if ((g_nSizeState & 1) && g_nTaskTray) {
        removeTrayIcon();
        showWindow(w, SW_SHOWNOACTIVATE);
      }
      if (g_nSizeState & 4)
        g_nSizeState = 0;
      else
        g_nSizeState = (g_nSizeState & 2) ? 4 : 0;
      return 0;
    default:
      return defWindowProc(w, WM_SIZE, kind, lParam);
  }
}

}  // namespace

int chooseCacheBudget(uint64_t availableBytes, int currentBudget) {
  constexpr uint64_t MiB = 1024 * 1024;
  if (availableBytes > 1024 * MiB) return static_cast<int>(512 * MiB);
  if (availableBytes > 512 * MiB) return static_cast<int>(256 * MiB);
  if (availableBytes < 256 * MiB) return 0;
  (void)currentBudget;
  // 256 to 512 MiB available: a fixed middle budget; lowering the current one could wrap below 0.
  return static_cast<int>(128 * MiB);
}

WindowHandle createMainWindow() {
  if (!initVideo()) return nullptr;  // no display: the window layer said so
  setWindowReport(&reportFromPlatform);
  // Another copy of this game: it comes to the front and this one ends without a word.
  if (bringClassToFront(g_szClassName)) return nullptr;
  if (bringClassToFront(kSettingToolClassName)) {
    reportError("設定ツールの起動中は実行出来ません", 1);
    return nullptr;
  }
  if (!registerWindowClass(g_szClassName, &mainWndProc)) {
    reportError("RegisterClass g_hWnd", 1);
    return nullptr;
  }
  WindowDesc desc;
  desc.className = g_szClassName;
  desc.title = g_szClassName;
  desc.style = WS_SYSMENU;
  desc.openGL = true;
  g_hWnd = createWindow(desc);
  if (!g_hWnd) {
    reportError("CreateWindow Main", 1);
    return nullptr;
  }
  platform::setMessageBoxParent(g_hWnd);  // boxes are placed over the game
  return g_hWnd;
}

WindowHandle initWindowExtras() {
  if (!g_hWnd && !createMainWindow()) return nullptr;
  dragAcceptFiles(g_hWnd, true);
  int lines = getWheelScrollLines();
  if (lines == 0) lines = 3;
  g_nWheelDelta = 120 / lines;
  addSystemMenuItems();
  g_bMenuInWindow = g_nWindowMenu ? g_nMenuLock1 : 0;
  if (!registerWindowClass("MenuBer", &menuBarWndProc)) {
    reportError("RegisterClass g_hWnd2", 1);
    return nullptr;
  }
  WindowDesc popup;
  popup.className = "MenuBer";
  popup.title = "MenuBer";
  popup.style = WS_POPUP;
  popup.owner = g_hWnd;
  g_hWnd2 = createWindow(popup);
  if (!g_hWnd2) reportError("CreateWindow MenuBer", 0);
  g_nidTray = TrayIconInfo{};
  g_nidTray.window = g_hWnd;
  g_nidTray.callbackMessage = WM_TRAYICON;
  // The tip holds 127 characters; cut on a character boundary of the Shift-JIS text.
  size_t n = 0;
  const size_t len = std::strlen(g_szClassName);
  while (n < len) {
    const unsigned char c = static_cast<unsigned char>(g_szClassName[n]);
    const size_t step = ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) ? 2 : 1;
    if (n + step > 127 || n + step > len) break;
    n += step;
  }
  std::memcpy(g_nidTray.tip, g_szClassName, n);
  g_nidTray.tip[n] = 0;
  g_tiToolTip = ToolTipInfo{};
  if (g_nCacheAutoSize) g_nCacheMaxSize = chooseCacheBudget(getAvailablePhysicalMemory(), g_nCacheMaxSize);
  return g_hWnd;
}

intptr_t mainWndProc(WindowHandle w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case WM_CREATE:
      // Session notifications do not exist here; an expose repaints instead (WM_PAINT).
      break;
    case WM_DESTROY:
      g_bEndScript = 1;
      postQuitMessage(0);
      return 0;
    case WM_SIZE:
      return onSize(w, wParam, lParam);
    case WM_ACTIVATE:
      if (lowWord(wParam) != 0) {
        g_nSystemActive |= 2;
        if (fullScreenWithLetterbox()) createWallPaperBrush();
      } else {
        g_nSystemActive &= ~2;
      }
      return 0;
    case WM_PAINT:
      // Under a message box the game is held between two of its steps, maybe inside a frame or a
      // command: its window shows the last frame again, and nothing of the game moves on.
      if (platform::messageBoxOpen())
        repaintLastFrame();
      else if (g_pfnDrawFrame)
        g_pfnDrawFrame(0, 0, 0, 0);
      break;
    case WM_CLOSE:
      g_nCloseRequest = isIconic(w) ? 2 : 1;
      return 0;
    case WM_ERASEBKGND:
      if (fullScreenWithLetterbox()) {
        paintWallPaper(g_rcFullDest[g_nFullMode]);
        return 1;
      }
      return 0;
    case WM_SETCURSOR: {
      const int hit = lowWord(static_cast<uintptr_t>(lParam));
      if (hit == HTCLIENT || hit == HTCAPTION || hit == HTSYSMENU || hit == HTMENU || hit == HTMINBUTTON ||
          hit == HTMAXBUTTON || hit == HTBORDER || hit == HTCLOSE) {
        if (menuPopupAllowed() && g_nMenuBarShown != 0) hideMenuPopup();
        if (g_hCursor) {
          setCursor(g_hCursor);
          return 0;
        }
      }
      break;
    }
    case WM_WINDOWPOSCHANGING:
      onWindowPosChanging(lParam);
      break;
    case WM_GETMINMAXINFO:
      onGetMinMaxInfo(lParam);
      return 0;
    case WM_DISPLAYCHANGE:
      followDisplayChange(lowWord(static_cast<uintptr_t>(lParam)), highWord(static_cast<uintptr_t>(lParam)));
      return 0;
    case WM_KEYUP:
      if (wParam == static_cast<uintptr_t>(VK_TAB) || wParam == static_cast<uintptr_t>(VK_SHIFT)) {
        // The same transitions as the toggle form of setAuto and setSkip (only while the message
        // window is shown).
        if (wParam == static_cast<uintptr_t>(VK_SHIFT))
          toggleAutoMode();
        else
          toggleSkipMode();
        return 0;
      }
      // The window has the release at once, whatever the script is doing: a wait that keeps the key
      // for the event wait does not keep the read-on going.
      if (wParam == static_cast<uintptr_t>(VK_CONTROL)) endCtrlReadOn();
      break;
    case WM_SYSKEYDOWN:
      if (wParam == static_cast<uintptr_t>(VK_RETURN)) {
        if (g_nEffectParam == 0) onMenuScreenMode(!g_nFullScreen);
        if (g_pMsg) g_pMsg->message = 0;  // the pump's caller does not see the key
        return 0;
      }
      if (wParam == static_cast<uintptr_t>(VK_F10)) return 0;
      break;
    case WM_SYSKEYUP:
      if (wParam == static_cast<uintptr_t>(VK_MENU)) {
        // Only Alt tapped alone: the Alt of the desktop's keys (Alt+Tab, Alt+F4, a window manager's
        // Alt+drag) or of Alt+Enter leaves the bar as it is.
        if (menuPopupAllowed() && isAltTapAlone(wParam, lParam)) {
          if (g_nMenuBarShown != 0)
            hideMenuPopup();
          else
            showMenuPopup(2);
        }
        break;
      }
      if (wParam == static_cast<uintptr_t>(VK_F10)) return 0;
      break;
    case WM_COMMAND:
      if (onMenuCommand(lowWord(wParam))) return 0;
      break;
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
    case WM_IME_COMPOSITION:
    case WM_IME_NOTIFY:
      return 0;
    case WM_SYSCOMMAND:
      if (lowWord(wParam) == 1) toggleWindowMenu();
      if (lowWord(wParam) == 2) toggleMenuLock();
      if (g_nPowerSaver && ((wParam & 0xFFF0) == SC_SCREENSAVE || (wParam & 0xFFF0) == SC_MONITORPOWER)) return 0;
      break;
    case WM_MOUSEMOVE: {
      if (g_nSystemActive != 0 && menuPopupAllowed()) {
        const int y = highWord(static_cast<uintptr_t>(lParam));
        if (g_nMenuBarShown != 0 && y > 20) {
          g_nMenuBarShown &= ~1;
          showWindow(g_hWnd2, SW_HIDE);
        } else if (g_nMenuBarShown == 0 && y < 20) {
          showMenuPopup(1);
        }
      }
      return 0;
    }
    case WM_SIZING:
      onWindowSizing(wParam, lParam);
      break;
    case WM_WTSSESSION_CHANGE:
      if (wParam == 1 || wParam == 3 || wParam == 5 || wParam == 8) {
        if (fullScreenWithLetterbox()) createWallPaperBrush();
        if (g_nTileMax != 0 && g_pfnDrawFrame) {
          g_pfnDrawFrame(0, 0, 0, 0);
          g_pfnDrawFrame(0, 0, 0, 0);
        }
      }
      break;
    case WM_TRAYICON:
      if (g_nTaskTray && static_cast<uint32_t>(lParam) == WM_LBUTTONUP && (g_nSizeState & 1)) {
        g_nSizeState = 0;
        removeTrayIcon();
        showWindow(w, SW_SHOWNOACTIVATE);
        showWindow(w, SW_RESTORE);
        return 0;
      }
      break;
    default:
      break;
  }
  if (g_nFindMsg != 0 && message == g_nFindMsg) {
    if (const auto* record = reinterpret_cast<const FindReplace*>(lParam)) {
      g_nFindFlags = record->flags;
      g_strFindText = record->findWhat;
    }
    g_bFindEvent = 1;
  }
  return defWindowProc(w, message, wParam, lParam);
}

int createWallPaperBrush() {
  freeImage(&g_hWallPaperBrush);
  if (g_szWallPaper[0] != 0) {
    Image* image = loadImageCached(g_szWallPaper, 0, 0, 0);
    if (!image) return 0;
    g_hWallPaperBrush = image;
  }
  if (g_hWnd) sendMessage(g_hWnd, WM_ERASEBKGND, 0, 0);
  return 1;
}

void hideMenuPopupUnlessAllowed() {
  if (menuPopupAllowed()) return;
  if (g_nMenuBarShown != 0 || isWindowVisible(g_hWnd2)) hideMenuPopup();
}

void showWindowForCloseRequest() {
  if (!isIconic(g_hWnd)) return;
  showWindow(g_hWnd, SW_RESTORE);
  setForegroundWindow(g_hWnd);
}

void destroyMainWindow() {
  waitCursorMove();  // the move thread sets the pointer of this window
  if (findDialogWindow()) findDialogClose();  // it is owned by this window
  destroyMenuBar();
  if (g_hWnd) {
    platform::setMessageBoxParent(nullptr);
    destroyWindow(g_hWnd);
    g_hWnd = nullptr;
    g_hWnd2 = nullptr;
  }
  freeImage(&g_hWallPaperBrush);
  if (g_hCursor) {
    destroyCursor(g_hCursor);
    g_hCursor = nullptr;
  }
}
