// The Setting program run as a process from game folders made at test time: it ends when the game's
// start script cannot be run, and when it or the game already runs.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/os/text_encoding.h"
#include "platform/window/message_pump.h"
#include "platform/window/window.h"
#include "support/held_window.h"
#include "support/process.h"
#include "support/script_games.h"
#include "support/temp_dir.h"

namespace {

// The tool linked into a game folder (the program folder is the folder it was started from).
ProcessResult runSettingIn(const TempDir& game, const std::vector<std::string>& args = {}) {
  const auto link = game.path() / "Setting";
  if (!std::filesystem::exists(link)) std::filesystem::create_symlink(std::string(ENGINE_BIN_DIR) + "/Setting", link);
  ProcessResult r = runProcess(link.string(), args, 30000);
  r.errors = platform::utf8ToSjis(r.errors).value_or("(not Shift-JIS)");
  return r;
}

TEST(SettingProgram, WithoutTheGamesScriptsItEndsAfterAReport) {
  TempDir game;
  ProcessResult r = runSettingIn(game, {"Release"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.errors.find("script.dat"), std::string::npos) << r.errors;
  EXPECT_NE(TempDir::read(game.file("Information.txt")).find("script.dat"), std::string::npos);
}

// Where the log cannot be made (a folder holds its name), the report is still boxed and the lost
// log is said once on standard error, where the user who started the tool looks.
TEST(SettingProgram, ALogThatCannotBeMadeIsSaidOnStandardError) {
  TempDir game;
  std::filesystem::create_directories(game.path() / "Information.txt");
  ProcessResult r = runSettingIn(game, {"Release"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.errors.find("[Error] "), std::string::npos) << r.errors;
  EXPECT_NE(r.errors.find("script.dat"), std::string::npos) << r.errors;
  const std::string said = "Information.txt に書き込めませんでした。ここから後の記録は欠けています(Is a directory)\n";
  const size_t at = r.errors.find(said);
  EXPECT_NE(at, std::string::npos) << r.errors;
  EXPECT_EQ(r.errors.find(said, at + 1), std::string::npos) << "said more than once\n" << r.errors;
}

TEST(SettingProgram, EndsWhileTheGameOrAnotherCopyRuns) {
  struct Case {
    const char* heldClass;
    const char* report;  // null: ends silently
  };
  for (const Case& k : {Case{"Engine Setting", nullptr}, Case{"ProcessTestGame", "ゲームの起動中は実行出来ません"}}) {
    TempDir game;
    packScripts(game, {{"script/0.txt", "setWindowText \"ProcessTestGame\"\nscreen 640, 480, 0, 0\n"}});
    platform::WindowHandle held = holdClassWindow(k.heldClass, game.path().string());
    ASSERT_NE(held, nullptr);
    platform::showWindow(held, SW_MINIMIZE);
    ProcessResult r = runSettingIn(game);
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    if (k.report) {
      EXPECT_NE(r.errors.find(k.report), std::string::npos) << r.errors;
    } else {
      EXPECT_EQ(r.errors.find("Error"), std::string::npos) << r.errors;
    }
    platform::Message msg;
    platform::peekMessage(msg, false);  // answers the other program's request
    EXPECT_FALSE(platform::isIconic(held)) << k.heldClass;
    releaseHeldWindow(held, k.heldClass);
  }
}

}  // namespace
