// Page 2, "システム": processor kernels, system behaviour, the cursor, effects and the confirmation
// dialogs.
#include "savedata/settings_store.h"
#include "settings_tool/help_texts.h"
#include "settings_tool/page_rows.h"
#include "settings_tool/setting_state.h"
#include "settings_tool/settings_pages.h"

namespace setting {

// Fills page 2 with group boxes whose controls are bound directly to the setting variables, so no
// value is read or stored here. Each check row gives its place in the box, its variable, the
// values for checked and unchecked, and its help text. The boxes stand in two columns, at x 10 and
// x 270.
void buildSystemPage() {
  constexpr int kPage = 2;
  ControlWindow cpu = addGroup(kPage, "ＣＰＵ設定", 10, 30, 250, 40);
  const CheckRow cpuRows[] = {
      {"MMX", 10, 20, settingWord(g_nMMX), 1, 0, kHelpMmx},
      {"SSE", 70, 20, settingWord(g_nSSE), 1, 0, kHelpSse},
      {"SSE2", 130, 20, settingWord(g_nSSE2), 1, 0, kHelpSse2},
      {"MT", 190, 20, &g_nThread, 1, 0, kHelpThread},
  };
  addRows(kPage, cpu, cpuRows, addCheck);

  // A box is 20 high plus 20 per line of controls, so three lines take 80, which leaves a gap of
  // 10 before the next box.
  ControlWindow system = addGroup(kPage, "システム設定", 10, 80, 250, 80);
  const CheckRow systemRows[] = {
      {"省電力モードとｽｸﾘｰﾝｾｰﾊﾞｰの抑制", 10, 20, &g_nPowerSaver, 1, 0, kHelpPowerSaver},
      {"最小化時にタスクトレイへ格納", 10, 40, &g_nTaskTray, 1, 0, kHelpTaskTray},
      {"非アクティブ時にシステムを停止", 10, 60, &g_nSystemActive, 1, 0, kHelpSystemActive},
  };
  addRows(kPage, system, systemRows, addCheck);

  ControlWindow cursor = addGroup(kPage, "カーソル設定", 10, 170, 250, 60);
  addTrack(kPage, cursor, {"自動消去", 5, 20, 60, 15, &g_nCursorClearSeconds, 0, 30, 1, 3, "s", kHelpCursorClear});
  addCheck(kPage, cursor, {"自動移動", 10, 40, &g_nCursorMove, 1, 0, kHelpCursorMove});

  // Checked means the effects are shown: the skip bit is clear.
  ControlWindow effect = addGroup(kPage, "エフェクト設定", 270, 30, 250, 40);
  // Unchecked stores 1 for the screen row but 2 for the system row, and the cancel row runs the
  // other way, with 1 for checked.
  const CheckRow effectRows[] = {
      {"画面演出", 10, 20, &g_nEffectSkipScreen, 0, 1, kHelpEffectScreen},
      {"システム", 85, 20, &g_nEffectSkipSystem, 0, 2, kHelpEffectSystem},
      {"キャンセル", 160, 20, &g_nEffectCancel, 1, 0, kHelpEffectCancel},
  };
  addRows(kPage, effect, effectRows, addCheck);

  ControlWindow confirm = addGroup(kPage, "ダイアログ設定", 270, 80, 250, 140);
  // The index ties a switch to its dialog; the position is only layout. A row moved on the page
  // must keep its index.
  int* c = g_anConfirmDialog;
  const CheckRow confirmRows[] = {
      {"セーブ", 10, 20, &c[0], 1, 0, kHelpConfirmSave},
      {"ロード", 10, 40, &c[1], 1, 0, kHelpConfirmLoad},
      {"クイックセーブ", 10, 60, &c[2], 1, 0, kHelpConfirmQSave},
      {"クイックロード", 10, 80, &c[3], 1, 0, kHelpConfirmQLoad},
      {"データ移動", 10, 100, &c[4], 1, 0, kHelpConfirmMove},
      {"データ削除", 10, 120, &c[5], 1, 0, kHelpConfirmDelete},
      {"前の選択肢に戻る", 120, 20, &c[6], 1, 0, kHelpConfirmBack},
      {"次の選択肢へ進む", 120, 40, &c[7], 1, 0, kHelpConfirmNext},
      {"クイックジャンプ", 120, 60, &c[8], 1, 0, kHelpConfirmFormat},
      {"設定の初期化", 120, 80, &c[9], 1, 0, kHelpConfirmReplay},
      {"タイトル画面に戻る", 120, 100, &c[10], 1, 0, kHelpConfirmTitle},
      {"ゲームを終了する", 120, 120, &c[11], 1, 0, kHelpConfirmExit},
  };
  addRows(kPage, confirm, confirmRows, addCheck);
}

}  // namespace setting
