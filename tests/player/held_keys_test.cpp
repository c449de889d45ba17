// Input given while a script waits with sleep: the script still reads it at its next event wait, but
// what the keyboard means now does not wait for the script. A released Ctrl reads on no further, the
// window's own keys act at once, and a click given before an effect does not cut the effect short.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "player_harness.h"
#include "support/demo_folder.h"
#include "support/process.h"

namespace {

constexpr int kHeldKeysWidth = 640, kHeldKeysHeight = 360;

// A game of our own: the start script given, packed beside the programs. It prints "<ready>" once
// its window is up, and "<name>" marks as the demo's scripts do.
std::unique_ptr<DemoGame> startOwnGame(const std::string& script) {
  auto install = [script](const TempDir& folder) {
    TempDir source;
    source.write("script/0.txt", "setWindowText 'Held Keys'\nscreen 640, 360, 640, 2\nprint '<ready> '\n" + script);
    const ProcessResult packed = runProcess(std::string(ENGINE_BIN_DIR) + "/pack",
                                            {"scripts", folder.file("script.dat"), source.path().string(), "script"});
    EXPECT_EQ(packed.exitCode, 0) << packed.errors;
    installPrograms(folder);
  };
  return std::make_unique<DemoGame>(install, "ready", "^Held Keys", kHeldKeysWidth, kHeldKeysHeight);
}

bool printed(DemoGame& game, const std::string& name) {
  return game.game().output().find("<" + name + ">") != std::string::npos;
}

class HeldKeys : public testing::Test {
 protected:
  void start(const std::string& script) {
    if (!kPlayable) GTEST_SKIP() << "played in the normal build";
    game = startOwnGame(script);
    ASSERT_EQ(game->failure(), "");
    game->screen().moveTo(kHeldKeysWidth / 2, kHeldKeysHeight / 2);  // keys go to the window under the pointer
  }
  void TearDown() override {
    if (game) game->keepPictureOnFailure();
  }
  std::unique_ptr<DemoGame> game;
};

// Pages that wait with the extended wait (a held Ctrl reads on), and after the first a pause of
// four seconds drawn with sleep, as the demo's scenes pause between pages.
constexpr const char* kPagesWithAPause =
    "*page\n"
    "cal %10 = %10 + 1\n"
    "print '<page ', %10, '> '\n"
    "*wait\n"
    "eventWaitPT %0, %1, %2\n"
    "if (%2 == 3 && %1 == 1) goto *next\n"
    "draw2 : sleep 16\n"
    "goto *wait\n"
    "*next\n"
    "if (%10 != 1) goto *page\n"
    "print '<pause> '\n"
    "timeGetTime %3\n"
    "*pause\n"
    "draw2 : sleep 16\n"
    "timeGetTime %4\n"
    "if (%4 - %3 < 4000) goto *pause\n"
    "getSkip %5\n"
    "cal %6 = %5 / 2\n"
    "print '<shown at once ', %6, '> '\n"
    "goto *page\n";

// Ctrl held on a page reads on into the pause; let go during the pause, it reads on no further: the
// page after the pause waits for the player, and its text is no longer shown at once.
TEST_F(HeldKeys, ACtrlLetGoDuringAPauseReadsOnNoFurther) {
  start(kPagesWithAPause);
  ASSERT_TRUE(game->waitMark("page 1")) << game->game().output();
  game->x().xdotool({"keydown", "ctrl"});
  const bool paused = game->waitMark("pause");
  usleep(1200 * 1000);  // past the key's repeat delay, well inside the pause
  game->x().xdotool({"keyup", "ctrl"});
  ASSERT_TRUE(paused) << game->game().output();
  ASSERT_TRUE(game->waitMark("page 2")) << game->game().output();
  EXPECT_TRUE(printed(*game, "shown at once 0")) << game->game().output();
  // Repeats queued while the key was held would turn page after page now.
  usleep(2000 * 1000);
  EXPECT_FALSE(printed(*game, "page 3")) << game->game().output();
}

// The window's keys while the script only sleeps: Shift turns auto mode on and Alt+Enter switches
// to full screen at once, each seen by the sleeping loop. The script's next event wait still reads
// the Shift key, and reading it does not turn auto mode off again.
TEST_F(HeldKeys, WindowKeysActWhileTheScriptSleeps) {
  start(
      "setWindowVisible 1\n"
      "timeGetTime %3\n"
      "*spin\n"
      "sleep 10\n"
      "getMode %5 : getFullScreen %6\n"
      "if (%5 != %7) print '<mode ', %5, '> '\n"
      "if (%6 != %8) print '<full ', %6, '> '\n"
      "cal %7 = %5 : cal %8 = %6\n"
      "timeGetTime %4\n"
      "if ((%5 == 0 || %6 == 0) && %4 - %3 < 60000) goto *spin\n"
      "print '<reading> '\n"
      "*read\n"
      "eventWait %0, %1, %2\n"
      "if (%1 == 16 && %2 == 3) goto *shift\n"
      "sleep 10\n"
      "timeGetTime %4\n"
      "if (%4 - %3 < 90000) goto *read\n"
      "end\n"
      "*shift\n"
      "for %9, 1, 20 : eventWait %0, %1, %2 : sleep 10 : next\n"
      "getMode %5\n"
      "print '<shift read, mode ', %5, '> '\n"
      "end\n");
  game->x().xdotool({"key", "shift"});
  ASSERT_TRUE(game->waitMark("mode 1", 15000)) << "auto mode waited for an event wait\n" << game->game().output();
  game->x().xdotool({"key", "alt+Return"});
  ASSERT_TRUE(game->waitMark("full 1", 15000)) << "Alt+Enter waited for an event wait\n" << game->game().output();
  ASSERT_TRUE(game->waitMark("reading")) << game->game().output();
  ASSERT_TRUE(game->waitMark("shift read, mode 1")) << game->game().output();
}

// A click given during a five-second sleep loop does not end the two-second effect after it: the
// effect runs its time, and the click is still there for the event wait after it.
TEST_F(HeldKeys, AClickBeforeAnEffectDoesNotEndIt) {
  start(
      "for %0, 1, 500 : sleep 10 : next\n"
      "timeGetTime %1\n"
      "effect 1, 2000\n"
      "timeGetTime %2\n"
      "cal %6 = %2 - %1\n"
      "if (%6 >= 2000) print '<effect whole> '\n"
      "if (%6 < 2000) print '<effect cut after ', %6, ' ms> '\n"
      "*read\n"
      "eventWait %3, %4, %5\n"
      "if (%4 == 1 && %5 == 3) goto *clicked\n"
      "sleep 10\n"
      "timeGetTime %2\n"
      "if (%2 - %1 < 20000) goto *read\n"
      "print '<no click> '\n"
      "end\n"
      "*clicked\n"
      "print '<click read> '\n"
      "end\n");
  game->screen().clickAt(kHeldKeysWidth / 2, kHeldKeysHeight / 2);
  ASSERT_TRUE(game->game().waitFor("<effect ")) << game->game().output();
  ASSERT_TRUE(printed(*game, "effect whole")) << game->game().output();
  EXPECT_TRUE(game->waitMark("click read")) << game->game().output();
}

}  // namespace
