// Definitions of the settings tool's process-wide state and its start values.
#include "settings_tool/setting_state.h"

#include "settings_tool/settings_forms.h"

namespace setting {

// Holds the values that the start script, the device probe, the window procedure and the pages
// share instead of passing them to each other. runSetting calls resetToolState before the start
// script fills in the game's figures, so what stands here only has to be valid until then.
std::string g_szRestartPath;
std::string g_szGameClass;
int g_nBaseWidth = 0, g_nBaseHeight = 0;
int g_nNativeWidth2 = 0, g_bNativeWidth2 = 0;
int g_nStopScript = 0;

platform::WindowHandle g_hWnd = nullptr;
ControlWindow g_hTab = nullptr;
ControlWindow g_hHelpText = nullptr;
int g_nCurrentPage = 0;
int g_nWheelStep = 0;
int g_nWheelSum = 0;
int g_nPreviewClicks = 0;

int g_nCursorClearSeconds = 0;
int g_nEffectSkipScreen = 0, g_nEffectSkipSystem = 0;
int g_nFontBold = 0, g_nFontShadow = 0, g_nFontOutline = 0, g_nFontGradation = 0, g_nFontAntialias = 0;
int g_nBgmMinPercent = 0, g_nSeMinPercent = 0;
std::string g_szCacheSizeText;

std::string g_szResolutionText;
std::vector<std::string> g_aResolutionList;
int g_bWideList = 0;
int g_nMaxWindowWidth = 0, g_nMaxWindowHeight = 0;
int g_nFitWidth = 0, g_nFitHeight = 0;
int g_bResetBusy = 0;

int g_bWideGame = 0;
int g_bColor32Ok = 1, g_bColor16Ok = 1;
int g_bStrictPow2 = 0, g_bSquareOnly = 0, g_bBlendFactor = 0;
int g_nVertexShaderMajor = 0, g_nPixelShaderMajor = 0;
int g_bHardwareVertexOk = 0;

void resetToolState() {
  resetSettings();
  g_szSaveFolder.clear();
  g_szSettingPath.clear();
  // Has to follow resetSettings, which fills the store with defaults; startSetting turns a mark
  // that is still there after the probe into 1.
  g_nHardwareVertex = kHardwareVertexUnread;
  g_szRestartPath.clear();
  g_szGameClass.clear();
  g_nBaseWidth = g_nBaseHeight = g_nNativeWidth2 = g_bNativeWidth2 = 0;
  g_nStopScript = 0;
  // Only forgets the handles; destroying the window is endSetting's work.
  g_hWnd = nullptr;
  g_hTab = g_hHelpText = nullptr;
  g_nCurrentPage = g_nWheelStep = g_nWheelSum = g_nPreviewClicks = 0;
  g_szResolutionText.clear();
  g_aResolutionList.clear();
  g_bWideList = 0;
  g_nMaxWindowWidth = g_nMaxWindowHeight = g_nFitWidth = g_nFitHeight = 0;
  g_bResetBusy = 0;
  g_bWideGame = 0;
  g_bColor32Ok = g_bColor16Ok = 1;
  g_bStrictPow2 = g_bSquareOnly = g_bBlendFactor = 0;
  g_nVertexShaderMajor = g_nPixelShaderMajor = 0;
  g_bHardwareVertexOk = 0;
  // Comes last because it derives the forms from the store just reset; that is why the seconds,
  // font bits, percentages and cache text are not cleared one by one above.
  takeSettingForms();
}

}  // namespace setting
