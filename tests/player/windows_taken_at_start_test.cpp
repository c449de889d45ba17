// Another program destroys the programs' windows at every moment of their start, as a tool that
// closes windows as they appear does: before each of their calls to SDL about a window in turn, up to
// their first frame, one start for each. Each start ends as at a lost window (exit code 1 and the line
// that says so, nothing else boxed, no window shown after the loss), or goes on to run when the
// window it lost was not needed (a signal then ends it); none crashes, none waits for good. On a bare
// display and under a window manager.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/text_encoding.h"
#include "player_harness.h"
#include "support/demo_folder.h"
#include "support/script_games.h"

namespace {

namespace fs = std::filesystem;

// One start with the windows destroyed at a call, and what came of it.
struct Start {
  bool ranOn = false;  // went past its start: a signal was sent to end it
  int exitCode = -1;
  bool killed = false;
  std::string output;
  std::string taken;  // the call the windows went at, as the preloaded library noted it
  bool shownAfter = false;  // a window was shown after that call
};

class PlayerWindowsTakenAtStart : public testing::TestWithParam<DemoGame::Desktop> {
 protected:
  void SetUp() override {
    if (!kPlayable) GTEST_SKIP() << "played in the normal build";
    ASSERT_TRUE(display_.ok());
    std::string failure;
    manager_ = startDesktop(display_, GetParam(), failure);
    ASSERT_EQ(failure, "");
    installWindowGame(game_, "Taken", "draw\n*wait\ndraw2 : sleep 16\ngoto *wait\n");
  }

  // The calls noted so far, one line each ("N name title", " taken" after the one they went at).
  std::vector<std::string> calls() const {
    std::stringstream log(TempDir::read(log_));
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    return lines;
  }

  // Starts the program with the windows destroyed at the call (0: none), and waits until it ends or
  // has made more calls than `past`; then a signal ends it.
  Start start(const std::string& program, bool allWindows, int at, size_t past) {
    fs::remove(log_);
    std::vector<std::string> env = display_.environment();
    env.push_back("LD_PRELOAD=" + std::string(ENGINE_TEST_PLUGIN_DIR) + "/taken_windows.so");
    env.push_back("TAKEN_WINDOWS_AT=" + std::to_string(at));
    env.push_back("TAKEN_WINDOWS_LOG=" + log_);
    if (allWindows) env.push_back("TAKEN_WINDOWS_ALL=1");
    RunningProgram running(game_.file(program), {}, env);
    Start s;
    if (!running.started()) return s;
    waitUntil([&] { return running.waitForEnd(0) >= 0 || calls().size() > past; });
    if (running.waitForEnd(0) < 0) {
      s.ranOn = true;
      kill(running.pid(), SIGTERM);
    }
    s.exitCode = running.waitForEnd();
    s.killed = running.killedBySignal();
    s.output = running.output();
    for (const std::string& call : calls()) {
      if (call.ends_with(" taken")) s.taken = call;
      else if (!s.taken.empty() && call.find(" SDL_ShowWindow ") != std::string::npos) s.shownAfter = true;
    }
    return s;
  }

  // The calls of a start up to its first frame (the first swap of a window's picture).
  size_t callsToFirstFrame(const std::string& program) {
    fs::remove(log_);
    std::vector<std::string> env = display_.environment();
    env.push_back("LD_PRELOAD=" + std::string(ENGINE_TEST_PLUGIN_DIR) + "/taken_windows.so");
    env.push_back("TAKEN_WINDOWS_LOG=" + log_);
    RunningProgram running(game_.file(program), {}, env);
    size_t first = 0;
    waitUntil([&] {
      const std::vector<std::string> noted = calls();
      for (size_t i = 0; i < noted.size() && first == 0; ++i)
        if (noted[i].find(" SDL_GL_SwapWindow ") != std::string::npos) first = i + 1;
      return first != 0 || running.waitForEnd(0) >= 0;
    });
    kill(running.pid(), SIGTERM);
    EXPECT_EQ(running.waitForEnd(), 128 + SIGTERM) << running.output();
    return first;
  }

  void takeAtEveryCallOfTheStart(const std::string& program, bool allWindows) {
    const size_t count = callsToFirstFrame(program);
    ASSERT_GT(count, 0u) << "no frame came";
    for (size_t at = 1; at <= count; ++at) {
      const Start s = start(program, allWindows, int(at), count);
      SCOPED_TRACE(s.taken.empty() ? "call " + std::to_string(at) + " (not reached)" : s.taken);
      ASSERT_FALSE(s.killed) << s.output;
      EXPECT_EQ(s.output.find("X Error"), std::string::npos) << s.output;
      // One that ran on may still read its loss before the signal comes.
      if (s.ranOn && s.exitCode == 128 + SIGTERM) continue;
      ASSERT_EQ(s.exitCode, 1) << s.output;
      EXPECT_NE(s.output.find(platform::sjisToUtf8("ウィンドウが他のプログラムに閉じられました (")), std::string::npos)
          << s.output;
      // The loss is all there is to say: no box blames the device or the driver for it, and no
      // window of the program comes up after it.
      EXPECT_EQ(s.output.find("[Error]"), std::string::npos) << s.output;
      EXPECT_FALSE(s.shownAfter) << s.output;
    }
  }

  VirtualDisplay display_;
  std::unique_ptr<WindowManager> manager_;
  TempDir game_;
  const std::string log_ = game_.file("calls.log");
};

// The settings tool's starts in a suite of their own, which runs beside the game's.
class PlayerToolWindowsTakenAtStart : public PlayerWindowsTakenAtStart {};

TEST_P(PlayerWindowsTakenAtStart, TheGameWithAllItsWindows) { takeAtEveryCallOfTheStart("Release", true); }

TEST_P(PlayerToolWindowsTakenAtStart, TheSettingsToolWithAllItsWindows) { takeAtEveryCallOfTheStart("Setting", true); }

TEST_P(PlayerToolWindowsTakenAtStart, TheSettingsToolWithOneOfItsWindows) {
  takeAtEveryCallOfTheStart("Setting", false);
}

std::string desktopName(const testing::TestParamInfo<DemoGame::Desktop>& info) {
  return info.param == DemoGame::Desktop::Bare ? "Bare" : "UnderAWindowManager";
}

INSTANTIATE_TEST_SUITE_P(Desktops, PlayerWindowsTakenAtStart,
                         testing::Values(DemoGame::Desktop::Bare, DemoGame::Desktop::WithWindowManager), desktopName);
INSTANTIATE_TEST_SUITE_P(Desktops, PlayerToolWindowsTakenAtStart,
                         testing::Values(DemoGame::Desktop::Bare, DemoGame::Desktop::WithWindowManager), desktopName);

}  // namespace
