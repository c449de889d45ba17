// The display goes away under the three programs (the X server ends): each says so in one line naming
// the display and ends its own way, as at a signal, with exit code 1, the engine writing its settings;
// none is ended by the X library, and a box open at that moment does not hold the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/os/text_encoding.h"
#include "player_harness.h"
#include "support/demo_folder.h"
#include "support/script_games.h"

namespace {

// How soon a program ends once its display is gone.
constexpr int64_t kLostDisplayEndMs = 1000;

// A game that says "<ready>" once its screen is drawn, whose next line fails (an Error box) when asked
// to, then waits.
void installGame(const TempDir& game, bool failing) {
  game.write("save.dat", "");
  packScripts(game, {{"script/0.txt", std::string("loadSetting 'LostDisplay', 'save'\nsetWindowText 'Lost'\n"
                                                  "screen 640, 360, 640, 2\ndraw\nprint '<ready>'\n") +
                                          (failing ? "bogus_cmd\n" : "") + "*wait\ndraw2 : sleep 16\ngoto *wait\n"}});
  // A button whose program is missing (an Error box at each press), and one that ends the launcher.
  game.write("launcher/Launcher.csv", ",240,120\nbtn,missing,20,20,Missing.exe,0\nbtn,exit,20,60,,1\n");
  installPrograms(game);
  std::filesystem::create_symlink(std::filesystem::path(ENGINE_BIN_DIR) / "Launcher", game.path() / "Launcher");
}

TEST(PlayerLostDisplay, EachProgramSaysSoAndEndsItsOwnWayWhenTheDisplayGoes) {
  if (!kPlayable) GTEST_SKIP() << "played in the normal build";
  struct Case {
    const char* what;
    const char* program;
    const char* window;    // its window's name
    int width, height;     // its client area
    int buttonX, buttonY;  // an 80x20 button drawn once the tool waits for the player (0: the game)
    bool click;            // a click on the button opens a box
    const char* box;       // the box's name, when the game opens one itself or the click does
    const char* settings;  // the file its end writes; null: none
  };
  const Case cases[] = {
      {"the game", "Release", "^Lost$", 640, 360, 0, 0, false, nullptr, "save/setting.dat"},
      {"the settings tool", "Setting", "^Engine Setting$", 530, 360, 315, 348, false, nullptr, nullptr},
      {"the launcher", "Launcher", "^Launcher$", 240, 120, 60, 70, false, nullptr, nullptr},
      {"the game's Error box", "Release", "^Lost$", 640, 360, 0, 0, false, "^Error$", "save/setting.dat"},
      {"the settings tool's 初期化 question", "Setting", "^Engine Setting$", 530, 360, 45, 348, true, "^Confirm$",
       nullptr},
      {"the launcher's Error box", "Launcher", "^Launcher$", 240, 120, 60, 30, true, "^Error$", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VirtualDisplay display;
    ASSERT_TRUE(display.ok());
    const XSession x(display);
    TempDir game;
    installGame(game, c.box && !c.click);
    RunningProgram program(game.file(c.program), {}, display.environment());
    ASSERT_TRUE(program.started());
    const unsigned long window = x.waitForWindow(c.window);
    ASSERT_NE(window, 0u) << program.output();
    // The display goes while the program waits for the player, its start done.
    if (c.buttonX == 0) {
      ASSERT_TRUE(program.waitFor("<ready>")) << program.output();
    } else {
      // Once its button is drawn (it is no longer the window's plain face).
      const GameScreen screen(x, window, c.width, c.height);
      Shot drawn;
      ASSERT_TRUE(screen.waitForPicture(
          [&](const Shot& s) { return s.mean(c.buttonX - 40, c.buttonY - 10, 80, 20) != s.mean(0, 0, 4, 4); }, drawn));
      if (c.click) screen.clickAt(c.buttonX, c.buttonY);
    }
    if (c.box) {
      const unsigned long box = x.waitForWindow(c.box);
      ASSERT_NE(box, 0u) << program.output();
      ASSERT_TRUE(waitForBoxFace(x, box)) << program.output();
    }
    if (c.settings) {
      EXPECT_FALSE(std::filesystem::exists(game.file(c.settings)));
    }
    // The display is gone once its server has ended (which a busy machine makes slow): the program
    // has ended within a second of that (a main thread held somewhere would be ended by the watcher
    // only after its grace time).
    display.stop();
    const int64_t lost = nowMs();
    EXPECT_EQ(program.waitForEnd(), 1) << program.output();
    EXPECT_LE(nowMs() - lost, kLostDisplayEndMs) << "the end waited for something";
    EXPECT_FALSE(program.killedBySignal()) << program.output();
    // Xlib's own end says "X connection to :N broken" or "XIO: fatal IO error".
    EXPECT_EQ(program.output().find("XIO"), std::string::npos) << program.output();
    EXPECT_EQ(program.output().find("broken"), std::string::npos) << program.output();
    // The programs' own line names the display that went, once, and the log (in the program's
    // folder) keeps it too.
    const std::string line = "X サーバーとの接続が切れました (DISPLAY=" + display.name() + "): 終了します\n";
    const std::string shown = platform::sjisToUtf8(line);
    const size_t said = program.output().find(shown);
    EXPECT_NE(said, std::string::npos) << program.output();
    EXPECT_EQ(program.output().find(shown, said + 1), std::string::npos) << program.output();
    EXPECT_NE(TempDir::read(game.file("Information.txt")).find(line), std::string::npos);
    if (c.settings) {
      EXPECT_TRUE(std::filesystem::exists(game.file(c.settings))) << "the settings were not written";
    }
  }
}

}  // namespace
