// Another program destroys all of a program's windows while it shows a frame, or the frame never
// comes back from the driver: the game, the settings tool and the launcher still end within a second
// or two, the game keeping its settings and read flags. Preloaded libraries make each moment come
// every time: the windows go at the frame's first look at its window, and the frame hangs in its swap.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/file_access.h"
#include "platform/os/text_encoding.h"
#include "player_harness.h"
#include "savedata/data_container.h"
#include "support/demo_folder.h"
#include "support/script_games.h"
#include "support/window_manager.h"

namespace {

namespace fs = std::filesystem;

constexpr char kFrameCallLog[] = "calls.log";
// Once this file exists, the preloaded library counts the program's calls of the one name.
constexpr char kFrameMarker[] = "take";

// The bounds asked for, with room for a loaded machine: the end itself takes some tens of ms.
constexpr int kEndAfterFrameLossMs = 2000;
constexpr int kEndAfterStuckFrameMs = 1000;

// What happens at the program's first call of the name once the marker exists.
enum class FrameMoment {
  WindowsGo,  // every window of the program is destroyed (at the frame's look at its size)
  FrameHangs  // the frame's swap never comes back; the test then sends SIGTERM
};

struct FrameCase {
  const char* what;
  const char* program;
  const char* window;    // its main window's name (a regular expression)
  const char* title;     // as the end's line names it
  FrameMoment moment;
  bool keepsFiles;       // the game: its settings and read flags are written at the end
};

class PlayerWindowsGoneInFrame : public testing::TestWithParam<DemoGame::Desktop> {
 protected:
  void SetUp() override {
    if (!kPlayable) GTEST_SKIP() << "played in the normal build";
    ASSERT_TRUE(display_.ok());
    std::string failure;
    manager_ = startDesktop(display_, GetParam(), failure);
    ASSERT_EQ(failure, "");
    // The game draws a frame every 16 ms and keeps its read flags (saveAlready ran).
    installWindowGame(game_, "Taken", "saveAlready\nprint '<after>'\n*wait\ndraw : sleep 16\ngoto *wait\n");
    game_.write("launcher/Launcher.csv", ",240,120\nbtn,exit,20,60,,1\n");
    fs::create_symlink(fs::path(ENGINE_BIN_DIR) / "Launcher", game_.path() / "Launcher");
  }

  std::unique_ptr<RunningProgram> start(const FrameCase& c) {
    std::vector<std::string> env = display_.environment();
    const std::string plugins = ENGINE_TEST_PLUGIN_DIR;
    env.push_back("LD_PRELOAD=" + plugins + "/taken_windows.so");
    env.push_back("TAKEN_WINDOWS_MARKER=" + game_.file(kFrameMarker));
    env.push_back("TAKEN_WINDOWS_LOG=" + game_.file(kFrameCallLog));
    if (c.moment == FrameMoment::WindowsGo) {
      env.insert(env.end(), {"TAKEN_WINDOWS_CALL=SDL_GL_GetDrawableSize", "TAKEN_WINDOWS_ALL=1", "TAKEN_WINDOWS_AT=1"});
    } else {
      env.insert(env.end(), {"TAKEN_WINDOWS_CALL=SDL_GL_SwapWindow", "TAKEN_WINDOWS_HANG_AT=1"});
    }
    return std::make_unique<RunningProgram>(game_.file(c.program), std::vector<std::string>{}, env);
  }

  // A frame comes: the game draws them all the time, the tools when the pointer moves over them.
  void askForFrame(unsigned long window) {
    int x = 0, y = 0, w = 0, h = 0;
    if (!x_.geometry(window, x, y, w, h)) return;
    x_.moveTo(x + w / 2, y + h / 2);
    x_.moveTo(x + w / 2 + 5, y + h / 2 + 5);
  }

  bool logSays(const std::string& ending) const {
    return TempDir::read(game_.file(kFrameCallLog)).find(ending + "\n") != std::string::npos;
  }

  // The files the game's end writes, removed after its start wrote them: found again only when the
  // end wrote them.
  void removeKeptFiles() {
    fs::remove(game_.file("save/setting.dat"));
    fs::remove(game_.file("save/already.dat"));
  }

  void expectKeptFilesWritten() {
    for (const char* file : {"save/setting.dat", "save/already.dat"}) {
      uint8_t* buffer = nullptr;
      uint32_t length = 0;
      EXPECT_EQ(loadDataZlib(game_.file(file).c_str(), 1, &buffer, &length), 0) << file << " was not written";
      freeMemory(buffer);
    }
  }

  VirtualDisplay display_;
  std::unique_ptr<WindowManager> manager_;
  XSession x_{display_};
  TempDir game_;
};

TEST_P(PlayerWindowsGoneInFrame, TheProgramEndsWithinItsBoundKeepingWhatItKeeps) {
  const FrameCase cases[] = {
      {"the game's windows go in a frame", "Release", "^Taken$", "Taken", FrameMoment::WindowsGo, true},
      {"the settings tool's windows go in a frame", "Setting", "^Engine Setting$", "Engine Setting",
       FrameMoment::WindowsGo, false},
      {"the launcher's windows go in a frame", "Launcher", "^Launcher$", "Launcher", FrameMoment::WindowsGo, false},
      {"the game is asked to end in a frame that hangs", "Release", "^Taken$", "Taken", FrameMoment::FrameHangs, true},
      {"the settings tool is asked to end in a frame that hangs", "Setting", "^Engine Setting$", "Engine Setting",
       FrameMoment::FrameHangs, false},
      {"the launcher is asked to end in a frame that hangs", "Launcher", "^Launcher$", "Launcher",
       FrameMoment::FrameHangs, false},
  };
  // ENGINE_GONE_IN_FRAME_ROUNDS=N plays the table N times (by hand, on a loaded machine); CI once.
  const char* rounds = std::getenv("ENGINE_GONE_IN_FRAME_ROUNDS");
  std::vector<FrameCase> plays;
  for (int round = rounds ? std::max(1, std::atoi(rounds)) : 1; round > 0; --round)
    plays.insert(plays.end(), std::begin(cases), std::end(cases));
  for (const FrameCase& c : plays) {
    SCOPED_TRACE(c.what);
    fs::remove(game_.file(kFrameMarker));
    fs::remove(game_.file(kFrameCallLog));
    std::unique_ptr<RunningProgram> program = start(c);
    ASSERT_TRUE(program->started());
    const unsigned long window = x_.waitForWindow(c.window);
    ASSERT_NE(window, 0u) << program->output();
    if (c.keepsFiles) {
      ASSERT_TRUE(program->waitFor("<after>")) << program->output();
      removeKeptFiles();
    }
    game_.write(kFrameMarker, "");
    int64_t asked = nowMs();
    askForFrame(window);
    if (c.moment == FrameMoment::FrameHangs) {
      ASSERT_TRUE(waitUntil([&] { return logSays(" hung"); })) << program->output();
      asked = nowMs();
      kill(program->pid(), SIGTERM);
    }
    const int code = program->waitForEnd();
    const int64_t took = nowMs() - asked;
    EXPECT_EQ(code, c.moment == FrameMoment::WindowsGo ? 1 : 128 + SIGTERM) << program->output();
    EXPECT_FALSE(program->killedBySignal()) << program->output();
    if (c.moment == FrameMoment::WindowsGo) {
      ASSERT_TRUE(logSays(" taken")) << "no window was taken away";
      EXPECT_LT(took, kEndAfterFrameLossMs) << program->output();
      const std::string line = "ウィンドウが他のプログラムに閉じられました (" + std::string(c.title) + "): 終了します";
      EXPECT_NE(program->output().find(platform::sjisToUtf8(line)), std::string::npos) << program->output();
    } else {
      EXPECT_LT(took, kEndAfterStuckFrameMs) << program->output();
    }
    if (c.keepsFiles) expectKeptFilesWritten();
  }
}

INSTANTIATE_TEST_SUITE_P(Desktops, PlayerWindowsGoneInFrame,
                         testing::Values(DemoGame::Desktop::Bare, DemoGame::Desktop::WithWindowManager),
                         [](const testing::TestParamInfo<DemoGame::Desktop>& info) {
                           return std::string(info.param == DemoGame::Desktop::Bare ? "Bare" : "UnderAWindowManager");
                         });

}  // namespace
