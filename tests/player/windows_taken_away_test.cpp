// Another program takes a window of ours away (destroys it, as xdotool's windowclose, a desktop tool or
// a window manager gone wrong may): a box is answered as its close box answers it and the program
// goes on; a main window taken away ends its program as a close that cannot be asked (the game's
// settings written), without an X error and without a crash.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/text_encoding.h"
#include "player_harness.h"
#include "savedata/data_container.h"
#include "support/demo_folder.h"
#include "support/script_games.h"
#include "support/setting_lines.h"
#include "support/x_client.h"

namespace {

namespace fs = std::filesystem;

// Places the programs answer at (client coordinates): the settings tool's buttons (80x20 at y 338),
// the launcher's (80x20 at x 20).
constexpr int kToolButtonY = 348;
constexpr int kResetX = 45, kOkX = 315, kCancelX = 400, kApplyX = 485;
constexpr int kLauncherButtonX = 60, kMissingY = 30, kExitY = 70;

// Settings other than the defaults on every page of the settings tool: 初期化 answered Yes would put
// each back to its default.
const std::vector<std::pair<std::string, std::string>> kOwnSettings = {
    {"LookaHead", "0"},     {"MMX", "0"},          {"VSyncWait", "1"},      {"CursorClear", "7000"},
    {"EffectCancel", "0"},  {"ConfirmSave", "0"},  {"TextSpeed", "55"},     {"AutoWait", "1500"},
    {"PointWait", "0"},     {"MessageFade", "0"},  {"MessageClick", "0"},   {"AlreadyReadSkip", "1"},
    {"FontStyle", "17"},    {"WindowAlpha", "40"}, {"MasterVolume", "33"},  {"BgmVolume", "21"},
    {"SeMute", "0"},        {"VoiceCancel", "1"},
};

class PlayerWindowsTakenAway : public testing::Test {
 protected:
  void SetUp() override {
    if (!kPlayable) GTEST_SKIP() << "played in the normal build";
    ASSERT_TRUE(display_.ok());
    ASSERT_TRUE(client_.ok());
  }

  // The game: its first line after the screen fails when asked to (an Error box), then it says
  // "<after>" and waits. The launcher's table has a button whose program is missing and one that ends.
  void install(bool failing) {
    game_.write("save.dat", "");
    packScripts(game_, {{"script/0.txt", std::string("loadSetting 'Taken', 'save'\nsetWindowText 'Taken'\n"
                                                     "screen 640, 360, 640, 2\ndraw\n") +
                                             (failing ? "bogus_cmd\n" : "") +
                                             "print '<after>'\n*wait\ndraw2 : sleep 16\ngoto *wait\n"}});
    game_.write("launcher/Launcher.csv", ",240,120\nbtn,missing,20,20,Missing.exe,0\nbtn,exit,20,60,,1\n");
    installPrograms(game_);
    fs::create_symlink(fs::path(ENGINE_BIN_DIR) / "Launcher", game_.path() / "Launcher");
    // Where no file can grow, the settings tool's every 適用 fails and is told in a box.
    game_.write("SettingWithoutRoom", "#!/bin/sh\nulimit -S -f 0\nexec \"$(dirname \"$0\")/Setting\"\n");
    fs::permissions(game_.file("SettingWithoutRoom"), fs::perms::owner_all);
  }

  std::unique_ptr<RunningProgram> start(const std::string& program) {
    auto p = std::make_unique<RunningProgram>(game_.file(program), std::vector<std::string>{}, display_.environment());
    EXPECT_TRUE(p->started());
    return p;
  }

  // A client area whose 80x20 button at (x, y) is drawn (no longer the window's plain face).
  std::unique_ptr<GameScreen> drawnScreen(unsigned long window, int width, int height, int buttonX, int buttonY) {
    auto screen = std::make_unique<GameScreen>(x_, window, width, height);
    Shot drawn;
    if (!screen->ok() || !screen->waitForFirstPicture(
                             [&](const Shot& s) {
                               return s.mean(buttonX - 40, buttonY - 10, 80, 20) != s.mean(0, 0, 4, 4);
                             },
                             drawn))
      return nullptr;
    return screen;
  }

  // Destroys the box of the title once it shows its face; false when none came or it stayed.
  bool takeAwayBox(const std::string& title) {
    const unsigned long box = x_.waitForWindow(title);
    if (box == 0 || !waitForBoxFace(x_, box)) return false;
    client_.destroy(box);
    return waitUntil([&] { return x_.windows(title).empty(); });
  }

  static bool alive(RunningProgram& program) { return program.waitForEnd(-1) < 0; }

  static bool saidNoXError(const RunningProgram& program) {
    return program.output().find("X Error") == std::string::npos && program.output().find("BadWindow") == std::string::npos;
  }

  // Nobody can be asked any more: the program ends as at a signal, saying why, with exit code 1 (the
  // game's settings written).
  void expectEndedAsTakenAway(RunningProgram& program, const std::string& title, const char* settings) {
    EXPECT_EQ(program.waitForEnd(10000), 1) << program.output();
    EXPECT_FALSE(program.killedBySignal()) << program.output();
    const std::string line = "ウィンドウが他のプログラムに閉じられました (" + title + "): 終了します";
    EXPECT_NE(program.output().find(platform::sjisToUtf8(line)), std::string::npos) << program.output();
    EXPECT_TRUE(saidNoXError(program)) << program.output();
    if (settings) {
      EXPECT_TRUE(fs::exists(game_.file(settings))) << "the settings were not written";
    }
  }

  VirtualDisplay display_;
  XSession x_{display_};
  XTestClient client_{display_.name()};
  TempDir game_;
};

TEST_F(PlayerWindowsTakenAway, TheGamesErrorBoxTakenAwayIsAnsweredAndTheGameGoesOn) {
  install(true);
  std::unique_ptr<RunningProgram> game = start("Release");
  ASSERT_TRUE(takeAwayBox("^Error$")) << game->output();
  // Past the failing line, and still playing.
  ASSERT_TRUE(game->waitFor("<after>")) << game->output();
  EXPECT_TRUE(alive(*game)) << game->output();
  EXPECT_NE(x_.waitForWindow("^Taken$"), 0u);
  kill(game->pid(), SIGTERM);
  EXPECT_EQ(game->waitForEnd(), 128 + SIGTERM) << game->output();
  EXPECT_TRUE(fs::exists(game_.file("save/setting.dat"))) << "the settings were not written";
  EXPECT_TRUE(saidNoXError(*game)) << game->output();
}

TEST_F(PlayerWindowsTakenAway, TheToolsBoxesTakenAwayAreAnsweredAndTheToolsGoOn) {
  install(false);
  struct Case {
    const char* what;
    const char* program;
    const char* window;
    int width, height;
    int buttonX, buttonY;  // raises the box
    const char* box;
    int endX, endY;        // ends the program with 0 once the box is answered
    bool keepsOwnSettings;  // started from kOwnSettings, which its end writes back as they were
  };
  const Case cases[] = {
      // The question's close box answers いいえ: nothing is reset, and OK writes and ends.
      {"初期化's question", "Setting", "^Engine Setting$", 530, 360, kResetX, kToolButtonY, "^Confirm$", kOkX,
       kToolButtonY, true},
      {"the Error box of a failed 適用", "SettingWithoutRoom", "^Engine Setting$", 530, 360, kApplyX, kToolButtonY,
       "^Error$", kCancelX, kToolButtonY, false},
      {"the launcher's Error box of a missing program", "Launcher", "^Launcher$", 240, 120, kLauncherButtonX,
       kMissingY, "^Error$", kLauncherButtonX, kExitY, false},
  };
  const std::string settings = game_.file("save/setting.dat");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.keepsOwnSettings) {
      std::string text;
      for (const auto& [key, value] : kOwnSettings) text += key + " = " + value + "\r\n";
      fs::create_directories(game_.path() / "save");
      ASSERT_EQ(saveDataZlib(settings.c_str(), 1, text), 0);
    }
    std::unique_ptr<RunningProgram> program = start(c.program);
    const unsigned long window = x_.waitForWindow(c.window);
    ASSERT_NE(window, 0u) << program->output();
    const std::unique_ptr<GameScreen> screen = drawnScreen(window, c.width, c.height, c.buttonX, c.buttonY);
    ASSERT_NE(screen, nullptr) << program->output();
    screen->clickAt(c.buttonX, c.buttonY);
    ASSERT_TRUE(takeAwayBox(c.box)) << program->output();
    ASSERT_TRUE(alive(*program)) << program->output();
    screen->clickAt(c.endX, c.endY);
    EXPECT_EQ(program->waitForEnd(), 0) << program->output();
    EXPECT_TRUE(saidNoXError(*program)) << program->output();
    if (c.keepsOwnSettings) {
      EXPECT_NE(settingInFile(settings, "StartingSetUp"), "<none>") << "the settings tool's OK wrote nothing";
      for (const auto& [key, value] : kOwnSettings) EXPECT_EQ(settingInFile(settings, key), value) << key;
    }
  }
}

TEST_F(PlayerWindowsTakenAway, AMainWindowTakenAwayEndsItsProgram) {
  install(false);
  struct Case {
    const char* program;
    const char* window;
    const char* title;     // as the line names it
    const char* settings;  // what the end writes; null: nothing
  };
  const Case cases[] = {
      {"Release", "^Taken$", "Taken", "save/setting.dat"},
      {"Setting", "^Engine Setting$", "Engine Setting", nullptr},
      {"Launcher", "^Launcher$", "Launcher", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    fs::remove_all(game_.file("save"));
    std::unique_ptr<RunningProgram> program = start(c.program);
    const unsigned long window = x_.waitForWindow(c.window);
    ASSERT_NE(window, 0u) << program->output();
    if (c.settings) {
      ASSERT_TRUE(program->waitFor("<after>")) << program->output();
    }
    client_.destroy(window);
    expectEndedAsTakenAway(*program, c.title, c.settings);
  }
}

// A box's modal loop runs inside the frame of the control that raised it: the main window taken away
// meanwhile ends the program once the box and that frame are done with, never inside them.
TEST_F(PlayerWindowsTakenAway, AMainWindowTakenAwayUnderItsBoxEndsItsProgram) {
  install(true);
  struct Case {
    const char* program;
    const char* window;
    const char* title;
    int width, height;
    int buttonX, buttonY;  // raises the box; the game's comes by itself
    const char* box;
    const char* settings;
  };
  const Case cases[] = {
      {"Release", "^Taken$", "Taken", 640, 360, -1, -1, "^Error$", "save/setting.dat"},
      {"Setting", "^Engine Setting$", "Engine Setting", 530, 360, kResetX, kToolButtonY, "^Confirm$", nullptr},
      {"Launcher", "^Launcher$", "Launcher", 240, 120, kLauncherButtonX, kMissingY, "^Error$", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    fs::remove_all(game_.file("save"));
    std::unique_ptr<RunningProgram> program = start(c.program);
    const unsigned long window = x_.waitForWindow(c.window);
    ASSERT_NE(window, 0u) << program->output();
    if (c.buttonX >= 0) {
      const std::unique_ptr<GameScreen> screen = drawnScreen(window, c.width, c.height, c.buttonX, c.buttonY);
      ASSERT_NE(screen, nullptr) << program->output();
      screen->clickAt(c.buttonX, c.buttonY);
    }
    const unsigned long box = x_.waitForWindow(c.box);
    ASSERT_NE(box, 0u) << program->output();
    ASSERT_TRUE(waitForBoxFace(x_, box)) << program->output();
    client_.destroy(window);
    expectEndedAsTakenAway(*program, c.title, c.settings);
  }
}

}  // namespace
