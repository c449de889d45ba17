// Full screen of mode Full1 on a display with no 800x600 mode to switch to (as most displays here,
// Xvfb's among them): each try is noted in the game's log with its script position, the console
// shows only what the game prints, and the play goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "player_harness.h"
#include "savedata/data_container.h"
#include "support/demo_folder.h"
#include "support/script_games.h"

namespace {

namespace fs = std::filesystem;

TEST(PlayerScreenModes, Full1TriesWithoutTheModeGoToTheLogNotTheConsole) {
  if (!kPlayable) GTEST_SKIP() << "played in the normal build";
  VirtualDisplay display;
  ASSERT_TRUE(display.ok()) << "Xvfb did not start";
  TempDir game;
  installPrograms(game);
  packScripts(game, {{"script/0.txt",
                      "loadSetting 'M', 'g'\nscreen 640, 360, 640, 2\nprint '<window>'\nsetFullScreen 1\n"
                      "print '<full>'\nsetFullScreen 0\nsetFullScreen 1\nprint '<again>'\n"}});
  game.write("save.dat", "");
  fs::create_directories(game.path() / "save");
  ASSERT_EQ(saveDataZlib(game.file("save/setting.dat").c_str(), 1, "FullMode = 0\r\n"), 0);

  RunningProgram program(game.file("Release"), {}, display.environment());
  ASSERT_EQ(program.waitForEnd(), 0) << program.output();
  EXPECT_EQ(program.output(), "standard output: <window><full><again>\nstandard error: \nended with 0");
  const std::string log = TempDir::read(game.file("Information.txt"));
  EXPECT_NE(log.find("ChangeDisplaySettings TEST\r\nscript/0.txt[4] setFullScreen"), std::string::npos) << log;
  EXPECT_NE(log.find("ChangeDisplaySettings TEST\r\nscript/0.txt[7] setFullScreen"), std::string::npos) << log;
}

}  // namespace
