// Skip mode as a player starts it with Tab, on a first play whose settings skip unread text too (the
// settings tool's 未読で停止 unticked): the screens that wait for the player on its way, the sound
// scene's bell and the title, are drawn, time out and rest as they do without skip.
#include <gtest/gtest.h>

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
  const Shot village = loadPicture(std::string(ENGINE_DEMO_PICTURE_DIR) + "/bg/village.png");
  const Shot title = loadPicture(std::string(ENGINE_DEMO_PICTURE_DIR) + "/bg/title.png");
  ASSERT_EQ(village.width, 1280);
  ASSERT_EQ(title.width, 1280);
  for (const SkipRun& run : kSkipRuns) {
    SCOPED_TRACE(run.settings);
    DemoGame game(demoWithSettings(run.settings), "title", "^Amberwick", 1280, 720);
    ASSERT_EQ(game.failure(), "");
    ASSERT_TRUE(game.startStory()) << game.game().output();
    game.screen().moveTo(kPageX, kPageY);
    game.screen().key("Tab");
    ASSERT_TRUE(game.waitMark("bell")) << "skip mode did not start\n" << game.game().output();
    // The button (320x56 around its centre) on the village.
    Shot bell;
    EXPECT_TRUE(game.screen().waitForPicture(
        [&](const Shot& s) { return s.differing(village, 480, 572, 320, 56, 24) > 8000; }, bell, 15000))
        << "the bell's button is not drawn";
    if (HasFailure()) keepPicture(bell, "bell");
    // Its five seconds run out by themselves.
    ASSERT_TRUE(game.waitMark(run.restsAt)) << game.game().output();
    if (std::string(run.restsAt) == "title") {
      Shot shown;
      EXPECT_TRUE(game.screen().waitForPicture(
          [&](const Shot& s) { return s.differing(title, kMoonX - 60, kMoonY - 60, 120, 120, 8) < 50; }, shown,
          15000))
          << "the title is not drawn whole";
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
