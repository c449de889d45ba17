// The display goes away under the three programs (the X server ends): each ends its own way, as at a
// signal, with exit code 1, the engine writing its settings; none is ended by the X library.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "player_harness.h"
#include "support/demo_folder.h"
#include "support/script_games.h"

namespace {

TEST(PlayerLostDisplay, EachProgramEndsItsOwnWayWhenTheDisplayGoes) {
  if (!kPlayable) GTEST_SKIP() << "played in the normal build";
  struct Case {
    const char* program;
    const char* window;    // its window's name
    const char* settings;  // the file its end writes; null: none
  };
  const Case cases[] = {
      {"Release", "^Lost$", "save/setting.dat"},
      {"Setting", "^Engine Setting$", nullptr},
      {"Launcher", "^Launcher$", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    VirtualDisplay display;
    ASSERT_TRUE(display.ok());
    const XSession x(display);
    TempDir game;
    game.write("save.dat", "");
    packScripts(game, {{"script/0.txt",
                        "loadSetting 'LostDisplay', 'save'\nsetWindowText 'Lost'\nscreen 640, 360, 640, 2\n"
                        "*wait\ndraw2 : sleep 16\ngoto *wait\n"}});
    game.write("launcher/Launcher.csv", ",240,120\nbtn,exit,20,60,,1\n");
    installPrograms(game);
    std::filesystem::create_symlink(std::filesystem::path(ENGINE_BIN_DIR) / "Launcher", game.path() / "Launcher");
    RunningProgram program(game.file(c.program), {}, display.environment());
    ASSERT_TRUE(program.started());
    ASSERT_NE(x.waitForWindow(c.window), 0u) << program.output();
    if (c.settings) {
      EXPECT_FALSE(std::filesystem::exists(game.file(c.settings)));
    }
    display.stop();
    EXPECT_EQ(program.waitForEnd(), 1) << program.output();
    EXPECT_FALSE(program.killedBySignal()) << program.output();
    // Xlib's own end says "X connection to :N broken" or "XIO: fatal IO error".
    EXPECT_EQ(program.output().find("XIO"), std::string::npos) << program.output();
    EXPECT_EQ(program.output().find("broken"), std::string::npos) << program.output();
    if (c.settings) {
      EXPECT_TRUE(std::filesystem::exists(game.file(c.settings))) << "the settings were not written";
    }
  }
}

}  // namespace
