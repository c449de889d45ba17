// The three programs wait for input on their X connection themselves, never in SDL's wait: SDL wakes its
// own wait by an event sent over a second connection to its newest window, which may be a box destroyed
// a moment before, and the X server refuses that (a BadWindow on X_SendEvent, which the programs'
// log keeps). Here every such wake-up would go to a window that is not there, so one sent is seen.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "player_harness.h"
#include "support/demo_folder.h"
#include "support/script_games.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSendEventRequest = 25;  // X_SendEvent

class PlayerXConnectionWait : public testing::Test {
 protected:
  void SetUp() override {
    if (!kPlayable) GTEST_SKIP() << "played in the normal build";
    ASSERT_TRUE(display_.ok());
    // A game whose first line after its screen fails, so that it waits in its Error box, and a
    // launcher with a button that ends it.
    game_.write("save.dat", "");
    packScripts(game_, {{"script/0.txt", "loadSetting 'Waits', 'save'\nsetWindowText 'Waits'\n"
                                         "screen 640, 360, 640, 2\ndraw\nbogus_cmd\n"
                                         "*wait\ndraw2 : sleep 16\ngoto *wait\n"}});
    game_.write("launcher/Launcher.csv", ",240,120\nbtn,exit,20,60,,1\n");
    installPrograms(game_);
    fs::create_symlink(fs::path(ENGINE_BIN_DIR) / "Launcher", game_.path() / "Launcher");
  }

  VirtualDisplay display_;
  XSession x_{display_};
  TempDir game_;
};

TEST_F(PlayerXConnectionWait, NoProgramWakesItsWaitThroughAWindow) {
  struct Case {
    const char* program;
    const char* window;  // where it waits for the player
  };
  const Case cases[] = {{"Release", "^Error$"}, {"Setting", "^Engine Setting$"}, {"Launcher", "^Launcher$"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    const std::string wakeUps = game_.file(std::string(c.program) + "-wakeups.log");
    std::vector<std::string> env = display_.environment();
    env.push_back("LD_PRELOAD=" + std::string(ENGINE_TEST_PLUGIN_DIR) + "/misdirected_wakeups.so");
    env.push_back("MISDIRECTED_WAKEUPS_LOG=" + wakeUps);
    fs::remove(game_.file("Information.txt"));
    RunningProgram program(game_.file(c.program), {}, env);
    ASSERT_TRUE(program.started());
    const unsigned long window = x_.waitForWindow(c.window);
    ASSERT_NE(window, 0u) << program.output();
    int left = 0, top = 0, width = 0, height = 0;
    ASSERT_TRUE(x_.geometry(window, left, top, width, height)) << program.output();
    // The pointer crosses the window while the program waits there: each move is an event for the wait.
    for (int step = 0; step < 8; ++step) {
      x_.moveTo(left + width * (step + 1) / 10, top + height * (step % 3 + 1) / 4);
      usleep(100 * 1000);
    }
    kill(program.pid(), SIGTERM);
    EXPECT_EQ(program.waitForEnd(), 128 + SIGTERM) << program.output();
    EXPECT_FALSE(fs::exists(wakeUps)) << "a wake-up was sent:\n" << TempDir::read(wakeUps);
    const std::string refusal = "BadWindow, 要求 " + std::to_string(kSendEventRequest) + ".";
    EXPECT_EQ(TempDir::read(game_.file("Information.txt")).find(refusal), std::string::npos)
        << TempDir::read(game_.file("Information.txt"));
  }
}

}  // namespace
