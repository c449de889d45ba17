// Static defaults of the display, cursor and play-mode settings (see display_settings.h).
#include "display/display_settings.h"

int g_nResolution = 0;
int g_nResolutionWindow = 1;
int g_nFullScreen = 0;
int g_nScreenAspect = 0;
int g_nFullMode = 3;
int g_nWindowWidth = 0;
int g_nWindowHeight = 0;
int g_nWindowChange = 0;
int g_nWindowMenu = 1;
int g_nMenuLock1 = 1;
int g_nWindowPos = 0;
int g_nWindowMost = 0;
int g_nClientLeft = 0;
int g_nClientTop = 0;
int g_nCacheAutoSize = 1;
int g_nCacheMaxSize = 0;
int g_nInterpolation = 0;
int g_nLimitFPS = 0;
int g_nPowerSaver = 1;
int g_nTaskTray = 0;
int g_nSystemActive = 0;
int g_nCursorClear = 5000;
int g_nCursorMove = 1;
int g_nAlreadyReadSkip = 0;
int g_nAlreadyReadAutoSkip = 0;
char g_szCursorFile[256] = "";
char g_szWallPaper[256] = "";
int g_nOsMajorVersion = 0;
