// Page 1, "グラフィック": image cache, vertex processing and shaders, the scaling filter, texture
// limits and colours, and vertical sync; controls the device cannot use stay disabled.
#include "platform/ui/dialog_kit.h"
#include "savedata/settings_store.h"
#include "settings_tool/help_texts.h"
#include "settings_tool/page_rows.h"
#include "settings_tool/setting_state.h"
#include "settings_tool/settings_pages.h"

namespace setting {

// Builds one settings page from group boxes and rows whose controls are bound straight to the
// global settings, then disables what the device flags rule out. Those flags and settings must be
// in place before buildGraphicsPage runs, because it reads them while making the controls. The
// scaling radios are judged again later, through updateInterpolationRadios, when the shader box
// changes.
ComboBox g_cacheCombo;

namespace {

// Indexed by the value each radio gives g_nInterpolation; null until the page is built. The radios
// live in a deque that grows at its end, so adding more controls leaves these pointers good.
RadioButton* g_apInterpolation[8] = {};

// The setting holds one of these texts, not an index, so the leading spaces belong to the value:
// the third entry is stored as " 32MB".
const std::vector<std::string>& cacheSizeList() {
  static const std::vector<std::string> list = {"自動", "  0MB", " 32MB", " 64MB", "128MB", "256MB", "512MB"};
  return list;
}

// With no control or no selection (-1) the setting keeps its text.
void onCacheSizeChange() {
  const int index = g_cacheCombo.hWnd ? g_cacheCombo.hWnd->selection : -1;
  if (index >= 0 && index < int(cacheSizeList().size())) g_szCacheSizeText = cacheSizeList()[size_t(index)];
}

}  // namespace

void refillCacheCombo() { fillComboBox(g_cacheCombo, cacheSizeList(), g_szCacheSizeText.c_str(), nullptr, &onCacheSizeChange); }

// Without shaders, modes 3 to 7 cannot stay chosen: a stored 5 becomes 2, or 0 when the OS major
// version is 5 or lower. The radios are then bound again because the value may have changed under
// them.
void updateInterpolationRadios() {
  if (g_nPixelShader == 0 && g_nInterpolation > 2) g_nInterpolation = g_nOsMajorVersion <= 5 ? 0 : 2;
  for (int i = 0; i < 8; ++i) {
    RadioButton* radio = g_apInterpolation[i];
    if (!radio) continue;
    bindRadioButton(*radio, &g_nInterpolation, i, nullptr);
    // The shader major version must be greater than this number: modes 3 to 6 need 2, mode 7 needs
    // 3, and -1 marks modes that need no shader. With version 2 and shaders on, only mode 7 is
    // disabled.
    const int needs = i == 7 ? 2 : i >= 3 ? 1 : -1;
    enableControl(radio->hWnd, needs < 0 || (g_nPixelShaderMajor > needs && g_nPixelShader != 0));
  }
}

void buildGraphicsPage() {
  constexpr int kPage = 1;
  ControlWindow graphics = addGroup(kPage, "グラフィック設定", 10, 30, 250, 100);
  createToolComboBox(g_cacheCombo, g_hWnd, graphics, "画像キャッシュサイズ ", 10, 20, 60);
  setControlHelp(g_cacheCombo.hWnd, g_hHelpText, kHelpCacheSize);
  refillCacheCombo();
  addCheck(kPage, graphics, {"画像先読みキャッシュ", 10, 40, &g_bLookaHead, 1, 0, kHelpLookAhead});
  CheckBox& vertex = addCheck(kPage, graphics, {"ハードウェア頂点処理", 10, 60, &g_nHardwareVertex, 1, 0, kHelpHardwareVertex});
  enableControl(vertex.hWnd, g_bHardwareVertexOk != 0);
  CheckBox& shader = addCheck(
      kPage, graphics, {"ピクセルシェーダー", 10, 80, &g_nPixelShader, 1, 0, kHelpPixelShader, &updateInterpolationRadios});
  // Version 1 is enough for this box, though modes 3 to 7 stay disabled with it.
  enableControl(shader.hWnd, g_nPixelShaderMajor != 0);

  ControlWindow scaling = addGroup(kPage, "画面拡大縮小補間", 10, 140, 250, 100);
  const RadioRow scalingRows[] = {
      {"Driver", 10, 20, &g_nInterpolation, 0, kHelpDriver, true},
      {"NearestNeighbor", 10, 40, &g_nInterpolation, 1, kHelpNearestNeighbor},
      {"BiLinear", 10, 60, &g_nInterpolation, 2, kHelpBiLinear},
      {"BiLinearSharp", 10, 80, &g_nInterpolation, 3, kHelpBiLinearSharp},
      {"Lanczos1", 140, 20, &g_nInterpolation, 4, kHelpLanczos1},
      {"BiQuad", 140, 40, &g_nInterpolation, 5, kHelpBiQuad},
      {"BiCubic", 140, 60, &g_nInterpolation, 6, kHelpBiCubic},
      {"Lanczos2", 140, 80, &g_nInterpolation, 7, kHelpLanczos2},
  };
  // Row i must carry the own value i, since updateInterpolationRadios binds by index.
  for (int i = 0; i < 8; ++i) g_apInterpolation[i] = &addRadio(kPage, scaling, scalingRows[i]);

  ControlWindow texture = addGroup(kPage, "テクスチャーサイズ", 270, 30, 250, 80);
  const RadioRow textureRows[] = {
      {"自動", 10, 20, &g_nTextureMax, 0, kHelpTextureAuto, true},
      {"256x256", 90, 20, &g_nTextureMax, 256, kHelpTexture256},
      {"1024x1024", 170, 20, &g_nTextureMax, 1024, kHelpTexture1024},
  };
  addRows(kPage, texture, textureRows, addRadio);
  CheckBox& pow2 = addCheck(kPage, texture, {"２の累乗に制限", 10, 40, &g_nTexturePow2, 1, 0, kHelpTexturePow2});
  enableControl(pow2.hWnd, !g_bStrictPow2);
  CheckBox& square = addCheck(kPage, texture, {"正方形に制限", 130, 40, &g_nTextureSquare, 1, 0, kHelpTextureSquare});
  enableControl(square.hWnd, !g_bSquareOnly);
  addCheck(kPage, texture, {"ミップマップ", 10, 60, &g_nMipMap, 1, 0, kHelpMipMap});

  ControlWindow color = addGroup(kPage, "テクスチャーカラー", 270, 120, 250, 80);
  RadioButton& color32 = addRadio(kPage, color, {"32bit (Full Color)", 10, 20, &g_nColorMode, 0, kHelpColor32, true});
  enableControl(color32.hWnd, g_bColor32Ok != 0);
  RadioButton& color16 = addRadio(kPage, color, {"16bit (High Color)", 10, 40, &g_nColorMode, 1, kHelpColor16});
  enableControl(color16.hWnd, g_bColor16Ok != 0);
  CheckBox& blend = addCheck(kPage, color, {"テクスチャーカラーブレンド", 10, 60, &g_nColorBlend, 1, 0, kHelpColorBlend});
  enableControl(blend.hWnd, g_bBlendFactor != 0);

  ControlWindow vsync = addGroup(kPage, "垂直同期待ち", 270, 210, 250, 40);
  const RadioRow vsyncRows[] = {
      {"同期無効", 10, 20, &g_nVSyncWait, 0, kHelpVSyncOff, true},
      {"Hardware", 90, 20, &g_nVSyncWait, 1, kHelpVSyncHardware},
      {"Software", 170, 20, &g_nVSyncWait, 2, kHelpVSyncSoftware},
  };
  addRows(kPage, vsync, vsyncRows, addRadio);
  // Comes last because it needs the radios made above; it sets their first enabled state.
  updateInterpolationRadios();
}

}  // namespace setting
