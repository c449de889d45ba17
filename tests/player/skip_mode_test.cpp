// Skip mode as a player starts it with Tab, on a first play whose settings skip unread text too (the
// settings tool's 未読で停止 unticked): the screens that wait for the player on its way, the sound
// scene's bell and the title, are drawn at once (the bell's time bar shrinking), time out and rest as
// they do without skip.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "player_harness.h"

namespace {

using namespace demo;

// Where a skip run from page 1 comes to rest: with 選択肢で停止 (SelectSkipMode) skip mode ends at
// the bell and the page after it waits; without, skip mode rests while the bell waits, goes on
// after it and ends at the title.
struct SkipRun {
  const char* settings;
  const char* restsAt;
};
constexpr SkipRun kSkipRuns[] = {
    {"AlreadyReadSkip = 1\r\n", "title"},
    {"AlreadyReadSkip = 1\r\nSelectSkipMode = 1\r\n", "page 14"},
};

TEST(PlayerSkipMode, TheBellAndTheTitleDrawTimeOutAndRestInSkipMode) {
  if (!kPlayable) GTEST_SKIP() << "played in the normal build";
  const Shot title = loadPicture(std::string(ENGINE_DEMO_PICTURE_DIR) + "/bg/title.png");
  ASSERT_EQ(title.width, 1280);
  for (const SkipRun& run : kSkipRuns) {
    SCOPED_TRACE(run.settings);
    DemoGame game(demoWithSettings(run.settings), "title", "^Amberwick", 1280, 720);
    ASSERT_EQ(game.failure(), "");
    ASSERT_TRUE(game.startStory()) << game.game().output();
    game.screen().moveTo(kPageX, kPageY);
    game.screen().key("Tab");
    ASSERT_TRUE(game.waitMark("bell")) << "skip mode did not start\n" << game.game().output();
    // The button on the village once the bell waits (read from 0.8 s on, as long as the bell's 5 s
    // last), and its time bar shrinking while it waits.
    usleep(800 * 1000);
    Shot bell;
    EXPECT_TRUE(game.screen().waitForPicture(bellButtonShown, bell, 4200)) << "the bell's button is not drawn";
    Shot later;
    EXPECT_TRUE(bellBarShrinks(game.screen(), bell, later)) << "the bell's time bar does not shrink";
    if (HasFailure()) keepPicture(bell, "bell"), keepPicture(later, "bell later");
    // Its five seconds run out by themselves.
    ASSERT_TRUE(game.waitMark(run.restsAt)) << game.game().output();
    if (std::string(run.restsAt) == "title") {
      usleep(800 * 1000);
      Shot shown;
      game.screen().waitForPicture(
          [&](const Shot& s) { return s.differing(title, kMoonX - 60, kMoonY - 60, 120, 120, 8) < 50; }, shown, 10000);
      EXPECT_LT(shown.differing(title, kMoonX - 60, kMoonY - 60, 120, 120, 8), 50) << "the title is not drawn whole";
      if (HasFailure()) keepPicture(shown, "title");
    }
    // The screen that waits rests: no page turns and the program keeps well below a core.
    const double share = cpuShare(game.game().pid(), 3000);
    EXPECT_GE(share, 0);
    EXPECT_LT(share, 0.5) << "the screen that waits does not rest";
    EXPECT_FALSE(game.game().waitFor("<page ", 0)) << game.game().output();
  }
}

}  // namespace
