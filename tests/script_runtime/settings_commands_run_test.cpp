// Settings commands run by game scripts through the real main loop: results into the script's
// variables, and settings that a run saves and the next run reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/error_report.h"
#include "core/game_title.h"
#include "display/screen_modes.h"
#include "display/startup_dialogs.h"
#include "platform/ui/dialog_kit.h"
#include "platform/ui/message_box.h"
#include "platform/window/window.h"
#include "savedata/settings_file.h"
#include "savedata/settings_store.h"
#include "script_runner.h"
#include "script_runtime/script_state.h"
#include "script_runtime/variables.h"

namespace {

// What a new process starts with: static defaults, no folder chosen yet.
void startFreshProcess() {
  resetSettings();
  g_szSaveFolder.clear();
  g_szSettingPath.clear();
  g_szSaveDir.clear();
}

}  // namespace

TEST(SettingsCommands, ResultsGoToTheNamedVariables) {
  ScriptRunResult r = runScript0(
      "setPointWait 260\ngetPointWait %0\n"
      "setConfirmDialog 0, 17\ngetConfirmDialog 1, %1\ngetConfirmDialog 12, %2\n"
      "setVoiceCancel 0.5\ngetVoiceCancel %3\nsetMessageClick 0.5\ngetMessageClick %4\n"
      "setAlreadyReadAutoSkip 5\ngetAlreadyReadAutoSkip %5\n"
      "getGameName $0\ngetMasterVolume\nsetSaveFlag 1\n");
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(g_aIntVar[0], 4);
  EXPECT_EQ(g_aIntVar[1], 0) << "entry 17 & 15 = 1, ConfirmLoad";
  EXPECT_EQ(g_aIntVar[2], 1);
  EXPECT_EQ(g_aIntVar[3], 1) << "a number argument: 0.5 is not zero";
  EXPECT_EQ(g_aIntVar[4], 0) << "an integer argument: 0.5 truncates to 0";
  EXPECT_EQ(g_aIntVar[5], 1);
  EXPECT_EQ(g_aStringVar[0], kGameTitle);
  EXPECT_TRUE(r.boxes.empty()) << "a missing result place stores nothing and reports nothing";
  resetSettings();
}


// The file's reader and the script's setters agree: whatever a setter stores, however hostile its
// argument, is read back unchanged at the next start (the reader drops only unsafe values, and no
// setter stores one).
TEST(SettingsCommands, EveryValueASetterStoresIsReadBack) {
  const char* setters[] = {
      "setEffectSkip %v", "setEffectCancel %v", "setPointWait %v", "setWindowAlpha %v", "setMessageClick %v",
      "setMessageFade %v", "setAlreadyReadSkip %v", "setAlreadyReadAutoSkip %v", "setAlreadyReadMoment %v",
      "setSelectAutoMode %v", "setSelectSkipMode %v", "setVoiceCancel %v", "setVoiceWait %v", "setBgmVolDown %v",
      "setSeVolDown %v", "setMasterVolume %v", "setMasterMute %v", "setBgmVolume %v", "setBgmMute %v",
      "setSeVolume %v", "setSeMute %v", "setSysSeVolume %v", "setSysSeMute %v", "setSysVoVolume %v",
      "setSysVoMute %v", "setVoVolume %v", "setVoMute %v", "setConfirmDialog %v, 3", "setMessSpeed -1, %v",
      "setAutoWait -1, %v", "setFontStyle -1, %v", "setFontColor -1, %v", "setFontColor2 -1, %v",
      "setFontColor3 -1, %v"};
  const char* values[] = {"-2147483647", "-1", "0", "3", "101", "150", "256", "3000", "2147483647"};
  // TotalTime counts the time of the run: left out of the comparison.
  auto withoutTime = [](std::string text) { return text.substr(text.find("\r\n")); };
  for (const char* value : values) {
    // Each setter stores a setting of its own: one run sets them all.
    std::string script;
    for (std::string statement : setters) script += statement.replace(statement.find("%v"), 2, value) + "\n";
    startFreshProcess();
    ScriptRunResult r = runScript0(script);
    ASSERT_EQ(r.result, 1) << value;
    EXPECT_TRUE(r.boxes.empty()) << r.boxes[0];
    const std::string stored = composeSettingText();
    ASSERT_NE(stored.find("\r\nWindowAlpha = " + std::string(value) + "\r\n"), std::string::npos) << value;
    resetSettings();
    applySettingText(stored.data(), stored.size(), true);
    EXPECT_EQ(withoutTime(composeSettingText()), withoutTime(stored)) << value;
  }
  startFreshProcess();
}

// The screen getters: the width in use, and the height at that width with the base aspect; both 0
// before `screen` has set a base size (no division by it).
TEST(SettingsCommands, ScreenSizeGetters) {
  const int width = g_nScreenWidth, baseWidth = g_nBaseWidth, baseHeight = g_nBaseHeight;
  struct Case {
    int screenWidth, baseWidth, baseHeight, expectedHeight;
  } cases[] = {{960, 1280, 720, 540}, {1280, 1280, 720, 720}, {800, 800, 600, 600}, {0, 0, 0, 0}, {640, 0, 480, 0}};
  for (const Case& c : cases) {
    g_nScreenWidth = c.screenWidth;
    g_nBaseWidth = c.baseWidth;
    g_nBaseHeight = c.baseHeight;
    ScriptRunResult r = runScript0("getScreenWidth %0\ngetScreenHeight %1\n");
    EXPECT_TRUE(r.boxes.empty()) << r.boxes[0];
    EXPECT_EQ(g_aIntVar[0], c.screenWidth);
    EXPECT_EQ(g_aIntVar[1], c.expectedHeight) << c.screenWidth << " " << c.baseWidth;
  }
  g_nScreenWidth = width;
  g_nBaseWidth = baseWidth;
  g_nBaseHeight = baseHeight;
}

// Two runs of the engine's main loop in one process, the second reading what the first wrote: the
// game's own settings file in the program folder (an empty "save.dat" chooses that folder).
TEST(SettingsCommands, ASavedSettingIsReadByTheNextRun) {
  TempDir dir;
  dir.write("save.dat", "");
  startFreshProcess();
  ScriptRunResult first = runScripts(
      dir, {{"script/0.txt",
             "loadSetting \"maker\", \"game\"\nsetEffectSkip 3\nsetMessageFade 0\nint s_plays=4\n"
             "string s_last='第二章'\nsaveSetting\n"}});
  EXPECT_EQ(first.result, 1);
  EXPECT_TRUE(first.boxes.empty()) << first.boxes[0];
  EXPECT_EQ(g_szSettingPath, dir.path().string() + "/save/setting.dat");

  startFreshProcess();
  EXPECT_EQ(g_nEffectSkip, 0);
  ScriptRunResult second = runScripts(
      dir, {{"script/0.txt",
             "getEffectSkip %0\nloadSetting \"maker\", \"game\"\ngetEffectSkip %1\ngetMessageFade %2\n"
             "cal %3 = %s_plays\ncal $0 = $s_last\n"}});
  EXPECT_EQ(second.result, 1);
  EXPECT_TRUE(second.boxes.empty()) << second.boxes[0];
  EXPECT_EQ(g_aIntVar[0], 0) << "the default until loadSetting";
  EXPECT_EQ(g_aIntVar[1], 3);
  EXPECT_EQ(g_aIntVar[2], 0);
  EXPECT_EQ(g_aIntVar[3], 4);
  EXPECT_EQ(g_aStringVar[0], "第二章");
  startFreshProcess();
}

// Without saveSetting the end of the run writes the file; a flag file with content under "save/"
// chooses the Documents folder of the two names instead.
TEST(SettingsCommands, TheRunsEndWritesTheFile) {
  TempDir dir;
  dir.write("save.dat", "");
  startFreshProcess();
  runScripts(dir, {{"script/0.txt", "loadSetting \"maker\", \"game\"\nsetWindowAlpha 42\n"}});
  startFreshProcess();
  runScripts(dir, {{"script/0.txt", "loadSetting \"maker\", \"game\"\ngetWindowAlpha %0\n"}});
  EXPECT_EQ(g_aIntVar[0], 42);
  startFreshProcess();
}

// The flag files decide the base folder: an empty "save.dat" the program folder, content the
// Documents folder of the two names; "save.dat" wins over "save/save.dat"; with neither, the
// question is asked (answered Yes, Yes here), and its answer is written as "save.dat".
TEST(SettingsCommands, FlagFilesChooseTheBaseFolder) {
  struct Case {
    const char* name;
    const char* flag;          // content of "save.dat", or null for none
    const char* innerFlag;     // content of "save/save.dat", or null for none
    const char* settingsFile;  // where the run's end writes the settings; null for nowhere
    bool inDocuments;
  } cases[] = {
      {"empty save.dat", "", nullptr, "save/setting.dat", false},
      {"save/save.dat with content", nullptr, "1", "maker/game/save/setting.dat", true},
      {"save.dat wins", "1", "", "maker/game/save/setting.dat", true},
      {"neither: asked", nullptr, nullptr, "maker/game/save/setting.dat", true},
  };
  for (const Case& c : cases) {
    TempDir program, documents;
    setenv("XDG_DOCUMENTS_DIR", documents.path().c_str(), 1);
    if (c.flag) program.write("save.dat", c.flag);
    if (c.innerFlag) program.write("save/save.dat", c.innerFlag);
    startFreshProcess();
    ScriptRunResult r = runScripts(program, {{"script/0.txt", "loadSetting \"maker\", \"game\"\nsetSelectAutoMode 1\n"}});
    EXPECT_EQ(r.result, 1) << c.name;
    const TempDir& base = c.inDocuments ? documents : program;
    EXPECT_TRUE(std::filesystem::is_regular_file(base.path() / c.settingsFile)) << c.name;
    if (c.flag || c.innerFlag) {
      EXPECT_TRUE(r.boxes.empty()) << c.name << ": " << r.boxes[0];
    } else {
      ASSERT_EQ(r.boxes.size(), 2u) << c.name;
      EXPECT_NE(r.boxes[0].find("ドキュメントにセーブデータを保存しても宜しいですか？"), std::string::npos);
      EXPECT_EQ(TempDir::read(program.file("save.dat")), "1");
    }
    startFreshProcess();
  }
  unsetenv("XDG_DOCUMENTS_DIR");
}

namespace {

int g_dialogPasses = 0;

// Takes over the first game the inheritance dialog lists.
void chooseFirstGame(platform::WindowHandle dialog) {
  if (++g_dialogPasses > 500) onDialogExitButton(0);  // never hang on a broken dialog
  if (g_dialogPasses != 1) return;
  for (ControlWindow c : listKitControls(dialog))
    if (c->kind == ControlKind::ListView) userSelectItem(c, 0);
  onDialogOkButton(0);
}

void pressQuit(platform::WindowHandle) {
  ++g_dialogPasses;
  onDialogExitButton(0);
}

}  // namespace

// The take-over of another game's settings, end to end: "終了" in the dialog loads and writes
// nothing, so the next start offers the take-over again; choosing a game copies its settings into
// this game's own file at once.
TEST(SettingsCommands, TakeOverDialogQuitWritesNothingAndChoosingCopies) {
  TempDir program, documents;
  setenv("XDG_DOCUMENTS_DIR", documents.path().c_str(), 1);
  ASSERT_TRUE(platform::initVideo());
  program.write("save.dat", "1");
  // The other game's file, made by the settings writer.
  startFreshProcess();
  g_nEffectSkip = 2;
  g_szSaveDir = documents.path().string() + "/maker/other/";
  g_szSaveFolder = g_szSaveDir + "save/";
  g_szSettingPath = g_szSaveFolder + "setting.dat";
  saveSettingData();
  const std::filesystem::path own = documents.path() / "maker" / "game" / "save" / "setting.dat";
  const std::string script = "loadSetting 'maker', 'game'\ngetEffectSkip %0\nsetWindowAlpha 7\n";

  startFreshProcess();
  g_dialogPasses = 0;
  g_pfnDialogIdle = &pressQuit;
  ScriptRunResult quit = runScripts(program, {{"script/0.txt", script}});
  EXPECT_GT(g_dialogPasses, 0) << "the take-over is offered";
  EXPECT_EQ(g_bEndScript, 1);
  EXPECT_TRUE(g_szSettingPath.empty());
  EXPECT_FALSE(std::filesystem::exists(own)) << "no file of defaults is written";
  EXPECT_TRUE(quit.boxes.empty());

  startFreshProcess();
  g_dialogPasses = 0;
  g_pfnDialogIdle = &chooseFirstGame;
  ScriptRunResult chosen = runScripts(program, {{"script/0.txt", script}}, platform::kBoxYes);
  EXPECT_GT(g_dialogPasses, 0) << "offered again at the next start";
  ASSERT_EQ(chosen.boxes.size(), 1u);
  EXPECT_EQ(chosen.boxes[0], "「other」の設定を引き継ぎますか？");
  EXPECT_EQ(g_aIntVar[0], 2) << "the other game's setting";
  ASSERT_TRUE(std::filesystem::exists(own));

  startFreshProcess();
  g_dialogPasses = 0;
  ScriptRunResult third = runScripts(program, {{"script/0.txt", "loadSetting 'maker', 'game'\ngetEffectSkip %0\n"
                                                                "getWindowAlpha %1\n"}});
  EXPECT_EQ(g_dialogPasses, 0) << "the game has its own file now";
  EXPECT_EQ(g_aIntVar[0], 2);
  EXPECT_EQ(g_aIntVar[1], 7);
  g_pfnDialogIdle = nullptr;
  platform::shutdownVideo();
  unsetenv("XDG_DOCUMENTS_DIR");
  startFreshProcess();
}
