// Every control of the five pages changes the setting it stands for: each change, applied, gives
// the file the store's writer gives for the changed settings (byte for byte). Also the dependent
// controls, the resolution list and the reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "savedata/settings_store.h"
#include "setting_fixture.h"
#include "support/monitor.h"
#include "settings_tool/setting_state.h"
#include "settings_tool/settings_pages.h"
#include "settings_tool/setting_startup.h"

namespace {

using namespace setting;
using Lines = std::vector<std::pair<std::string, std::string>>;

// The game the pages are tested with: its own size is 1280 x 720 and it also uses a second width
// of 1920, which is why WindowPage expects the DBD mark on both the 1280 and the 1920 entry.
constexpr char kPagesGame[] = "setWindowText \"TestGame\"\nloadSetting \"maker\", \"game\"\nscreen 1280, 720, 1920, 1\n";

// Starts the tool over a settings file the store's writer made, works its controls as a user
// would, and compares the whole file after each apply. Because whole texts are compared, a change
// that also touches a setting its case does not name fails the test.
class SettingsPagesTest : public SettingTest {
 protected:
  // The game's settings file as the store writes it; the tool started over it.
  void startOverFile(const Lines& values = {}) {
    // The settings globals are used here to produce the file's text. Resolution and window size
    // are set to the game's own 1280 x 720, so that an apply later brings no differences beyond
    // the changes under test.
    resetSettings();
    g_nTextureMax = 0;
    g_nResolution = g_nWindowWidth = 1280;
    g_nWindowHeight = 720;
    // Kept as the baseline: the expected files are this text with some lines replaced. The given
    // values are already in it, so cases list what changed since the start.
    fileText = withSettings(storeSettingText(), values);
    writeSettings(fileText);
    // The globals used to make the text are reset after it is on disk, so that what the tool shows
    // after start() comes from the file and not from values left over here.
    resetToolState();
    writeGame(kPagesGame);
    // An ASSERT leaves this helper, not the test that called it, so the calling test runs on after
    // a failed start and its later failures may only be consequences of this one. The box text in
    // the next line is read only when there is a box.
    ASSERT_TRUE(start());
    ASSERT_TRUE(boxes.empty()) << boxes[0];
  }
  // The group tells apart controls that share a caption, such as 選択肢で停止 on the Message page or BGM
  // on the Sound page; for other captions it stays empty. Leading blanks in a caption belong to it
  // and must be given.
  void click(ControlKind kind, const char* text, const char* group = "") { userClickControl(control(kind, text, group)); }
  void check(const char* text, const char* group = "") { click(ControlKind::CheckBox, text, group); }
  void radio(const char* text) { click(ControlKind::RadioButton, text); }
  // The bar is looked up by the address of the variable it edits. The position is in the bar's own
  // steps, which need not be the unit of the file: 12 on the window width gives 960, and 100 on
  // the auto wait gives 1000.
  void move(int* setting, int position) {
    Trackbar* bar = trackbarFor(setting);
    ASSERT_NE(bar, nullptr);
    userMoveTrackbar(bar->hWnd, position);
  }
  void apply() { click(ControlKind::PushButton, "適用"); }
  // The default face, "ＭＳ ゴシック", is not installed: the list shows the installed face the game
  // draws with instead, and the saved name stays as it is.
  void expectFontShownAs(const std::string& face) {
    // The face has to be in the list on the machine that runs the test; the ASSERT stops before an
    // end iterator is turned into an index.
    const std::vector<std::string>& items = g_fontCombo.hWnd->items;
    const auto it = std::find(items.begin(), items.end(), face);
    ASSERT_NE(it, items.end()) << items.size();
    EXPECT_EQ(g_fontCombo.hWnd->selection, int(it - items.begin()));
    EXPECT_EQ(std::string(g_szFontFile), "ＭＳ ゴシック");
  }

  struct Change {
    const char* what;
    // Runs before the apply, so it can also check the state the step before left behind, as the
    // 800 x 600 step does with the 4:3 list.
    std::function<void()> act;
    // Empty when the file must stay as it was, as for the font step, which only looks at the list.
    Lines lines;  // the settings lines the change gives
  };
  // Each change then 適用: the file is the first file with every change so far.
  void runChanges(int page, const std::vector<Change>& changes) {
    // The page is turned once, so each list of changes has to stay with the controls of one page.
    showPage(page);
    Lines expected;
    for (const Change& c : changes) {
      c.act();
      apply();
      // Pairs are appended and not merged, so a key can occur more than once and the later pair
      // has to win: on the window page WindowHeight goes 960, 600, 720. Reordering the steps of a
      // page therefore changes what is expected.
      expected.insert(expected.end(), c.lines.begin(), c.lines.end());
      EXPECT_EQ(readSettings(), withSettings(fileText, expected)) << c.what;
    }
  }
  std::string fileText;
};

// The steps build on each other. While the window is fitted to the resolution, choosing 800 x 600
// also sets the window size, and the width bar is closed; "fit off" has to come before "width
// 960", which then leaves Resolution at 800.
TEST_F(SettingsPagesTest, WindowPage) {
  startOverFile();
  EXPECT_EQ(g_resolutionCombo.hWnd->items.size(), 10u);
  EXPECT_EQ(g_resolutionCombo.hWnd->items[5], "1280 x  720 DBD");
  EXPECT_EQ(g_resolutionCombo.hWnd->items[9], "1920 x 1080 DBD");
  EXPECT_EQ(g_resolutionCombo.hWnd->selection, 5);
  // Closed because the fit to the resolution is on at the start; the last line of the test finds
  // it open after "fit off".
  EXPECT_FALSE(trackbarFor(&g_nWindowWidth)->hWnd->enabled);
  runChanges(0, {
      {"full screen", [&] { radio("フルスクリーン"); }, {{"FullScreen", "1"}}},
      // 4:3 on a 1920 x 1080 screen: fit width 1440, the resolution stays 1280.
      {"4:3", [&] { radio("４：３比率"); }, {{"ScreenAspect", "1"}, {"WindowHeight", "960"}}},
      {"800 x 600",
       [&] {
         EXPECT_EQ(g_resolutionCombo.hWnd->items,
                   (std::vector<std::string>{" 400 x  300", " 640 x  480", " 800 x  600", " 960 x  720", "1024 x  768",
                                             "1200 x  900", "1280 x  960 DBD", "1400 x 1050", "1440 x 1080"}));
         // The width 1280 is kept across the change of shape and only its height follows, 1280 x 3
         // / 4 = 960, so the chosen entry moves from place 5 of the 16:9 list to place 6 of the
         // 4:3 list.
         EXPECT_EQ(g_resolutionCombo.hWnd->selection, 6);
         userSelectItem(g_resolutionCombo.hWnd, 2);
       },
       {{"Resolution", "800"}, {"WindowWidth", "800"}, {"WindowHeight", "600"}}},
      {"fit off", [&] { check("スクリーン解像度に合わせる"); }, {{"ResolutionWindow", "0"}}},
      {"width 960", [&] { move(&g_nWindowWidth, 12); }, {{"WindowWidth", "960"}, {"WindowHeight", "720"}}},
      {"Full2", [&] { radio("Full2"); }, {{"FullMode", "1"}}},
      {"fixed size", [&] { check("起動中のサイズを固定"); }, {{"WindowChange", "1"}}},
      {"menu off",
       [&] {
         // Without the menu bar there is nothing to keep fixed, so the box for fixing it is
         // disabled, but its own setting is not changed: WindowMenu is the one line that differs.
         check("設定変更メニューバー表示");
         EXPECT_FALSE(control(ControlKind::CheckBox, "設定変更メニューバー固定")->enabled);
       },
       {{"WindowMenu", "0"}}},
      {"keep place", [&] { radio("座標を保持"); }, {{"WindowPos", "1"}}},
      {"top most", [&] { check("常に最前面で表示"); }, {{"WindowMost", "1"}}},
      {"no start dialog", [&] { check("次回起動時に起動設定画面を表示する"); }, {{"StartingSetUp", "0"}}},
  });
  EXPECT_TRUE(trackbarFor(&g_nWindowWidth)->hWnd->enabled);
}

// BiCubic is chosen before the pixel shader is turned off, so that the fallback has a shader
// filter to replace: Interpolation goes to 6 and then, with the shader box cleared, to 2. Picking
// a cache size also turns the automatic size off.
TEST_F(SettingsPagesTest, GraphicsPage) {
  startOverFile();
  auto radioEnabled = [&](const char* text) { return control(ControlKind::RadioButton, text)->enabled; };
  EXPECT_TRUE(radioEnabled("Lanczos2"));
  runChanges(1, {
      {"cache 128", [&] { userSelectItem(g_cacheCombo.hWnd, 4); }, {{"CacheAutoSize", "0"}, {"CacheMaxSize", "128"}}},
      {"lookahead", [&] { check("画像先読みキャッシュ"); }, {{"LookaHead", "0"}}},
      {"vertex", [&] { check("ハードウェア頂点処理"); }, {{"HardwareVertex", "0"}}},
      {"bicubic", [&] { radio("BiCubic"); }, {{"Interpolation", "6"}}},
      // Without pixel shaders a shader filter falls back to BiLinear, and the shader filters close.
      {"no shader", [&] { check("ピクセルシェーダー"); }, {{"PixelShader", "0"}, {"Interpolation", "2"}}},
      {"1024", [&] { radio("1024x1024"); }, {{"TextureMax", "1024"}}},
      {"pow2", [&] { check("２の累乗に制限"); }, {{"TexturePow2", "1"}}},
      {"square", [&] { check("正方形に制限"); }, {{"TextureSquare", "1"}}},
      {"mipmap", [&] { check("ミップマップ"); }, {{"MipMap", "0"}}},
      {"16 bit", [&] { radio("16bit (High Color)"); }, {{"ColorMode", "1"}}},
      {"blend", [&] { check("テクスチャーカラーブレンド"); }, {{"ColorBlend", "0"}}},
      {"no vsync", [&] { radio("同期無効"); }, {{"VSyncWait", "0"}}},
  });
  // The shader is still off after the last step, so the five shader filters must be closed and the
  // other three open, with the fallback visible on the BiLinear button as well as in the file.
  for (const char* name : {"BiLinearSharp", "Lanczos1", "BiQuad", "BiCubic", "Lanczos2"}) EXPECT_FALSE(radioEnabled(name));
  for (const char* name : {"Driver", "NearestNeighbor", "BiLinear"}) EXPECT_TRUE(radioEnabled(name));
  EXPECT_TRUE(control(ControlKind::RadioButton, "BiLinear")->checked);
}

TEST_F(SettingsPagesTest, SystemPage) {
  startOverFile();
  // Each box is clicked once, so the value written is the opposite of its default. EffectSkip
  // holds two boxes as bits, screen 1 and system 2, giving 1 and then 1 + 2 = 3. Two keys do not
  // match their captions: the quick jump box writes ConfirmFormat and the box for resetting the
  // settings writes ConfirmReplay.
  runChanges(2, {
      {"mmx", [&] { check("MMX"); }, {{"MMX", "0"}}},
      {"sse", [&] { check("SSE"); }, {{"SSE", "0"}}},
      {"sse2", [&] { check("SSE2"); }, {{"SSE2", "0"}}},
      {"threads", [&] { check("MT"); }, {{"Thread", "0"}}},
      {"power", [&] { check("省電力モードとｽｸﾘｰﾝｾｰﾊﾞｰの抑制"); }, {{"PowerSaver", "0"}}},
      {"tray", [&] { check("最小化時にタスクトレイへ格納"); }, {{"TaskTray", "1"}}},
      {"inactive", [&] { check("非アクティブ時にシステムを停止"); }, {{"SystemActive", "1"}}},
      {"cursor 2 s", [&] { move(&g_nCursorClearSeconds, 2); }, {{"CursorClear", "2000"}}},
      {"cursor move", [&] { check("自動移動"); }, {{"CursorMove", "0"}}},
      {"screen effects", [&] { check("画面演出"); }, {{"EffectSkip", "1"}}},
      {"system effects", [&] { check("システム"); }, {{"EffectSkip", "3"}}},
      {"effect cancel", [&] { check("キャンセル"); }, {{"EffectCancel", "0"}}},
      {"confirm save", [&] { check("セーブ"); }, {{"ConfirmSave", "0"}}},
      {"confirm load", [&] { check("ロード"); }, {{"ConfirmLoad", "0"}}},
      {"confirm qsave", [&] { check("クイックセーブ"); }, {{"ConfirmQSave", "0"}}},
      {"confirm qload", [&] { check("クイックロード"); }, {{"ConfirmQLoad", "0"}}},
      {"confirm move", [&] { check("データ移動"); }, {{"ConfirmMove", "1"}}},
      {"confirm delete", [&] { check("データ削除"); }, {{"ConfirmDelete", "0"}}},
      {"confirm back", [&] { check("前の選択肢に戻る"); }, {{"ConfirmBack", "0"}}},
      {"confirm next", [&] { check("次の選択肢へ進む"); }, {{"ConfirmNext", "0"}}},
      {"confirm jump", [&] { check("クイックジャンプ"); }, {{"ConfirmFormat", "0"}}},
      {"confirm reset", [&] { check("設定の初期化"); }, {{"ConfirmReplay", "0"}}},
      {"confirm title", [&] { check("タイトル画面に戻る"); }, {{"ConfirmTitle", "0"}}},
      {"confirm exit", [&] { check("ゲームを終了する"); }, {{"ConfirmExit", "0"}}},
  });
}

TEST_F(SettingsPagesTest, MessagePage) {
  startOverFile();
  // The five font boxes share FontStyle, one bit each, and start from 30, which is everything but
  // bold. Bold adds 1 for 31; clearing shadow (2), outline (4), gradation (8) and antialias (16)
  // in turn leaves 29, 25, 17 and 1.
  runChanges(3, {
      {"speed", [&] { move(&g_nTextSpeed, 50); }, {{"TextSpeed", "50"}}},
      {"point wait", [&] { check("句読点ウェイト"); }, {{"PointWait", "0"}}},
      {"moment", [&] { check("既読瞬間表示"); }, {{"AlreadyReadMoment", "1"}}},
      {"click", [&] { check("表示中クリック"); }, {{"MessageClick", "0"}}},
      {"fade", [&] { check("フェード表示"); }, {{"MessageFade", "0"}}},
      {"auto wait", [&] { move(&g_nAutoWait, 100); }, {{"AutoWait", "1000"}}},
      {"auto char", [&] { move(&g_nAutoChar, 30); }, {{"AutoChar", "30"}}},
      {"auto stop", [&] { check("選択肢で停止", "オートモード設定"); }, {{"SelectAutoMode", "1"}}},
      {"voice wait", [&] { check("ボイスウェイト"); }, {{"VoiceWait", "0"}}},
      {"unread", [&] { check("未読で停止"); }, {{"AlreadyReadSkip", "1"}}},
      {"skip stop", [&] { check("選択肢で停止", "スキップモード設定"); }, {{"SelectSkipMode", "1"}}},
      {"auto skip", [&] { check("既読自動スキップ"); }, {{"AlreadyReadAutoSkip", "1"}}},
      {"bold", [&] { check("太文字"); }, {{"FontStyle", "31"}}},
      {"shadow", [&] { check("影文字"); }, {{"FontStyle", "29"}}},
      {"outline", [&] { check("縁文字"); }, {{"FontStyle", "25"}}},
      {"gradation", [&] { check("グラデーション"); }, {{"FontStyle", "17"}}},
      {"antialias", [&] { check("アンチエイリアス"); }, {{"FontStyle", "1"}}},
      {"opacity", [&] { move(&g_nWindowAlpha, 55); }, {{"WindowAlpha", "55"}}},
      {"font", [&] { expectFontShownAs("IPAゴシック"); }, {}},
  });
}

TEST_F(SettingsPagesTest, SoundPage) {
  startOverFile();
  // The minimum volumes are edited as a percentage of their maximum but stored as volumes, cut to
  // a whole number. The fade bar moves in steps of ten, so 50 is stored as 500, and position 16 of
  // the buffer bar is stored as 128.
  runChanges(4, {
      {"hardware", [&] { check("ハードウェアミキシング"); }, {{"HardwareSound", "1"}}},
      {"focus", [&] { check("グローバルフォーカス"); }, {{"GlobalFocus", "0"}}},
      {"buffer", [&] { move(settingWord(g_nStreamBufferSize), 16); }, {{"StreamBufferSize", "128"}}},
      {"bgm down", [&] { check("   BGM", "ボイス再生中の音量"); }, {{"BgmVolDown", "0"}}},
      // 33 % of BgmMax 30 is 9.9: 9.
      {"bgm min", [&] { move(&g_nBgmMinPercent, 33); }, {{"BgmMin", "9"}}},
      {"se down", [&] { check("    SE", "ボイス再生中の音量"); }, {{"SeVolDown", "0"}}},
      {"se min", [&] { move(&g_nSeMinPercent, 20); }, {{"SeMin", "20"}}},
      {"fade", [&] { move(settingWord(g_nFadeVolDown), 50); }, {{"FadeVolDown", "500"}}},
      {"voice cancel", [&] { check("ボイスキャンセル"); }, {{"VoiceCancel", "1"}}},
      {"master", [&] { check("MASTER"); }, {{"MasterMute", "0"}}},
      {"master volume", [&] { move(settingWord(g_nMasterVolume), 60); }, {{"MasterVolume", "60"}}},
      {"bgm", [&] { check("   BGM", "基本音量"); }, {{"BgmMute", "0"}}},
      {"bgm volume", [&] { move(settingWord(g_nBgmVolume), 61); }, {{"BgmVolume", "61"}}},
      {"se", [&] { check("    SE", "基本音量"); }, {{"SeMute", "0"}}},
      {"se volume", [&] { move(settingWord(g_nSeVolume), 62); }, {{"SeVolume", "62"}}},
      {"sys se", [&] { check("SYS-SE"); }, {{"SysSeMute", "0"}}},
      {"sys se volume", [&] { move(settingWord(g_nSysSeVolume), 63); }, {{"SysSeVolume", "63"}}},
      {"voice", [&] { check(" VOICE"); }, {{"VoMute", "0"}}},
      {"voice volume", [&] { move(settingWord(g_nVoVolume), 64); }, {{"VoVolume", "64"}}},
      {"sys voice", [&] { check("SYS-VO"); }, {{"SysVoMute", "0"}}},
      {"sys voice volume", [&] { move(settingWord(g_nSysVoVolume), 65); }, {{"SysVoVolume", "65"}}},
      {"movie", [&] { check(" MOVIE"); }, {{"MovieMute", "0"}}},
      {"movie volume", [&] { move(settingWord(g_nMovieVolume), 5); }, {{"MovieVolume", "5"}}},
  });
}

// Stored values outside a trackbar's range (set by the game's own setters, or an edited file) are
// shown whole with the thumb at the end of the range, and written back unchanged while the user
// leaves them; a move stores a value of the range.
TEST_F(SettingsPagesTest, StoredValuesOutsideATrackbarsRangeAreShownAndKept) {
  // Each value lies beyond the end of its bar. CursorClear is stored in milliseconds and edited in
  // seconds, so 120000 is shown as 120s.
  startOverFile({{"CursorClear", "120000"}, {"TextSpeed", "150"}, {"AutoWait", "3000"}, {"StreamBufferSize", "256"}});
  struct Case {
    int* setting;
    const char* label;
  } cases[] = {
      {&g_nCursorClearSeconds, "120s"},
      {&g_nTextSpeed, "150ms"},
      {&g_nAutoWait, "3000ms"},
      {settingWord(g_nStreamBufferSize), "256KB"},
  };
  for (const Case& c : cases) {
    // The value label belongs to the derived bar class, so the pointer from the lookup is cast; it
    // is null when no bar edits that setting or when the bar is of another class.
    auto* bar = dynamic_cast<setting::TrackbarClass*>(trackbarFor(c.setting));
    ASSERT_NE(bar, nullptr) << c.label;
    EXPECT_EQ(bar->valueLabel->text, c.label);
    // Label and thumb disagree on purpose: the label gives the stored value, the thumb stops at
    // the end of its range.
    EXPECT_EQ(bar->hWnd->position, bar->hWnd->rangeMax) << c.label;
  }
  apply();
  // This would fail if the tool took its values from the thumbs when applying, since each thumb
  // stands below the stored value.
  EXPECT_EQ(readSettings(), fileText);
  showPage(3);
  move(&g_nTextSpeed, 40);
  apply();
  // Moving one bar brings only its own setting into range; the other three keep their outside
  // values through the second apply.
  EXPECT_EQ(readSettings(), withSettings(fileText, {{"TextSpeed", "40"}}));
}

// The resolution list of the game's shape on the screen, with the entries that fit and their marks.
TEST_F(SettingsPagesTest, ResolutionListsFollowTheGameAndTheScreen) {
  // The aspect value 1 asks for the 4:3 list in a 16:9 game. With 0 the list has the game's own
  // shape, so the 800 x 600 game gets the 4:3 list there too.
  struct Case {
    int width, height, native2, native2Used, aspect;
    int screenW, screenH;
    int resolution;
    std::vector<std::string> list;
    const char* chosen;  // the entry text of the resolution after the move
    int fitWidth, fitHeight, maxWidth;
  };
  const Case cases[] = {
      {1280, 720, 1920, 1, 0, 1920, 1080, 1280,
       {" 480 x  270", " 640 x  360", " 800 x  450", " 960 x  540", "1024 x  576", "1280 x  720 DBD", "1366 x  768",
        "1440 x  810", "1600 x  900", "1920 x 1080 DBD"},
       "1280 x  720 DBD", 1920, 1080, 1777},
      // The 16:9 list moves a 4:3 width onto its own; a small screen cuts the list.
      {800, 450, 0, 0, 0, 1024, 768, 1200,
       {" 480 x  270", " 640 x  360", " 800 x  450 DBD", " 960 x  540", "1024 x  576"}, "1280 x  720", 1024, 576, 924},
      {800, 600, 0, 0, 0, 1920, 1080, 1920,
       {" 400 x  300", " 640 x  480", " 800 x  600 DBD", " 960 x  720", "1024 x  768", "1200 x  900", "1280 x  960",
        "1400 x 1050", "1440 x 1080"},
       "1440 x 1080", 1440, 1080, 1333},
      // The 4:3 list of a 16:9 game: 1280 stays on a wide screen, becomes 960 on a narrow one.
      {1280, 720, 0, 0, 1, 1920, 1080, 1280,
       {" 400 x  300", " 640 x  480", " 800 x  600", " 960 x  720", "1024 x  768", "1200 x  900", "1280 x  960 DBD",
        "1400 x 1050", "1440 x 1080"},
       "1280 x  960 DBD", 1440, 1080, 1333},
      {1280, 720, 0, 0, 1, 1024, 1024, 1280, {" 400 x  300", " 640 x  480", " 800 x  600", " 960 x  720", "1024 x  768"},
       " 960 x  720", 1024, 768, 906},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.width) + "x" + std::to_string(k.height) + " on " + std::to_string(k.screenW));
    pretendMonitor(k.screenW, k.screenH);
    g_nBaseWidth = k.width;
    g_nBaseHeight = k.height;
    g_nNativeWidth2 = k.native2;
    g_bNativeWidth2 = k.native2Used;
    // The shape is compared by cross multiplication, which needs no division: 1280 x 9 and 720 x
    // 16 are both 11520, while 800 x 9 = 7200 is not 600 x 16 = 9600.
    g_bWideGame = k.width * 9 == k.height * 16;
    g_nScreenAspect = k.aspect;
    g_nResolution = k.resolution;
    buildResolutionList();
    EXPECT_EQ(g_aResolutionList, k.list);
    // The chosen entry need not be in the list. On the 1024 x 768 screen the list ends at 1024,
    // but the resolution 1200 has moved to 1280 x 720, which is wider than the screen.
    EXPECT_EQ(g_szResolutionText, k.chosen);
    // The fit size is the largest of the shape on the screen: 4:3 on 1920 x 1080 is held by the
    // height, 1080 x 4 / 3 = 1440, and 16:9 on 1024 x 768 by the width, 1024 x 9 / 16 = 576.
    EXPECT_EQ(g_nFitWidth, k.fitWidth);
    EXPECT_EQ(g_nFitHeight, k.fitHeight);
    EXPECT_EQ(g_nMaxWindowWidth, k.maxWidth);
    // The largest window height goes in steps of 40 and the width follows from it, cut to a whole
    // number: 1000 x 16 / 9 gives 1777, 520 x 16 / 9 gives 924 and 680 x 4 / 3 gives 906.
    EXPECT_EQ(g_nMaxWindowHeight % 40, 0);
    // The entry text has to lead back to the same number, with its leading blank and its DBD mark,
    // and also after the list has moved the resolution to another width.
    EXPECT_EQ(resolutionOfEntry(g_szResolutionText), g_nResolution);
  }
  // No base width (nothing to divide by): the screen's own shape.
  g_nBaseWidth = 0;
  // The screen is still the 1024 x 1024 one of the last case, so adding a case at the end of the
  // table changes the numbers expected here.
  calcMaxWindowSize();
  EXPECT_EQ(g_nFitWidth, 1024);
  EXPECT_EQ(g_nFitHeight, 1024);
  EXPECT_EQ(g_nMaxWindowWidth, g_nMaxWindowHeight);
  EXPECT_EQ(resolutionOfEntry(" 800 x  600"), 800);
}

// The box shows the resolution the game starts with, also one larger than this screen (the start-up
// dialog keeps such a size chosen after ４：３比率): in its place among the sizes that fit, chosen.
// Picking another size leaves it in the box; 16:9 builds the list afresh.
TEST_F(SettingsPagesTest, TheResolutionBoxShowsTheResolutionTheGameStartsWith) {
  struct Case {
    const char* what;
    int aspect, resolution;
    std::vector<std::string> items;
    int selection;
  } cases[] = {
      {"4:3 1440 x 1080 on 1600 x 1000", 1, 1440,
       {" 400 x  300", " 640 x  480", " 800 x  600", " 960 x  720", "1024 x  768", "1200 x  900", "1280 x  960 DBD",
        "1440 x 1080"},
       7},
      {"4:3 1400 x 1050 between", 1, 1400,
       {" 400 x  300", " 640 x  480", " 800 x  600", " 960 x  720", "1024 x  768", "1200 x  900", "1280 x  960 DBD",
        "1400 x 1050"},
       7},
      {"16:9 1920 x 1080 DBD", 0, 1920,
       {" 480 x  270", " 640 x  360", " 800 x  450", " 960 x  540", "1024 x  576", "1280 x  720 DBD", "1366 x  768",
        "1440 x  810", "1600 x  900", "1920 x 1080 DBD"},
       9},
      {"a size that fits adds nothing", 1, 1280,
       {" 400 x  300", " 640 x  480", " 800 x  600", " 960 x  720", "1024 x  768", "1200 x  900", "1280 x  960 DBD"},
       6},
  };
  bool running = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The tool of the case before is ended first; the first round has none to end.
    if (running) {  // each case a new start of the tool
      setting::endSetting();
      quitPosted();
    }
    running = true;
    // Set before the start, because the list is built for the screen found then. On 1600 x 1000 a
    // 4:3 size fits up to 1333 wide, so 1400 and 1440 appear only when they are the stored
    // resolution; in 16:9, 1600 x 900 fits and 1920 is the added one.
    pretendMonitor(1600, 1000);
    startOverFile({{"ScreenAspect", std::to_string(c.aspect)}, {"Resolution", std::to_string(c.resolution)},
                   {"WindowWidth", std::to_string(c.resolution)}});
    EXPECT_EQ(g_nResolution, c.resolution);
    EXPECT_EQ(g_resolutionCombo.hWnd->items, c.items);
    EXPECT_EQ(g_resolutionCombo.hWnd->selection, c.selection);
    EXPECT_EQ(resolutionOfEntry(g_szResolutionText), c.resolution);
  }
  // Another size chosen; the way to 16:9 and back lists what fits again.
  userSelectItem(g_resolutionCombo.hWnd, 2);
  EXPECT_EQ(g_nResolution, 800);
  EXPECT_EQ(g_resolutionCombo.hWnd->items.size(), 7u);
  radio("１６：９比率");
  radio("４：３比率");
  EXPECT_EQ(g_resolutionCombo.hWnd->items.size(), 7u);
  // The width 800 is in both lists, as 800 x 450 and 800 x 600, so it survives the way to 16:9 and
  // back and is found again at place 2.
  EXPECT_EQ(g_resolutionCombo.hWnd->selection, 2);
}

TEST_F(SettingsPagesTest, ResetAsksAndPutsTheDefaultsOfThisGameAndMachineBack) {
  // Values away from the defaults, so that the reset has something to undo, next to the play time
  // and cache size, which it must keep.
  startOverFile({{"TotalTime", "1F"}, {"CacheMaxSize", "64"}, {"TextSpeed", "70"}, {"CursorClear", "9000"},
                 {"EffectSkip", "3"}, {"Resolution", "960"}, {"BgmMax", "60"}});
  // Bold and the cursor file are set in memory only: the reset must take back the first and leave
  // the second.
  g_nFontBold = 1;
  std::snprintf(g_szCursorFile, sizeof g_szCursorFile, "cur.ani");
  answers = {platform::kBoxNo};
  click(ControlKind::PushButton, "初期化");
  EXPECT_EQ(boxes, std::vector<std::string>{"初期化しますか？"});
  EXPECT_EQ(g_nTextSpeed, 70);
  EXPECT_TRUE(g_hTab->enabled);
  // The question cannot be opened twice.
  int nested = 0;
  // Answers the second question while it is open. Pressing reset again from inside must return
  // without another box; if it asked again, this provider would be entered anew each time and
  // never come back. The count of 1 shows that the inner call returned.
  platform::setMessageBoxProvider([&](const platform::MessageBoxRequest& r) {
    boxes.push_back(r.text);
    EXPECT_FALSE(g_hTab->enabled);
    onResetButton(0);
    ++nested;
    return int(platform::kBoxYes);
  });
  click(ControlKind::PushButton, "初期化");
  EXPECT_EQ(nested, 1);
  // The busy mark and the disabled tab control must both be released once the question is
  // answered, or the tool could not be reset or its pages turned again.
  EXPECT_EQ(g_bResetBusy, 0);
  EXPECT_TRUE(g_hTab->enabled);
  EXPECT_EQ(g_nTextSpeed, 20);
  EXPECT_EQ(g_nCursorClearSeconds, 5);
  EXPECT_EQ(g_nEffectSkipScreen + g_nEffectSkipSystem, 0);
  EXPECT_EQ(g_nFontBold, 0);
  EXPECT_EQ(g_nBgmMinPercent, 50);
  // The resolution goes back to the game's own width, not to a fixed number; the file had 960.
  EXPECT_EQ(g_nResolution, 1280);
  EXPECT_EQ(g_nInterpolation, 2);
  // This default depends on the machine: it takes the result of the hardware check, so the test
  // holds with or without the support.
  EXPECT_EQ(g_nHardwareVertex, g_bHardwareVertexOk);
  EXPECT_STREQ(g_szCursorFile, "cur.ani");
  EXPECT_EQ(g_resolutionCombo.hWnd->selection, 5);
  // The fit to the resolution is on again, which closes the width bar; the checks around this one
  // make sure the controls were refreshed along with the variables.
  EXPECT_FALSE(trackbarFor(&g_nWindowWidth)->hWnd->enabled);
  EXPECT_EQ(trackbarFor(&g_nTextSpeed)->hWnd->position, 20);
  EXPECT_TRUE(control(ControlKind::CheckBox, "影文字")->checked);
  EXPECT_TRUE(control(ControlKind::RadioButton, "BiLinear")->checked);
  EXPECT_EQ(readSettings(), fileText) << "the reset writes nothing";
  apply();
  // The defaults, with the play time, the cache budget and the files kept.
  resetSettings();
  // The expected text is built in the same globals the tool uses. That is harmless here because
  // the file was already written by the apply above. The play time is hexadecimal in the file,
  // hence 0x1F for "1F".
  g_nTotalTime = 0x1F;
  // The file holds the cache size in mebibytes and the variable holds bytes, so 64 becomes 64
  // shifted left by 20.
  g_nCacheMaxSize = 64 << 20;
  std::snprintf(g_szCursorFile, sizeof g_szCursorFile, "cur.ani");
  g_nResolution = g_nWindowWidth = 1280;
  g_nWindowHeight = 720;
  g_nInterpolation = 2;
  g_nTextureMax = 0;
  EXPECT_EQ(readSettings(), storeSettingText());
}

}  // namespace
