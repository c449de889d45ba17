// The menu-bar and window-frame calls the window code makes: the frame metrics, the menu bar
// shown, fixed or floating, and the placement messages of the main window.
#pragma once
#include <cstdint>

#include "platform/window/window.h"

extern int g_nFrameExtraWidth;   // window width minus client width
extern int g_nFrameExtraHeight;  // window height minus client height
extern int g_nFrameTop;          // caption height plus the top frame

// Recomputes the three frame metrics from WindowChange and whether the menu is in the window.
void updateFrameMetrics();
void buildMenuBar(int recreateBrush);
void toggleWindowMenu();
void toggleMenuLock();
void onWindowPosChanging(intptr_t lParam);
void onWindowSizing(uintptr_t edge, intptr_t lParam);
// WM_GETMINMAXINFO: the smallest window-size entry and the largest client size, as outer sizes.
void onGetMinMaxInfo(intptr_t lParam);
// A menu command id; false when the id is unknown.
bool onMenuCommand(int id);
void destroyMenuBar();
intptr_t menuBarWndProc(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
