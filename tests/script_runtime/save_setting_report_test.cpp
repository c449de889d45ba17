// saveSetting before loadSetting: the game has no settings file, which is said at the line, and
// nothing is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "savedata/settings_store.h"
#include "script_runner.h"

namespace {

TEST(SaveSettingReport, BeforeLoadSettingItSaysThereIsNoSettingsFile) {
  const std::string savedPath = g_szSettingPath, savedFolder = g_szSaveFolder;
  g_szSettingPath.clear();
  g_szSaveFolder.clear();
  TempDir game;
  const ScriptRunResult r = runScripts(game, {{"script/0.txt", "print 'a'\nsaveSetting\nprint 'b'\n"}});
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.output, "ab");
  EXPECT_EQ(r.boxes, std::vector<std::string>{"設定ファイルがないため、設定を保存できません (loadSetting が実行されていません)"
                                              "\r\nscript/0.txt[2] saveSetting"});
  for (const auto& entry : std::filesystem::recursive_directory_iterator(game.path()))
    EXPECT_NE(entry.path().filename(), "setting.dat") << entry.path();
  g_szSettingPath = savedPath;
  g_szSaveFolder = savedFolder;
}

}  // namespace
