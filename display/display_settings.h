// The user settings the window, screen-mode and input code read and change, with their static
// defaults. The settings store (which reads and writes the settings file) will own these variables;
// they live here until it lands.
#pragma once

extern int g_nResolution;          // Resolution: rendered screen width; 0 until the screen set-up
extern int g_nResolutionWindow;    // ResolutionWindow
extern int g_nFullScreen;          // FullScreen: 0 window, 1 full screen
extern int g_nScreenAspect;        // ScreenAspect: 0 16:9, 1 4:3
extern int g_nFullMode;            // FullMode 0-4
extern int g_nWindowWidth;         // WindowWidth: client width
extern int g_nWindowHeight;        // WindowHeight: client height
extern int g_nWindowChange;        // WindowChange: 1 fixed frame, 0 resizable
extern int g_nWindowMenu;          // WindowMenu
extern int g_nMenuLock1;           // MenuLock1
extern int g_nWindowPos;           // WindowPos: 0 centre, 1 keep position
extern int g_nWindowMost;          // WindowMost: always on top
extern int g_nClientLeft;          // ClientLeft
extern int g_nClientTop;           // ClientTop
extern int g_nCacheAutoSize;       // CacheAutoSize
extern int g_nCacheMaxSize;        // CacheMaxSize: bytes in memory (MiB in the file)
extern int g_nInterpolation;       // Interpolation 0-7
extern int g_nLimitFPS;            // LimitFPS: 0 paces by the monitor
extern int g_nPowerSaver;          // PowerSaver
extern int g_nTaskTray;            // TaskTray
extern int g_nSystemActive;        // SystemActive: bit 0 setting, bit 1 window active (run time)
extern int g_nCursorClear;         // CursorClear: ms of stillness before the cursor hides; 0 never
extern int g_nCursorMove;          // CursorMove
extern int g_nAlreadyReadSkip;     // AlreadyReadSkip
extern int g_nAlreadyReadAutoSkip; // AlreadyReadAutoSkip: bit 0 setting, higher bits run time
extern char g_szCursorFile[256];   // CursorFile
extern char g_szWallPaper[256];    // WallPaper
extern int g_nOsMajorVersion;      // the operating system's major version, set when the file is read
