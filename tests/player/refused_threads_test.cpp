// The three programs on an X display where the system refuses every thread from their start (a
// preloaded library refuses them while a file made before the start exists), with the GL driver
// left as on a player's machine: each draws, the game plays to its end, and a TERM ends the tools.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "image/image.h"
#include "image/image_files.h"
#include "player_harness.h"
#include "support/demo_folder.h"
#include "support/script_games.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kPictureColour = 0x2050A0;

class PlayerRefusedThreads : public testing::Test {
 protected:
  void SetUp() override {
    if (!kPlayable) GTEST_SKIP() << "played in the normal build";
    ASSERT_TRUE(display_.ok()) << "Xvfb did not start";
    game_.write("threads.off", "");
    game_.write("save.dat", "");  // save data in the program folder: no first-run question
  }

  // Nothing tells the GL driver how many threads of its own to take (the tests keep it to none for
  // LeakSanitizer's sake) and it keeps its shader cache (in the game folder here), as on a player's
  // machine; every thread start is refused.
  std::vector<std::string> refusedEnvironment() const {
    std::vector<std::string> env = display_.environment();
    std::erase_if(env, [](const std::string& e) {
      return e.rfind("LP_NUM_THREADS=", 0) == 0 || e.rfind("MESA_SHADER_CACHE_DISABLE=", 0) == 0;
    });
    env.push_back("MESA_SHADER_CACHE_DIR=" + game_.file("shader-cache"));
    env.push_back("LD_PRELOAD=" + std::string(ENGINE_TEST_PLUGIN_DIR) + "/refused_threads.so");
    env.push_back("REFUSED_THREADS_MARKER=" + game_.file("threads.off"));
    env.push_back("REFUSED_THREADS_LOG=" + game_.file("refused.log"));
    return env;
  }

  // Thread starts refused so far: none means the preloaded library did not take.
  size_t refusals() const {
    const std::string log = fs::exists(game_.file("refused.log")) ? TempDir::read(game_.file("refused.log")) : "";
    return std::count(log.begin(), log.end(), '\n');
  }

  void writePicture(const std::string& path, int width, int height) const {
    fs::create_directories(fs::path(game_.file(path)).parent_path());
    Image* picture = createImage(width, height, 32);
    ASSERT_NE(picture, nullptr);
    for (int i = 0; i < picture->count; ++i) picture->pixels[i] = 0xFF000000u | kPictureColour;
    ASSERT_EQ(saveImage(game_.file(path).c_str(), picture, IMAGE_FILE_PNG, 32, 1, 0), 1);
    freeImage(&picture);
  }

  VirtualDisplay display_;
  XSession x_{display_};
  TempDir game_;
};

TEST_F(PlayerRefusedThreads, TheGameDrawsAndPlaysToItsEnd) {
  installPrograms(game_);
  writePicture("bg/a.png", 320, 180);
  packScripts(game_, {{"script/0.txt",
                       "setWindowText 'Refused'\nscreen 640, 360, 640, 2\nsp 10, 'bg/a.png', 0, 0\ndraw\n"
                       "print '<shown>'\n*wait\neventWait %1, %2, %3\nif (%3 == 3 && %2 == 1) goto *done\n"
                       "draw2\nsleep 16\ngoto *wait\n*done\nprint '<the end>'\nend\n"}});
  RunningProgram game(game_.file("Release"), {}, refusedEnvironment());
  ASSERT_TRUE(game.started());
  ASSERT_TRUE(game.waitFor("<shown>")) << game.output();
  const unsigned long window = x_.waitForWindow("^Refused$");
  ASSERT_NE(window, 0u) << game.output();
  const GameScreen screen(x_, window, 640, 360);
  ASSERT_TRUE(screen.ok());
  // The picture in the middle of the black screen.
  Shot shown;
  const bool drawn = screen.waitForPicture(
      [](const Shot& s) { return s.mean(300, 160, 40, 40) == kPictureColour && s.mean(10, 10, 40, 40) == 0; }, shown);
  if (!drawn) keepPicture(shown, "game");
  EXPECT_TRUE(drawn) << "the picture was not drawn\n" << game.output();
  screen.clickAt(320, 180);
  EXPECT_TRUE(game.waitFor("<the end>")) << game.output();
  EXPECT_EQ(game.waitForEnd(), 0) << game.output();
  EXPECT_GE(refusals(), 1u);
}

TEST_F(PlayerRefusedThreads, TheSettingsToolAndTheLauncherDrawAndEndAtATerm) {
  installPrograms(game_);
  fs::create_symlink(fs::path(ENGINE_BIN_DIR) / "Launcher", game_.path() / "Launcher");
  packScripts(game_, {{"script/0.txt", "setWindowText 'Refused'\nscreen 640, 360, 640, 2\nend\n"}});
  game_.write("launcher/Launcher.csv", ",240,120\nbtn,開始,20,20,,1\n");
  const struct {
    const char* program;
    const char* window;  // its name, as xdotool matches it
    int width, height;
    int buttonX, buttonY;  // a button's top left: drawn, it is not the window's plain colour
  } cases[] = {{"Setting", "^Engine Setting$", 0, 0, 275, 338}, {"Launcher", "^Launcher$", 240, 120, 20, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    RunningProgram program(game_.file(c.program), {}, refusedEnvironment());
    ASSERT_TRUE(program.started());
    const unsigned long window = x_.waitForWindow(c.window);
    ASSERT_NE(window, 0u) << program.output();
    int left = 0, top = 0, width = c.width, height = c.height;
    if (width == 0) {
      ASSERT_TRUE(x_.geometry(window, left, top, width, height));
    }
    const GameScreen screen(x_, window, width, height);
    ASSERT_TRUE(screen.ok());
    Shot shown;
    const bool drawn = screen.waitForPicture(
        [&c](const Shot& s) { return s.mean(c.buttonX, c.buttonY, 80, 20) != s.mean(0, 0, 4, 4); }, shown);
    if (!drawn) keepPicture(shown, c.program);
    EXPECT_TRUE(drawn) << "the window was not drawn\n" << program.output();
    kill(program.pid(), SIGTERM);
    EXPECT_EQ(program.waitForEnd(), 128 + SIGTERM) << program.output();
  }
  EXPECT_GE(refusals(), 2u);
}

}  // namespace
