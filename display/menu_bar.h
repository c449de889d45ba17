// The "画面" menu as data (nine menus rebuilt on every show), its command handlers, and the frame's
// aspect-keeping sizing rules.
#pragma once
#include <string>
#include <vector>

#include "display/screen_modes.h"
#include "platform/ui/menu_strip.h"

// An item and a menu as data; the window's menu strip draws them as they stand.
using MenuItem = platform::MenuItem;
using Menu = platform::Menu;

// The bar, the "画面" popup, its submenus screen mode, window size, window position, full-screen
// mode, scaling, vertical sync, and a spare.
extern Menu g_hMenu[9];
extern int g_nCheckedSizeItem;

// Also after the frame (the desktop) sized the window: the menu shows the size it has now.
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
