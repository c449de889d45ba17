// The main window: its creation (one copy per class; never while the settings tool runs), the
// extras the screen command installs, its window procedure, the wallpaper around the picture and
// the teardown at exit.
#pragma once
#include <cstdint>
#include <string>

#include "platform/window/cursor.h"
#include "platform/window/message_pump.h"
#include "platform/window/window.h"

struct Image;
using MSG = platform::Message;

// The tool registered for button help texts: its rectangle in client coordinates and its text.
struct ToolTipInfo {
  platform::Rect rect;
  std::string text;
  int registered = 0;
  int button = -1;  // the button whose help text it shows
};

// What stands for the notification-area icon: minimising (see mainWndProc's WM_SIZE).
struct TrayIconInfo {
  platform::WindowHandle window = nullptr;
  uint32_t callbackMessage = 0;
  char tip[128] = "";
  int shown = 0;
};

constexpr uint32_t WM_TRAYICON = WM_APP + 100;
extern const char kSettingToolClassName[];  // "Engine Setting"

extern char g_szClassName[256];
extern platform::WindowHandle g_hWnd;
extern platform::WindowHandle g_hWnd2;     // the "MenuBer" popup
extern ToolTipInfo g_tiToolTip;
extern TrayIconInfo g_nidTray;
extern int g_nSizeState;                   // 1 minimised, 2 maximised, 4 just restored from maximised
extern int g_nCloseRequest;                // 1 close button, 2 close button while minimised
extern int g_nMenuBarShown;                // 0 hidden, 1 by the mouse at the top edge, 2 by Alt
extern int g_bMenuInWindow;
extern int g_nWheelDelta;                  // 120 / wheel-scroll lines
extern Image* g_hWallPaperBrush;           // the wallpaper tiled around the picture; null: black
extern platform::CursorHandle g_hCursor;   // custom cursor
extern uint32_t g_nFindMsg;
extern int g_bFindEvent;
extern MSG* g_pMsg;                        // the message record every pump shares

platform::WindowHandle createMainWindow();
platform::WindowHandle initWindowExtras();
intptr_t mainWndProc(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
int createWallPaperBrush();
void destroyMainWindow();
// Hides the menu-bar popup when the settings no longer let it appear (the bar was fixed in the
// window or switched off while it showed): it must not stay over the picture.
void hideMenuPopupUnlessAllowed();
// A close request the minimised window had (a taskbar's) is answered in the window: it comes back to
// the front, so that what the script asks then is seen.
void showWindowForCloseRequest();
// The image-cache budget for the available physical memory (bytes), given the current budget.
int chooseCacheBudget(uint64_t availableBytes, int currentBudget);
