// The "画面" menu as data (nine menus rebuilt on every show), its command handlers, and the frame's
// aspect-keeping sizing rules.
#pragma once
#include <string>
#include <vector>

#include "display/screen_modes.h"

struct MenuItem {
  int id = 0;
  std::string text;  // Shift-JIS
  int submenu = -1;  // index into g_hMenu for an item that opens a submenu
  bool separator = false;
  bool radio = false;
  bool checked = false;
  bool enabled = true;
  bool rightJustify = false;
};
struct Menu {
  std::vector<MenuItem> items;
};

// The bar, the "画面" popup, its submenus screen mode, window size, window position, full-screen
// mode, scaling, vertical sync, and a spare.
extern Menu g_hMenu[9];
extern int g_nCheckedSizeItem;

// Edges of a sizing drag (wParam of WM_SIZING).
constexpr int WMSZ_LEFT = 1, WMSZ_RIGHT = 2, WMSZ_TOP = 3, WMSZ_TOPLEFT = 4, WMSZ_TOPRIGHT = 5, WMSZ_BOTTOM = 6,
              WMSZ_BOTTOMLEFT = 7, WMSZ_BOTTOMRIGHT = 8;

void updateFixedSizeMenuItem();
// Window-frame sizing: a proposed outer rectangle made to keep the aspect within the size limits.
void sizeWindowRect(int edge, RECT& rect);
void toggleWindowChange(int toggle, int apply);
void setWindowSizeIndex(int index);
void setWindowPosMode(int value);
void toggleWindowMost();
void setFullMode(int mode);
void setInterpolation(int filter);
void setVSyncWait(int mode);
