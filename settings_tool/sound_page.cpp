// Page 4, "サウンド": the sound device, the lowering of music and effects while a voice plays, and
// the seven volumes with their switches.
#include "savedata/settings_store.h"
#include "settings_tool/help_texts.h"
#include "settings_tool/page_rows.h"
#include "settings_tool/setting_state.h"
#include "settings_tool/settings_pages.h"

namespace setting {
namespace {

// A switch with its text left of the box, and the trackbar of its volume on the same row.
struct VolumeRow {
  const char* label;
  // Not a mute in every table: the voice group binds the switch that turns the lowering on here.
  int* mute;
  int* volume;
  const char* muteHelp;
  const char* volumeHelp;
};

// The row tables are locals of buildSoundPage, but the ints they point to are process-wide, so the
// bindings outlive the tables.
void addVolumeRows(int page, ControlWindow group, const VolumeRow* rows, int count, int firstY, int stepY,
                   int min, int max, int step, int tick) {
  for (int i = 0; i < count; ++i) {
    const VolumeRow& r = rows[i];
    // With firstY 20 and stepY 25 the third row has its switch at y 70 and its trackbar five
    // higher, at 65.
    const int y = firstY + stepY * i;
    addCheck(page, group, {r.label, 5, y, r.mute, 1, 0, r.muteHelp, nullptr, BS_LEFTTEXT});
    addTrack(page, group, {nullptr, 0, 0, 60, y - 5, r.volume, min, max, step, tick, "%", r.volumeHelp});
  }
}

}  // namespace

// Page 4 has to match the place of the "サウンド" tab in createFrame, since the tab's selection is
// what selectPage receives.
void buildSoundPage() {
  constexpr int kPage = 4;
  ControlWindow sound = addGroup(kPage, "サウンド設定", 10, 30, 250, 100);
  addCheck(kPage, sound, {"ハードウェアミキシング", 10, 20, settingWord(g_nHardwareSound), 1, 0, kHelpHardwareSound});
  addCheck(kPage, sound, {"グローバルフォーカス", 10, 40, settingWord(g_nGlobalFocus), 1, 0, kHelpGlobalFocus});
  addTrack(kPage, sound, {"ストリームバッファサイズ", 5, 60, 60, 75, settingWord(g_nStreamBufferSize), 32, 128, 8, 8, "KB",
                          kHelpStreamBuffer});

  ControlWindow voice = addGroup(kPage, "ボイス再生中の音量", 10, 140, 250, 110);
  // These trackbars edit percentages, not the stored minimums. giveSettingForms converts them on
  // saving: 50 percent of a BgmMax of 80 stores 40, and a maximum of 0 leaves the stored minimum
  // alone.
  const VolumeRow lowering[] = {
      {"   BGM", settingWord(g_nBgmVolDown), &g_nBgmMinPercent, kHelpBgmVolDown, kHelpBgmMinPercent},
      {"    SE", settingWord(g_nSeVolDown), &g_nSeMinPercent, kHelpSeVolDown, kHelpSeMinPercent},
  };
  addVolumeRows(kPage, voice, lowering, 2, 20, 25, 0, 100, 1, 10);
  // Continues the spacing of the two rows above by hand: 20 + 2 x 25 = 70, so a third lowering row
  // would land on it.
  addTrack(kPage, voice, {"ﾌｪｰﾄﾞ時間", 5, 70, 60, 65, settingWord(g_nFadeVolDown), 0, 1000, 10, 100, "ms", kHelpFadeVolDown});
  // Bound directly as a plain int, where the atomic sound settings need settingWord.
  addCheck(kPage, voice, {"ボイスキャンセル", 10, 90, &g_nVoiceCancel, 1, 0, kHelpVoiceCancel});

  ControlWindow volumes = addGroup(kPage, "基本音量", 270, 30, 250, 190);
  const VolumeRow rows[] = {
      {"MASTER", settingWord(g_nMasterMute), settingWord(g_nMasterVolume), kHelpMasterMute, kHelpMasterVolume},
      {"   BGM", settingWord(g_nBgmMute), settingWord(g_nBgmVolume), kHelpBgmMute, kHelpBgmVolume},
      {"    SE", settingWord(g_nSeMute), settingWord(g_nSeVolume), kHelpSeMute, kHelpSeVolume},
      {"SYS-SE", settingWord(g_nSysSeMute), settingWord(g_nSysSeVolume), kHelpSysSeMute, kHelpSysSeVolume},
      {" VOICE", settingWord(g_nVoMute), settingWord(g_nVoVolume), kHelpVoMute, kHelpVoVolume},
      {"SYS-VO", settingWord(g_nSysVoMute), settingWord(g_nSysVoVolume), kHelpSysVoMute, kHelpSysVoVolume},
      {" MOVIE", settingWord(g_nMovieMute), settingWord(g_nMovieVolume), kHelpMovieMute, kHelpMovieVolume},
  };
  // The count must match the table, as addVolumeRows cannot check it; the seventh row stands at 20
  // + 6 x 25 = 170, inside the group's height of 190.
  addVolumeRows(kPage, volumes, rows, 7, 20, 25, 0, 100, 1, 10);
}

}  // namespace setting
