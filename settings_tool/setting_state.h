// The settings tool's process-wide state: what the start script told about the game, the window with
// its tab control and description box, the tool-side forms of several settings, the window-size
// figures of the Window page, and what the device probe found.
#pragma once
#include <string>
#include <vector>

#include "platform/ui/dialog_kit.h"
#include "platform/window/window.h"
#include "savedata/settings_store.h"

namespace setting {

// ---- The game, from the command line and the start script ----
extern std::string g_szRestartPath;  // the program to start when the tool closes; empty when started by hand
extern std::string g_szGameClass;    // the game's window class (setWindowText)
extern int g_nBaseWidth, g_nBaseHeight;  // the game's screen size (screen)
extern int g_nNativeWidth2;              // screen's third argument: a second native width
extern int g_bNativeWidth2;              // screen's fourth argument: the second width is in use
// 0 while the start script runs on; 1 a command asked to end; 2 screen succeeded.
extern int g_nStopScript;

// ---- The window ----
extern platform::WindowHandle g_hWnd;
extern ControlWindow g_hTab;
extern ControlWindow g_hHelpText;  // the description box's text
extern int g_nCurrentPage;         // 0 to 4
extern int g_nWheelStep;           // wheel distance that turns a page; 0 turns none
extern int g_nWheelSum;            // wheel distance since the last turn
extern int g_nPreviewClicks;       // clicks on the Message page not taken by a control

// ---- Tool-side forms of settings (settings_forms.h converts them) ----
extern int g_nCursorClearSeconds;                  // CursorClear in seconds
extern int g_nEffectSkipScreen, g_nEffectSkipSystem;  // EffectSkip bit 0 (0 or 1) and bit 1 (0 or 2)
extern int g_nFontBold, g_nFontShadow, g_nFontOutline, g_nFontGradation, g_nFontAntialias;  // FontStyle bits
extern int g_nBgmMinPercent, g_nSeMinPercent;      // BgmMin and SeMin in percent of BgmMax and SeMax
extern std::string g_szCacheSizeText;              // "自動" or "%3dMB": CacheAutoSize and CacheMaxSize

// ---- The Window page's lists and sizes ----
extern std::string g_szResolutionText;             // the resolution combo box's entry
extern std::vector<std::string> g_aResolutionList;
extern int g_bWideList;                            // 1 while the 16:9 list is shown
extern int g_nMaxWindowWidth, g_nMaxWindowHeight;  // largest window of the game's shape
extern int g_nFitWidth, g_nFitHeight;              // largest game-shaped rectangle on the screen
extern int g_bResetBusy;                           // 1 while the reset question is open

// ---- The device probe ----
extern int g_bWideGame;
extern int g_bColor32Ok, g_bColor16Ok;
extern int g_bStrictPow2, g_bSquareOnly, g_bBlendFactor;
extern int g_nVertexShaderMajor, g_nPixelShaderMajor;
extern int g_bHardwareVertexOk;

// HardwareVertex before the settings are read: bit 1 marks a value the file did not give.
constexpr int kHardwareVertexUnread = 2;

// Puts the tool's state back to how a new process starts (also the settings store's defaults).
void resetToolState();

// An atomic setting as the int a control binds (one lock-free word; see SoundSetting).
inline int* settingWord(SoundSetting& s) { return reinterpret_cast<int*>(&s); }

}  // namespace setting
