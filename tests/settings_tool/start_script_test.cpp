// The start script as the tool runs it: what it learns from setWindowText, screen and loadSetting,
// the interpreter's words working as in the engine, and what it reports and skips.
#include <gtest/gtest.h>

#include "core/error_report.h"
#include "core/file_access.h"
#include "display/startup_dialogs.h"
#include "platform/window/window.h"
#include "savedata/data_container.h"
#include "savedata/settings_file.h"
#include "savedata/settings_store.h"
#include "setting_fixture.h"
#include "settings_tool/setting_state.h"
#include "settings_tool/start_script.h"

namespace {

using namespace setting;

class StartScriptTest : public SettingTest {};

TEST_F(StartScriptTest, LearnsTheGameAndStopsAtScreen) {
  struct Case {
    const char* script;
    int result;
    std::vector<std::string> boxes;  // each a prefix of the box shown, in order
    const char* gameClass;
    int width, height, native2, native2Used;
  };
  const Case cases[] = {
      {"setWindowText \"ゲーム窓\"\nscreen 1280, 720, 1920, 1\nsetWindowText \"later\"\n", 1, {}, "ゲーム窓", 1280, 720,
       1920, 1},
      // Truncated toward zero; the interpreter's expressions and variables work.
      {"cal %0 = 400\nscreen %0 * 2 + 0.9, 600.7, 0, 0\n", 1, {}, "", 800, 600, 0, 0},
      // A for with an empty range skips to its next, nested ones included; gosub and defsub work.
      {"for %1, 1, 0\nfor %2, 1, 3\nscreen 1, 1, 0, 0\nnext\nnext\ngosub *size\nscreen %3, %4, 0, 0\nend\n"
       "*size\ncal %3 = 640 : cal %4 = 480\nreturn\n",
       1, {}, "", 640, 480, 0, 0},
      {"defsub big\nbig\nscreen %5, 768, 0, 0\nend\n*big\ncal %5 = 1024\nreturn\n", 1, {}, "", 1024, 768, 0, 0},
      // Engine commands, text and bad arguments are reported with their line and skipped; loadLua is
      // known and quiet. Comment lines (';' or '//' at the start) are skipped as the engine skips them.
      {"sd_create\nloadLua \"a.lua\"\nこんにちは\nsetWindowText\nsetWindowText 5\nscreen 1280, 720\n"
       "screen \"w\", 720, 0, 0\nscreen 1280, 720, 0, \"x\"\nscreen 0, 720, 0, 0\nscreen 1280, -1, 0, 0\n"
       "; a note\n// another\nscreen 1280, 720, 0, 0\n",
       1,
       {"未対応の命令です\r\nscript/0.txt[1] sd_create", "対応してない文字列です\r\nscript/0.txt[3] こんにちは",
        "引数の数が不正です\r\nscript/0.txt[4] setWindowText",
        "第一引数が文字列ではありません\r\nscript/0.txt[5] setWindowText", "引数の数が不正です\r\nscript/0.txt[6] screen",
        "第一引数が数値ではありません\r\nscript/0.txt[7] screen", "第四引数が数値ではありません\r\nscript/0.txt[8] screen",
        "screen のサイズが不正です (0, 720)\r\nscript/0.txt[9] screen",
        "screen のサイズが不正です (1280, -1)\r\nscript/0.txt[10] screen"},
       "", 1280, 720, 0, 0},
      // Lines that run out before screen, or an end, stop the tool.
      {"setWindowText \"x\"\n", 0, {}, "x", 0, 0, 0, 0},
      {"end\nscreen 1280, 720, 0, 0\n", 0, {}, "", 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    resetInterpreter();
    resetToolState();
    boxes.clear();
    writeGame(k.script);
    EXPECT_EQ(runStartScript(), k.result) << k.script;
    ASSERT_EQ(boxes.size(), k.boxes.size()) << k.script << (boxes.empty() ? "" : "\n" + boxes[0]);
    for (size_t i = 0; i < boxes.size(); ++i) EXPECT_EQ(boxes[i], k.boxes[i]);
    EXPECT_EQ(g_szGameClass, k.gameClass);
    EXPECT_EQ(g_nBaseWidth, k.width) << k.script;
    EXPECT_EQ(g_nBaseHeight, k.height);
    EXPECT_EQ(g_nNativeWidth2, k.native2);
    EXPECT_EQ(g_bNativeWidth2, k.native2Used);
  }
}

TEST_F(StartScriptTest, WithoutItsScriptsTheToolEnds) {
  EXPECT_EQ(runStartScript(), 0);  // no script.dat
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes[0].find("script.dat"), std::string::npos) << boxes[0];
  boxes.clear();
  resetInterpreter();
  packScripts(dir, {{"script/9.txt", "screen 1, 1, 0, 0\n"}});
  EXPECT_EQ(runStartScript(), 0);
  EXPECT_EQ(boxes, std::vector<std::string>{"開始スクリプトが読み込めませんでした"});
}

// The order of loadSetting and screen decides whether the file's resolution stays.
TEST_F(StartScriptTest, ScreenTakesTheGameSizeOnlyWithoutASavedResolution) {
  g_nResolution = 1600;
  g_szSettingPath = folder + "save/setting.dat";
  g_szSaveFolder = folder + "save/";
  saveSettingData();
  struct Case {
    const char* script;
    bool withFile;
    int resolution, windowWidth, windowHeight;
    bool pathChosen;
  };
  const Case cases[] = {
      {"loadSetting \"m\", \"g\"\nscreen 1280, 720, 0, 0\n", true, 1600, 0, 0, true},
      {"loadSetting \"m\", \"g\"\nscreen 1280, 720, 0, 0\n", false, 1280, 1280, 720, true},
      {"screen 1280, 720, 0, 0\nloadSetting \"m\", \"g\"\n", true, 1280, 1280, 720, false},
  };
  const std::string saved = TempDir::read(folder + "save/setting.dat");
  for (const Case& k : cases) {
    resetInterpreter();
    resetToolState();
    std::filesystem::remove_all(dir.path() / "save");
    if (k.withFile) dir.write("save/setting.dat", saved);
    writeGame(k.script);
    EXPECT_EQ(runStartScript(), 1) << k.script;
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    EXPECT_EQ(g_nResolution, k.resolution) << k.script;
    EXPECT_EQ(g_nWindowWidth, k.windowWidth);
    EXPECT_EQ(g_nWindowHeight, k.windowHeight);
    EXPECT_EQ(g_szSettingPath.empty(), !k.pathChosen);
    if (k.pathChosen) {
      EXPECT_EQ(g_szSettingPath, folder + "save/setting.dat");
    }
  }
}

TEST_F(StartScriptTest, LoadSettingChecksItsArguments) {
  writeGame("loadSetting \"m\"\nloadSetting 1, \"g\"\nloadSetting \"m\", 2\nscreen 8, 6, 0, 0\n");
  EXPECT_EQ(runStartScript(), 1);
  EXPECT_EQ(boxes, (std::vector<std::string>{"引数の数が不正です\r\nscript/0.txt[1] loadSetting",
                                             "第一引数が文字列ではありません\r\nscript/0.txt[2] loadSetting",
                                             "第二引数が文字列ではありません\r\nscript/0.txt[3] loadSetting"}));
  EXPECT_TRUE(g_szSettingPath.empty());
}

// Without the flag file the tool asks where the save data go, as the engine does, and writes the
// flag file; leaving the question ends the tool.
TEST_F(StartScriptTest, AMissingFlagFileIsAskedFor) {
  packScripts(dir, {{"script/0.txt", "loadSetting \"m\", \"g\"\nscreen 8, 6, 0, 0\n"}});
  answers = {platform::kBoxNo, platform::kBoxYes};
  EXPECT_EQ(runStartScript(), 1);
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "save.dat"));
  EXPECT_EQ(g_szSettingPath, folder + "save/setting.dat");

  std::filesystem::remove(dir.path() / "save.dat");
  resetInterpreter();
  resetToolState();
  answers = {platform::kBoxCancel};
  EXPECT_EQ(runStartScript(), 0);
  EXPECT_EQ(g_nStopScript, 1);
}

// The first start from the Documents folder offers another game's settings of the same maker; the
// chosen file is read (its texts cut to their buffers) and written at once as this game's, with
// the play time as read and a HardwareVertex the file did not hold written as the default.
TEST_F(StartScriptTest, TakesOverAnotherGamesSettings) {
  TempDir documents;
  setenv("XDG_DOCUMENTS_DIR", documents.path().c_str(), 1);
  packScripts(dir, {{"script/0.txt", "loadSetting \"maker\", \"game\"\nscreen 1280, 720, 0, 0\n"}});
  dir.write("save.dat", "1");
  g_nTotalTime = 0x12345;
  g_nTextSpeed = 77;
  std::string other = storeSettingText();
  const std::string longFace(300, 'F');
  other = withSettings(other, {{"FontFile", longFace}});
  other.erase(other.find("HardwareVertex = "), std::string("HardwareVertex = 1\r\n").size());
  const std::string otherPath = documents.path().string() + "/maker/other/save/setting.dat";
  std::filesystem::create_directories(documents.path() / "maker/other/save");
  ASSERT_EQ(saveDataZlib(otherPath.c_str(), 1, other), 0);
  resetToolState();
  g_pfnDialogIdle = [](platform::WindowHandle dialog) {
    for (ControlWindow c : listKitControls(dialog)) {
      if (c->kind == ControlKind::ListView && c->selection < 0) userSelectItem(c, 0);
      if (c->kind == ControlKind::PushButton && c->text == "決定") userClickControl(c);
    }
  };
  EXPECT_EQ(runStartScript(), 1);
  g_pfnDialogIdle = nullptr;
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "「other」の設定を引き継ぎますか？");
  const std::string ownPath = documents.path().string() + "/maker/game/save/setting.dat";
  ASSERT_TRUE(std::filesystem::exists(ownPath));
  uint8_t* buffer = nullptr;
  uint32_t length = 0;
  ASSERT_EQ(loadDataZlib(ownPath.c_str(), 1, &buffer, &length), 0);
  const std::string written(reinterpret_cast<const char*>(buffer), length);
  freeMemory(buffer);
  EXPECT_NE(written.find("TotalTime = 12345\r\n"), std::string::npos);
  EXPECT_NE(written.find("TextSpeed = 77\r\n"), std::string::npos);
  EXPECT_NE(written.find("HardwareVertex = 1\r\n"), std::string::npos);
  EXPECT_NE(written.find("FontFile = " + std::string(255, 'F') + "\r\n"), std::string::npos);
  // In memory the probe still decides HardwareVertex.
  EXPECT_EQ(g_nHardwareVertex, kHardwareVertexUnread);
  unsetenv("XDG_DOCUMENTS_DIR");
}

}  // namespace
