// The buttons under the pages: 初期化 puts the settings back to their defaults (after asking), OK
// writes the settings file and ends once it is written, 適用 writes it and stays, キャンセル ends
// without writing.
#include <cstdio>
#include <string>

#include "core/error_report.h"
#include "platform/window/message_pump.h"
#include "savedata/settings_store.h"
#include "settings_tool/page_rows.h"
#include "settings_tool/setting_state.h"
#include "settings_tool/settings_forms.h"
#include "settings_tool/settings_pages.h"

namespace setting {
namespace {

// Defaults as this game and this machine give them; the play time, the cache budget and the two
// files stay.
void restoreDefaults() {
  const uint32_t totalTime = g_nTotalTime;
  const int cacheMaxSize = g_nCacheMaxSize;
  const std::string cursorFile = g_szCursorFile, wallPaper = g_szWallPaper;
  resetSettings();
  g_nTotalTime = totalTime;
  g_nCacheMaxSize = cacheMaxSize;
  std::snprintf(g_szCursorFile, sizeof g_szCursorFile, "%s", cursorFile.c_str());
  std::snprintf(g_szWallPaper, sizeof g_szWallPaper, "%s", wallPaper.c_str());
  g_nWindowWidth = g_nResolution = g_nBaseWidth;
  g_nWindowHeight = g_nBaseHeight;
  g_nInterpolation = g_nOsMajorVersion <= 5 ? 0 : 2;
  g_nTextureMax = g_bStrictPow2 ? 256 : 0;
  g_nHardwareVertex = g_bHardwareVertexOk;
  g_nVertexShader = g_nVertexShaderMajor != 0 ? 1 : 0;
  g_nPixelShader = g_nPixelShaderMajor != 0 ? 1 : 0;
  g_nColorBlend = g_bBlendFactor;
  takeSettingForms();
}

}  // namespace

void onResetButton(int) {
  if (g_bResetBusy) return;
  g_bResetBusy = 1;
  enableControl(g_hTab, false);
  const int answer = showConfirmBox("初期化しますか？");
  enableControl(g_hTab, true);
  if (answer != IDYES) {
    g_bResetBusy = 0;
    return;
  }
  restoreDefaults();
  onAspectChange();
  rebindPageControls();
  setupWidthTrackbar();
  refillCacheCombo();
  refillFontCombo();
  onMenuBarChange();
  updateInterpolationRadios();
  g_bResetBusy = 0;
}

// A write that failed keeps the tool open with the player's choices, to be tried again (or left by
// キャンセル); ending would lose them.
void onOkButton(int) {
  if (saveToolSettings()) platform::postQuitMessage(0);
}

void onApplyButton(int) { saveToolSettings(); }

void onCancelButton(int) { platform::postQuitMessage(0); }

}  // namespace setting
