// Conversions between the settings store and the tool's forms: seconds for CursorClear, one int per
// bit of EffectSkip and FontStyle, BgmMin and SeMin in percent, the cache size as the combo box's
// text, and WindowHeight from the width and the game's shape.
#include "settings_tool/settings_forms.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>

#include "core/error_report.h"
#include "platform/os/clock.h"
#include "savedata/save_state.h"
#include "savedata/settings_file.h"
#include "savedata/settings_store.h"
#include "settings_tool/setting_state.h"

namespace setting {
namespace {

constexpr char kAutoText[] = "自動";

int clampToInt(int64_t v) { return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// part x 100 / whole; a whole of 0 (a file may hold it) reads as 0 percent.
int percentOf(int part, int whole) { return whole == 0 ? 0 : clampToInt(int64_t(part) * 100 / whole); }

}  // namespace

int parseCacheSizeText(const std::string& text) {
  size_t i = text.find_first_not_of(' ');
  int64_t value = 0;
  for (; i != std::string::npos && i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = std::min<int64_t>(value * 10 + (text[i] - '0'), INT32_MAX);
  return int(value);
}

std::string formatCacheSizeText(int autoSize, int mebibytes) {
  if (autoSize != 0) return kAutoText;
  char text[24];
  std::snprintf(text, sizeof text, "%3dMB", mebibytes);
  return text;
}

void takeSettingForms() {
  g_nCursorClearSeconds = g_nCursorClear / 1000;
  g_nEffectSkipScreen = g_nEffectSkip & 1;
  g_nEffectSkipSystem = g_nEffectSkip & 2;
  g_nFontBold = g_nFontStyle & 1;
  g_nFontShadow = (g_nFontStyle >> 1) & 1;
  g_nFontOutline = (g_nFontStyle >> 2) & 1;
  g_nFontGradation = (g_nFontStyle >> 3) & 1;
  g_nFontAntialias = (g_nFontStyle >> 4) & 1;
  g_nBgmMinPercent = percentOf(g_nBgmMin, g_nBgmMax);
  g_nSeMinPercent = percentOf(g_nSeMin, g_nSeMax);
  // The store keeps bytes; the text shows whole MiB.
  g_szCacheSizeText = formatCacheSizeText(g_nCacheAutoSize, g_nCacheMaxSize >> 20);
}

void giveSettingForms() {
  g_nCursorClear = clampToInt(int64_t(g_nCursorClearSeconds) * 1000);
  g_nEffectSkip = g_nEffectSkipScreen | g_nEffectSkipSystem;
  g_nFontStyle = g_nFontBold | g_nFontShadow << 1 | g_nFontOutline << 2 | g_nFontGradation << 3 | g_nFontAntialias << 4;
  // With a maximum of 0 there is no percentage to take: the minimum stays as it is.
  if (g_nBgmMax != 0) g_nBgmMin = clampToInt(int64_t(g_nBgmMinPercent) * g_nBgmMax / 100);
  if (g_nSeMax != 0) g_nSeMin = clampToInt(int64_t(g_nSeMinPercent) * g_nSeMax / 100);
  if (g_szCacheSizeText == kAutoText) {
    g_nCacheAutoSize = 1;
  } else {
    g_nCacheAutoSize = 0;
    g_nCacheMaxSize = clampToInt(int64_t(parseCacheSizeText(g_szCacheSizeText)) << 20);
  }
  const int64_t width = g_nWindowWidth;
  g_nWindowHeight = clampToInt(g_bWideGame && g_nScreenAspect == 0 ? width * 9 / 16 : width * 3 / 4);
}

int loadToolSettings(const char* path) {
  const int result = loadSettingData(path);
  takeSettingForms();
  return result;
}

bool saveToolSettings() {
  // The start script chose no settings file before screen: the game reads none, so nothing is
  // written, the player is told why, and OK ends as after a write (there is nothing to try again).
  if (g_szSettingPath.empty()) {
    showInformationBox(
        "設定ファイルがないため、設定は保存されません。\r\n(開始スクリプトの screen より前に loadSetting がありません)");
    return true;
  }
  giveSettingForms();
  const int hardwareVertex = g_nHardwareVertex;
  if (g_nHardwareVertex & kHardwareVertexUnread) g_nHardwareVertex = 1;
  // The writer adds the time since the start to TotalTime; the tool's own time is no play time.
  const uint32_t startTime = g_dwStartTime;
  g_dwStartTime = platform::timeMs();
  bool saved;
  {
    ReportsBoxedEachTime boxed;
    saved = saveSettingData();
  }
  g_dwStartTime = startTime;
  g_nHardwareVertex = hardwareVertex;
  return saved;
}

}  // namespace setting
