// The start-up dialog and the settings tool played with the keyboard alone, as a player without a
// mouse does: Tab and the arrows move a visible focus and choose, Enter presses the default button,
// Esc cancels; and a drop-down list opened with the mouse, which then has the keys.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/os/text_encoding.h"
#include "player_harness.h"
#include "support/demo_folder.h"
#include "support/script_games.h"
#include "support/setting_lines.h"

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
  // The start-up dialog's window; 0 when it does not come.
  unsigned long startupDialog() { return x_.waitForWindowTitled(platform::sjisToUtf8("起動設定")); }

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

// The settings tool's スクリーン解像度 list opened with the mouse has the keyboard and the wheel: the
// wheel turns no page, Down lights the entries below (the page stays), Enter picks the lit one and
// Esc closes only the list (the tool stays); F4 and Alt+Down open it again from the keyboard. The
// size picked is the one OK writes.
TEST_F(PlayerDialogKeys, AnOpenListOfTheSettingsToolHasTheKeyboard) {
  auto tool = start("Setting");
  const unsigned long window = x_.waitForWindow("^Engine Setting$");
  ASSERT_NE(window, 0u) << tool->output();
  const Shot first = drawn(window);
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(x_.geometry(window, x, y, w, h));
  const GameScreen form(x_, window, w, h);
  // The box (right of its label in the スクリーンモード group), the list that opens below it over
  // the group's radio buttons, and the groups of the page's right half.
  constexpr int kBoxX = 170, kBoxY = 52;
  auto listShown = [&](const Shot& s) { return s.differing(first, 124, 66, 110, 40) > 300; };
  auto listGone = [&](const Shot& s) { return s.differing(first, 124, 66, 110, 40) < 40; };
  auto boxChanged = [&](const Shot& s) { return s.differing(first, 124, 46, 96, 14) > 20; };
  auto samePage = [&](const Shot& s) { return s.differing(first, 270, 30, 250, 190) < 20; };
  auto stillOpen = [&] { return tool->waitForEnd(300) == -1; };
  Shot s;

  form.clickAt(kBoxX, kBoxY);
  ASSERT_TRUE(form.waitForPicture(listShown, s)) << "the list does not open";
  // The wheel over the tool turns its pages, but not while a list is open.
  form.wheel(false);
  form.wheel(false);
  usleep(800 * 1000);  // time to turn a page, were the wheel the tool's
  s = form.shot();
  EXPECT_TRUE(listShown(s) && samePage(s)) << "the wheel turned the page under the open list";
  x_.keys({"Down", "Down"});
  // The lit entry moves down the list (its picture changes) while the page stays the ウィンドウ page.
  const Shot opened = s;
  ASSERT_TRUE(form.waitForPicture([&](const Shot& now) { return now.differing(opened, 124, 66, 110, 80) > 50; }, s))
      << "Down did not move in the list";
  EXPECT_TRUE(samePage(s)) << "Down turned the page";
  EXPECT_TRUE(listShown(s));
  x_.keys({"Return"});
  EXPECT_TRUE(form.waitForPicture([&](const Shot& now) { return listGone(now) && boxChanged(now); }, s))
      << "Enter did not pick the lit entry and close the list";
  EXPECT_TRUE(stillOpen()) << "Enter pressed OK";
  const Shot picked = s;

  form.clickAt(kBoxX, kBoxY);
  ASSERT_TRUE(form.waitForPicture(listShown, s));
  x_.keys({"Down", "Escape"});
  EXPECT_TRUE(form.waitForPicture([&](const Shot& now) { return listGone(now); }, s)) << "Esc left the list open";
  EXPECT_TRUE(stillOpen()) << "Esc closed the tool";
  EXPECT_EQ(s.differing(picked, 124, 46, 96, 14), 0) << "Esc changed the choice";

  // The box has the focus the click gave it: F4 and Alt+Down open its list, Enter and Esc close it.
  for (const char* opener : {"F4", "alt+Down"}) {
    SCOPED_TRACE(opener);
    x_.keys({opener});
    EXPECT_TRUE(form.waitForPicture(listShown, s)) << "the key does not open the list";
    x_.keys({"Escape"});
    EXPECT_TRUE(form.waitForPicture(listGone, s));
  }
  EXPECT_TRUE(stillOpen());
  if (HasFailure()) keepPicture(s, "tool");
  // With the list closed Enter is OK's again: the picked size is written.
  x_.keys({"Return"});
  EXPECT_EQ(tool->waitForEnd(), 0) << tool->output();
  EXPECT_EQ(settingInFile(folder_.file("save/setting.dat"), "Resolution"), "960");
}

}  // namespace
