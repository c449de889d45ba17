// A player answers the programs' boxes by the keyboard again and again: Escape and Return, with the
// box given the keyboard and without, tapped and held a moment. No answer may end the program: the
// settings tool's 初期化 question and the Error box of its failed 適用, and the launcher's button
// whose program is missing, each answered every way a few times, leave the program running, and it
// ends with 0 when the player closes it. Nor may a box's end meet the race it once did: SDL's own
// wait woke itself by an event sent to its newest window, often a box just destroyed, which the X
// server refused with a BadWindow on X_SendEvent; the program's log keeps such a refusal. That race
// is made to happen at every wake-up (a preloaded library sends each to a window that is not there),
// so a few rounds find it where hundreds found it now and then.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "player_harness.h"
#include "support/process.h"
#include "support/demo_folder.h"
#include "support/script_games.h"

namespace {

// One way of giving a box its answer.
struct KeyWay {
  const char* key;  // X name
  bool focused;     // the box given the keyboard first; else the key is sent to the box's window
  int holdMs;       // between press and release (0: the two at once)
};

// A box the player raises with a click and answers with a key, `times` times, cycling over the
// ways; its title and what the test expects of it.
struct BoxRound {
  const char* what;
  int buttonX, buttonY;  // in the program's client area
  const char* title;
  std::vector<KeyWay> ways;
  int times;
};

// The client areas fill the windows: no window manager draws a frame.
class PlayerBoxStress : public testing::Test {
 protected:
  void SetUp() override {
    if (!kPlayable) GTEST_SKIP() << "played in the normal build";
    ASSERT_TRUE(display_.ok());
  }

  // Polls often: the rounds are many, and a box that closes is gone within a frame or two.
  static bool soon(const std::function<bool()>& test, int timeoutMs = kPatience) {
    const int64_t deadline = nowMs() + timeoutMs;
    for (;;) {
      if (test()) return true;
      if (nowMs() > deadline) return false;
      usleep(5 * 1000);
    }
  }

  // True once the program has ended (a time already past: no wait).
  static bool ended(RunningProgram& program) { return program.waitForEnd(-1) >= 0; }

  // The box of the title, once it is on the screen; 0 when it does not come.
  unsigned long waitForBox(const std::string& title) {
    unsigned long box = 0;
    soon([&] {
      const std::vector<unsigned long> found = x_.windows("^" + title + "$");
      box = found.empty() ? 0 : found.front();
      return box != 0;
    });
    return box;
  }

  void give(unsigned long box, const KeyWay& way) {
    const std::string id = std::to_string(box);
    std::vector<std::string> args;
    if (way.focused) args = {"windowfocus", "--sync", id};
    const std::vector<std::string> window =
        way.focused ? std::vector<std::string>{} : std::vector<std::string>{"--window", id};
    if (way.holdMs == 0) {
      args.push_back("key");
      args.insert(args.end(), window.begin(), window.end());
      args.push_back(way.key);
    } else {
      args.push_back("keydown");
      args.insert(args.end(), window.begin(), window.end());
      args.insert(args.end(), {way.key, "sleep", std::to_string(way.holdMs / 1000.0), "keyup"});
      args.insert(args.end(), window.begin(), window.end());
      args.push_back(way.key);
    }
    x_.xdotool(args);
  }

  // Reads the whole screen again and again while it lives, as a screen recorder does: the X server
  // is then busy at any moment, and the requests of the program's connections meet it in every order.
  class Recorder {
   public:
    explicit Recorder(const VirtualDisplay& display)
        : thread_([this, env = display.environment()] {
            // The picture is only read, not decoded: the server's part is what counts.
            while (!stop_) runProcess(findOnPath("import"), {"-window", "root", "-depth", "8", "rgb:-"}, kPatience, &env);
          }) {}
    ~Recorder() {
      stop_ = true;
      thread_.join();
    }

   private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
  };

  // Raises the round's box the given number of times and answers it; false (with the reason added
  // to the test's failures) when a box did not come or go, or the program ended.
  bool play(RunningProgram& program, const GameScreen& screen, const BoxRound& round) {
    SCOPED_TRACE(round.what);
    const Recorder recorder(display_);
    for (int i = 0; i < round.times; ++i) {
      const KeyWay& way = round.ways[size_t(i) % round.ways.size()];
      screen.clickAt(round.buttonX, round.buttonY);
      const unsigned long box = waitForBox(round.title);
      if (box == 0 || ended(program)) {
        ADD_FAILURE() << "box " << i + 1 << ": " << (box == 0 ? "none came" : "the program ended") << "\n"
                      << program.output();
        return false;
      }
      give(box, way);
      // A key sent to a box that does not hold the keyboard may go to the window that does: the
      // box then waits, and the player gives it the keyboard.
      if (!way.focused && !soon([&] { return x_.windows("^" + std::string(round.title) + "$").empty(); }, 1000))
        give(box, KeyWay{way.key, true, 0});
      if (!soon([&] { return x_.windows("^" + std::string(round.title) + "$").empty(); })) {
        ADD_FAILURE() << "box " << i + 1 << " stayed after " << way.key << "\n" << program.output();
        return false;
      }
      if (ended(program)) {
        ADD_FAILURE() << "the program ended at box " << i + 1 << " (" << way.key << ")\n" << program.output();
        return false;
      }
    }
    return true;
  }

  // What a refused wake-up leaves in the program's log (the line of a dropped X error): none may be
  // there. Empty when none is.
  static std::string refusedWakeUps(const TempDir& folder) {
    const std::string log = TempDir::read(folder.file("Information.txt"));
    const std::string refusal = "X サーバーが要求を拒みました (BadWindow, 要求 " + std::to_string(kSendEventRequest) + ".";
    const size_t at = log.find(refusal);
    return at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
  }
  static constexpr int kSendEventRequest = 25;  // X_SendEvent

  // The program's environment as on a player's machine: Mesa draws with its threads (the tests keep
  // it to one for the sanitizers' sake), which changes how the program's requests meet the server.
  // Every wake-up SDL's own wait would send goes to a window that is not there, and is noted.
  std::vector<std::string> playersEnvironment(const TempDir& folder) const {
    std::vector<std::string> env = display_.environment();
    std::erase_if(env, [](const std::string& e) { return e.rfind("LP_NUM_THREADS=", 0) == 0; });
    env.push_back("LD_PRELOAD=" + std::string(ENGINE_TEST_PLUGIN_DIR) + "/misdirected_wakeups.so");
    env.push_back("MISDIRECTED_WAKEUPS_LOG=" + folder.file("wakeups.log"));
    return env;
  }

  // The wake-ups the program sent (none: it waits on its X connection itself).
  static std::string wakeUpsSent(const TempDir& folder) { return TempDir::read(folder.file("wakeups.log")); }

  VirtualDisplay display_;
  XSession x_{display_};
};

// Each key both given to the focused box and sent to its window, tapped and held.
std::vector<KeyWay> waysOf(const char* key) {
  return {{key, true, 0}, {key, false, 0}, {key, true, 40}, {key, false, 40}};
}

TEST_F(PlayerBoxStress, TheSettingsToolOutlivesItsBoxesAnsweredByKeys) {
  TempDir game;
  // Where the settings file is a folder, every 適用 fails and is told in a box; the log beside it
  // is written. An empty save.dat keeps the player's files in the program folder.
  game.write("save.dat", "");
  std::filesystem::create_directories(game.file("save/setting.dat"));
  packScripts(game, {{"script/0.txt", "setWindowText 'Stress'\nloadSetting 'M', 'g'\nscreen 640, 360, 640, 2\nend\n"}});
  installPrograms(game);
  RunningProgram tool(game.file("Setting"), {}, playersEnvironment(game));
  ASSERT_TRUE(tool.started());
  const std::unique_ptr<GameScreen> screen = waitForSettingTool(x_);
  ASSERT_NE(screen, nullptr) << tool.output();
  // 初期化 (80x20 at 5, 338) asks 「初期化しますか？」; 適用 (at 445, 338) fails and reports.
  const BoxRound rounds[] = {
      {"初期化's question by Escape", 45, 348, "Confirm", waysOf("Escape"), 8},
      {"適用's report by Return", 485, 348, "Error", waysOf("Return"), 8},
      {"初期化's question by Return", 45, 348, "Confirm", waysOf("Return"), 4},
      {"適用's report by Escape", 485, 348, "Error", waysOf("Escape"), 4},
  };
  for (const BoxRound& round : rounds)
    if (!play(tool, *screen, round)) break;
  if (HasFailure()) keepPicture(x_.screen(), "screen");
  ASSERT_FALSE(HasFailure());
  screen->clickAt(400, 348);  // キャンセル
  EXPECT_EQ(tool.waitForEnd(), 0) << tool.output();
  EXPECT_EQ(tool.output().find("X Error"), std::string::npos) << tool.output();
  EXPECT_EQ(refusedWakeUps(game), "") << "a wake-up met a box already gone";
  EXPECT_EQ(wakeUpsSent(game), "") << "SDL's own wait woke itself through a window";
}

TEST_F(PlayerBoxStress, TheLauncherOutlivesItsBoxesAnsweredByKeys) {
  TempDir game;
  game.write("launcher/Launcher.csv", ",240,120\nbtn,missing,20,20,Missing.exe,0\nbtn,exit,20,60,,1\n");
  // The program folder is the folder of the path it was started by (the table lies in launcher/:
  // a folder named exactly as the program cannot lie beside it).
  std::filesystem::create_symlink(std::filesystem::path(ENGINE_BIN_DIR) / "Launcher", game.path() / "Launcher");
  RunningProgram launcher(game.file("Launcher"), {}, playersEnvironment(game));
  ASSERT_TRUE(launcher.started());
  const unsigned long window = x_.waitForWindow("^Launcher$");
  ASSERT_NE(window, 0u) << launcher.output();
  const GameScreen screen(x_, window, 240, 120);
  ASSERT_TRUE(screen.ok());
  Shot drawn;
  ASSERT_TRUE(screen.waitForPicture([](const Shot& s) { return s.mean(20, 20, 80, 20) != s.at(2, 2); }, drawn));
  // Each press of the button tells again that its program is missing.
  const BoxRound rounds[] = {
      {"the missing program's report by Return", 60, 30, "Error", waysOf("Return"), 8},
      {"the missing program's report by Escape", 60, 30, "Error", waysOf("Escape"), 8},
  };
  for (const BoxRound& round : rounds)
    if (!play(launcher, screen, round)) break;
  if (HasFailure()) keepPicture(x_.screen(), "screen");
  ASSERT_FALSE(HasFailure());
  screen.clickAt(60, 70);  // exit
  EXPECT_EQ(launcher.waitForEnd(), 0) << launcher.output();
  EXPECT_EQ(launcher.output().find("X Error"), std::string::npos) << launcher.output();
  EXPECT_EQ(refusedWakeUps(game), "") << "a wake-up met a box already gone";
  EXPECT_EQ(wakeUpsSent(game), "") << "SDL's own wait woke itself through a window";
}

}  // namespace
