// The start-up dialog and the settings tool played with the keyboard alone, as a player without a
// mouse does: Tab and the arrows move a visible focus and choose, Enter presses the default button,
// Esc cancels.
#include <gtest/gtest.h>

#include <string>

#include "platform/os/text_encoding.h"
#include "player_harness.h"
#include "support/demo_folder.h"
#include "support/script_games.h"

namespace {

// A game of 640x360 that shows the start-up dialog, then prints its window's width.
const char* const kDialogScript =
    "loadSetting 'BoxMaker', 'keys'\n"
    "setWindowText 'Keys 試験'\n"
    "screen 640, 360, 640, 0\n"
    "print '<started>'\n"
    "*wait\n"
    "eventWait %0, %1, %2\n"
    "if (%0 == 261) end\n"
    "draw2 : sleep 16\n"
    "goto *wait\n";

class PlayerDialogKeys : public testing::Test {
 protected:
  void SetUp() override {
    if (!kPlayable) GTEST_SKIP() << "played in the normal build";
    ASSERT_TRUE(display_.ok());
    folder_.write("save.dat", "");
    packScripts(folder_, {{"script/0.txt", kDialogScript}});
    installPrograms(folder_);
  }
  void TearDown() override {
    if (HasFailure()) keepPicture(x_.screen(), "screen");
  }
  std::unique_ptr<RunningProgram> start(const char* program) {
    auto p = std::make_unique<RunningProgram>((folder_.path() / program).string(), std::vector<std::string>{},
                                              display_.environment());
    EXPECT_TRUE(p->started());
    return p;
  }
  // The window's picture once it is drawn (its middle differs from its top-left corner).
  Shot drawn(unsigned long window) {
    int x = 0, y = 0, w = 0, h = 0;
    EXPECT_TRUE(x_.geometry(window, x, y, w, h));
    const GameScreen screen(x_, window, w, h);
    Shot shot;
    EXPECT_TRUE(screen.waitForPicture([&](const Shot& s) { return s.mean(w / 2 - 20, h - 16, 40, 8) != s.at(0, 0); },
                                      shot));
    return shot;
  }
  // The start-up dialog's window, found by its whole title (xdotool's patterns are not safe for
  // Japanese in every locale); 0 when it does not come.
  unsigned long startupDialog() {
    const std::string title = platform::sjisToUtf8("起動設定");
    unsigned long found = 0;
    waitUntil([&] {
      for (unsigned long w : x_.windows(".")) {
        std::string name;
        if (x_.xdotool({"getwindowname", std::to_string(w)}, &name) && name.substr(0, name.find('\n')) == title)
          found = w;
      }
      return found != 0;
    });
    return found;
  }

  TempDir folder_;
  VirtualDisplay display_;
  XSession x_{display_};
};

TEST_F(PlayerDialogKeys, TheStartupDialogIsPlayedWithTheKeyboardAlone) {
  auto game = start("Release");
  const unsigned long dialog = startupDialog();
  ASSERT_NE(dialog, 0u) << game->output();
  const Shot before = drawn(dialog);
  // Tab moves a focus that shows: from ウィンドウ past the aspect group to the chosen size.
  x_.keys({"Tab", "Tab"});
  Shot focused;
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(x_.geometry(dialog, x, y, w, h));
  ASSERT_TRUE(GameScreen(x_, dialog, w, h).waitForPicture(
      [&](const Shot& s) { return s.differing(before, 0, 60, w, 110) > 40; }, focused))
      << "no focus shows among the sizes";
  // Right chooses the next size; Enter presses 起動, the default button, though the focus is on a size.
  x_.keys({"Right", "Return"});
  ASSERT_TRUE(game->waitFor("<started>")) << game->output();
  const unsigned long window = x_.waitForWindow("^Keys");
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(x_.geometry(window, x, y, w, h));
  EXPECT_GT(w, 640) << "the size chosen by the arrow key was not taken";
  x_.xdotool({"windowfocus", std::to_string(window)});
  x_.keys({"alt+F4"});
  EXPECT_EQ(game->waitForEnd(), 0) << game->output();
}

TEST_F(PlayerDialogKeys, EscapeOnTheStartupDialogEndsTheGameAsItsCloseButtonDoes) {
  auto game = start("Release");
  const unsigned long dialog = startupDialog();
  ASSERT_NE(dialog, 0u) << game->output();
  drawn(dialog);
  x_.keys({"Escape"});
  EXPECT_EQ(game->waitForEnd(), 0) << game->output();
  EXPECT_EQ(game->output().find("<started>"), std::string::npos) << "the game started";
}

TEST_F(PlayerDialogKeys, TheSettingsToolTakesEnterAsOkAndEscapeAsCancel) {
  const std::string settings = folder_.file("save/setting.dat");
  {
    // Enter with nothing focused yet presses OK, the default button: the settings are written.
    auto tool = start("Setting");
    const unsigned long window = x_.waitForWindow("^Engine Setting$");
    ASSERT_NE(window, 0u) << tool->output();
    drawn(window);
    x_.keys({"Return"});
    EXPECT_EQ(tool->waitForEnd(), 0) << tool->output();
  }
  const std::string written = TempDir::read(settings);
  ASSERT_FALSE(written.empty()) << "OK did not write the settings";
  {
    // Ctrl+Tab turns to the next page, Space ticks the control Tab reached, Esc cancels it all.
    auto tool = start("Setting");
    const unsigned long window = x_.waitForWindow("^Engine Setting$");
    ASSERT_NE(window, 0u) << tool->output();
    const Shot first = drawn(window);
    x_.keys({"ctrl+Tab"});
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(x_.geometry(window, x, y, w, h));
    Shot turned;
    ASSERT_TRUE(GameScreen(x_, window, w, h).waitForPicture(
        [&](const Shot& s) { return s.differing(first, 10, 30, w - 20, 220) > 500; }, turned))
        << "Ctrl+Tab turned no page";
    x_.keys({"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "space", "Escape"});
    EXPECT_EQ(tool->waitForEnd(), 0) << tool->output();
  }
  EXPECT_EQ(TempDir::read(settings), written) << "Esc wrote the settings";
}

}  // namespace
