// The three programs' windows carry the programs' icon where a desktop's task bar and window switcher
// read it (_NET_WM_ICON): the picture the programs draw, at its size.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/window/program_icon.h"
#include "player_harness.h"
#include "support/demo_folder.h"
#include "support/script_games.h"
#include "support/x_client.h"

namespace {

namespace fs = std::filesystem;

TEST(PlayerWindowIcons, TheGameTheSettingsToolAndTheLauncherCarryTheIcon) {
  if (!kPlayable) GTEST_SKIP() << "played in the normal build";
  VirtualDisplay display;
  ASSERT_TRUE(display.ok()) << "Xvfb did not start";
  const XSession x(display);
  XTestClient client(display.name());
  ASSERT_TRUE(client.ok());
  TempDir game;
  installPrograms(game);
  fs::create_symlink(fs::path(ENGINE_BIN_DIR) / "Launcher", game.path() / "Launcher");
  packScripts(game, {{"script/0.txt", "setWindowText 'Icons'\nloadSetting 'M', 'g'\nscreen 640, 360, 640, 2\n"
                                      "*wait\neventWait %0, %1, %2\ndraw2 : sleep 16\ngoto *wait\n"}});
  game.write("save.dat", "");
  game.write("launcher/Launcher.csv", ",200,100\nbtn,開始,60,40,,1\n");

  // _NET_WM_ICON: width, height, then the pixels as 0xAARRGGBB.
  std::vector<unsigned long> icon{platform::kProgramIconSize, platform::kProgramIconSize};
  for (uint32_t pixel : platform::programIconPixels()) icon.push_back(pixel);
  // A picture on a tile with rounded corners: clear in the corner, opaque in the middle.
  const size_t half = platform::kProgramIconSize / 2, middle = 2 + half * platform::kProgramIconSize + half;
  ASSERT_EQ(icon[2] >> 24, 0u);
  ASSERT_EQ(icon[middle] >> 24, 0xFFu);
  const struct {
    const char* program;
    const char* window;  // its name, as xdotool matches it
  } cases[] = {{"Release", "^Icons$"}, {"Setting", "^Engine Setting$"}, {"Launcher", "^Launcher$"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    RunningProgram program(game.file(c.program), {}, display.environment());
    const unsigned long window = x.waitForWindow(c.window);
    ASSERT_NE(window, 0u) << program.output();
    const std::vector<unsigned long> carried = client.items(window, "_NET_WM_ICON");
    ASSERT_EQ(carried.size(), icon.size());
    EXPECT_TRUE(carried == icon) << "another picture";
    kill(program.pid(), SIGTERM);
    EXPECT_EQ(program.waitForEnd(), 128 + SIGTERM) << program.output();
  }
}

}  // namespace
