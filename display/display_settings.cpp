// Static defaults of the display, cursor and play-mode settings (see display_settings.h); those the
// renderer reads as well are defined with the renderer's stand-ins (renderer_hooks.cpp).
#include "display/display_settings.h"

int g_nResolutionWindow = 1;
int g_nWindowChange = 0;
int g_nWindowMenu = 1;
int g_nMenuLock1 = 1;
int g_nWindowPos = 0;
int g_nWindowMost = 0;
int g_nClientLeft = 0;
int g_nClientTop = 0;
int g_nCacheAutoSize = 1;
int g_nPowerSaver = 1;
int g_nTaskTray = 0;
int g_nSystemActive = 0;
int g_nCursorClear = 5000;
int g_nCursorMove = 1;
int g_nAlreadyReadSkip = 0;
int g_nAlreadyReadAutoSkip = 0;
char g_szCursorFile[256] = "";
char g_szWallPaper[256] = "";
