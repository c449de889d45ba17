// A game whose start script chooses no settings file before screen: the tool's OK and 適用 write
// nothing, say why in an Information box, and OK ends as after a write.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/message_box.h"
#include "setting_fixture.h"
#include "settings_tool/setting_startup.h"
#include "settings_tool/setting_state.h"

namespace {

// Runs the tool in this process on three start scripts, clicks one button in each and checks what
// the player would see and find on disk. The box provider records title and text, so each case
// must yield exactly one box holding this message. The passes after the click then show whether
// the button ended the tool. As all cases share one fixture, the loop itself resets the state
// between them.
const std::string kNoFile =
    "設定ファイルがないため、設定は保存されません。\r\n(開始スクリプトの screen より前に loadSetting がありません)";

class NoSettingsFile : public SettingTest {
 protected:
  void SetUp() override {
    SettingTest::SetUp();
    // Replaces the provider set by the base SetUp, so the answers queue plays no part here; the
    // base TearDown removes this one too.
    platform::setMessageBoxProvider([this](const platform::MessageBoxRequest& r) {
      titles.push_back(r.title);
      boxes.push_back(r.text);
      return int(platform::kBoxOk);
    });
  }
  std::vector<std::string> titles;
};

TEST_F(NoSettingsFile, OkAndApplySayTheGameKeepsNoSettingsFile) {
  // In the third case loadSetting comes after screen, and the outcome must equal that of a script
  // without it.
  struct Case {
    const char* game;
    const char* button;
    bool ends;
  } cases[] = {
      {"setWindowText \"TestGame\"\nscreen 1280, 720, 1920, 1\n", "OK", true},
      {"setWindowText \"TestGame\"\nscreen 1280, 720, 1920, 1\n", "適用", false},
      {"setWindowText \"TestGame\"\nscreen 1280, 720, 1920, 1\nloadSetting \"maker\", \"game\"\n", "OK", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " of " + c.game);
    resetInterpreter();
    setting::resetToolState();
    boxes.clear();
    titles.clear();
    writeGame(c.game);
    ASSERT_TRUE(start());
    clickControl(control(ControlKind::PushButton, c.button));
    int code = -1;
    bool running = true;
    // Stops at the first pass that returns false. With 適用 the tool must still be running after all
    // three passes.
    for (int i = 0; i < 3 && running; ++i) running = setting::runSettingPass(code);
    EXPECT_EQ(!running, c.ends);
    if (c.ends) {
      EXPECT_EQ(code, 0);
    }
    EXPECT_EQ(boxes, std::vector<std::string>{kNoFile});
    EXPECT_EQ(titles, std::vector<std::string>{"Information"});
    // The test never calls writeSettings, so a save folder here could only come from the tool.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "save")) << "something was written";
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "setting.dat"));
    setting::endSetting();
    quitPosted();
  }
}

}  // namespace
