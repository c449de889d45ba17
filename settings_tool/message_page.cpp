// Page 3, "メッセージ": text speed and display, auto and skip modes, the message font and the
// message window's opacity. The preview of the message display lies below its groups.
#include "savedata/settings_store.h"
#include "settings_tool/help_texts.h"
#include "settings_tool/page_rows.h"
#include "settings_tool/setting_state.h"
#include "settings_tool/settings_pages.h"
#include "sprite/font_list.h"

namespace setting {

ComboBox g_fontCombo;

// A saved face this machine lacks shows as the face the game draws with instead; the saved name
// stays until the player picks another.
void refillFontCombo() {
  const std::vector<std::string> faces = listMessageFonts();
  fillComboBox(g_fontCombo, faces, fontFaceShownAs(g_szFontFile, faces).c_str(), nullptr, nullptr);
}

void buildMessagePage() {
  constexpr int kPage = 3;
  ControlWindow message = addGroup(kPage, "メッセージ設定", 10, 30, 250, 80);
  addTrack(kPage, message, {"表示間隔", 5, 20, 60, 15, &g_nTextSpeed, 0, 100, 1, 10, "ms", kHelpTextSpeed});
  const CheckRow messageRows[] = {
      {"句読点ウェイト", 10, 40, &g_nPointWait, 4, 0, kHelpPointWait},
      {"既読瞬間表示", 125, 40, &g_nAlreadyReadMoment, 1, 0, kHelpReadMoment},
      {"表示中クリック", 10, 60, &g_nMessageClick, 1, 0, kHelpMessageClick},
      {"フェード表示", 125, 60, &g_nMessageFade, 1, 0, kHelpMessageFade},
  };
  addRows(kPage, message, messageRows, addCheck);

  ControlWindow autoMode = addGroup(kPage, "オートモード設定", 10, 120, 250, 80);
  const TrackRow autoTracks[] = {
      {"基本時間", 5, 20, 60, 15, &g_nAutoWait, 0, 2500, 10, 250, "ms", kHelpAutoWait},
      {"文字時間", 5, 40, 60, 35, &g_nAutoChar, 0, 250, 1, 25, "ms", kHelpAutoChar},
  };
  addRows(kPage, autoMode, autoTracks, addTrack);
  const CheckRow autoRows[] = {
      {"選択肢で停止", 10, 60, &g_nSelectAutoMode, 1, 0, kHelpSelectAutoMode},
      {"ボイスウェイト", 125, 60, &g_nVoiceWait, 1, 0, kHelpVoiceWait},
  };
  addRows(kPage, autoMode, autoRows, addCheck);

  // Checked means skipping stops at unread text.
  ControlWindow skip = addGroup(kPage, "スキップモード設定", 270, 30, 250, 60);
  const CheckRow skipRows[] = {
      {"未読で停止", 10, 20, &g_nAlreadyReadSkip, 0, 1, kHelpUnreadStop},
      {"選択肢で停止", 10, 40, &g_nSelectSkipMode, 1, 0, kHelpSelectSkipMode},
      {"既読自動スキップ", 125, 40, &g_nAlreadyReadAutoSkip, 1, 0, kHelpReadAutoSkip},
  };
  addRows(kPage, skip, skipRows, addCheck);

  ControlWindow font = addGroup(kPage, "フォント設定", 270, 100, 250, 80);
  createToolComboBox(g_fontCombo, g_hWnd, font, "フォントファイル ", 10, 20, 130);
  setControlHelp(g_fontCombo.hWnd, g_hHelpText, kHelpFontFile);
  // The chosen face's name goes straight into the setting.
  g_fontCombo.text = g_szFontFile;
  refillFontCombo();
  const CheckRow fontRows[] = {
      {"太文字", 10, 40, &g_nFontBold, 1, 0, kHelpFontBold},
      {"影文字", 90, 40, &g_nFontShadow, 1, 0, kHelpFontShadow},
      {"縁文字", 170, 40, &g_nFontOutline, 1, 0, kHelpFontOutline},
      {"グラデーション", 10, 60, &g_nFontGradation, 1, 0, kHelpFontGradation},
      {"アンチエイリアス", 125, 60, &g_nFontAntialias, 1, 0, kHelpFontAntialias},
  };
  addRows(kPage, font, fontRows, addCheck);

  ControlWindow window = addGroup(kPage, "メッセージウィンドウ設定", 270, 190, 250, 40);
  addTrack(kPage, window, {"不透明度", 5, 20, 60, 15, &g_nWindowAlpha, 0, 100, 1, 10, "%", kHelpWindowAlpha});
}

}  // namespace setting
