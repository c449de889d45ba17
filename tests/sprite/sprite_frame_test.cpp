// The per-frame sprite update: the SystemActive freeze, sprite shakes leaving their set, the
// sprites a screen shake or view tween marks for a new place, and the hooks of later subsystems.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "savedata/settings_store.h"
#include "slot_fixture.h"
#include "sprite/quake.h"

namespace {

void startShake(int n, int amplitude, int count, int mode, uint32_t start, uint32_t period) {
  SpriteSlot& s = g_aSpriteSlot[n];
  s.quakeAmplitude[0] = amplitude;
  s.quakeCount[0] = count;
  s.quakeMode[0] = mode;
  s.quakeStart[0] = start;
  s.quakePeriod[0] = period;
  s.quakeOffset[0] = 0.0f;
  g_setSpriteQuake.insert(n);
}

std::vector<std::string>& calls() {
  static std::vector<std::string> c;
  return c;
}

}  // namespace

TEST_F(SlotTest, SystemActiveOneFreezesEverythingAndTheShakeResumesByTime) {
  writePicture("a.png", 4, 4, 0xFF0000FFu);
  ASSERT_EQ(sp(3, "a.png"), 1);
  commitSprite();
  startShake(3, 10, 0, 0, 1000, 100);
  calls().clear();
  g_pfnUpdateMotionType = [](int type, uint32_t) { calls().push_back("m" + std::to_string(type)); };
  g_pfnScreenQuakeX = [](uint32_t) { calls().push_back("qx"); };

  g_nSystemActive = 1;
  s_now = 1025;
  front(3)->dirty = 0;
  updateSpriteFrame();
  EXPECT_FLOAT_EQ(slot(3).quakeOffset[0], 0.0f);
  EXPECT_EQ(front(3)->dirty, 0);
  EXPECT_TRUE(calls().empty());

  // Active again (bit 1 set): the shake stands where its elapsed time puts it.
  g_nSystemActive = 3;
  s_now = 1025;
  updateSpriteFrame();
  QuakeChannel expected{10, 0, 0, 0, 1000, 100, 0.0f};
  stepQuakeChannel(1025, expected);
  EXPECT_NE(slot(3).quakeOffset[0], 0.0f);
  EXPECT_FLOAT_EQ(slot(3).quakeOffset[0], expected.offset);
  EXPECT_EQ(front(3)->dirty, 1);
  ASSERT_EQ(calls().size(), 13u);
  EXPECT_EQ(calls()[0], "qx");
  EXPECT_EQ(calls()[1], "m0");
  EXPECT_EQ(calls()[12], "m11");
  g_pfnScreenQuakeX = nullptr;
}

TEST_F(SlotTest, AFinishedSpriteShakeLeavesTheSet) {
  writePicture("a.png", 4, 4, 0xFF0000FFu);
  ASSERT_EQ(sp(3, "a.png"), 1);
  commitSprite();
  startShake(3, 6, 1, 1, 1000, 100);  // one full wave on x only
  s_now = 1050;
  updateSpriteFrame();
  EXPECT_EQ(g_setSpriteQuake.count(3), 1u);
  s_now = 1100;
  front(3)->dirty = 0;
  updateSpriteFrame();
  EXPECT_EQ(g_setSpriteQuake.count(3), 0u);
  EXPECT_EQ(slot(3).quakeAmplitude[0], 0);
  EXPECT_FLOAT_EQ(slot(3).quakeOffset[0], 0.0f);
  EXPECT_EQ(front(3)->dirty, 1);  // drawn once more at its resting place

  // A sprite whose shake is still waiting for its start stays in the set.
  startShake(3, 6, 1, 0, 5000, 100);
  updateSpriteFrame();
  EXPECT_EQ(g_setSpriteQuake.count(3), 1u);
}

TEST_F(SlotTest, ScreenShakeAndViewTweenMarkTheSpritesTheyMove) {
  writePicture("a.png", 4, 4, 0xFF0000FFu);
  struct Case {
    const char* name;
    uint32_t attributes;
    int target, skip;
    bool quake, tween, dirty;
  } cases[] = {
      {"ordinary, shake aimed at it", 0, 1, 0, true, false, true},
      {"ordinary, shake aimed at the message layer", 0, 2, 0, true, false, false},
      {"ordinary, tween", 0, 0, 0, false, true, true},
      {"ordinary, effects skipped", 0, 1, 1, true, true, false},
      {"message layer, shake", 1, 2, 0, true, false, true},
      {"message layer kind 2 stays", 2, 2, 0, true, false, false},
      {"message layer, tween only", 1, 2, 0, false, true, false},
      {"message layer, system effects skipped", 1, 2, 2, true, false, false},
  };
  ASSERT_EQ(sp(9, "a.png"), 1);
  commitSprite();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    front(9)->attributes = back(9)->attributes = c.attributes;
    front(9)->dirty = back(9)->dirty = 0;
    g_nScreenQuakeTarget = c.target;
    g_nEffectSkip = c.skip;
    g_pfnScreenQuakeX = c.quake ? +[](uint32_t) {} : nullptr;
    if (c.tween) {
      g_aScreenTween[SCREEN_VIEW_X].start = s_now;
      g_aScreenTween[SCREEN_VIEW_X].duration = 100;
      g_aScreenTween[SCREEN_VIEW_X].change = 10;
    }
    updateSpriteFrame();
    EXPECT_EQ(front(9)->dirty, c.dirty ? 1 : 0);
    EXPECT_EQ(back(9)->dirty, c.dirty ? 1 : 0);
    resetScreenView();
  }
  g_pfnScreenQuakeX = nullptr;
}

TEST_F(SlotTest, CommitRunsTheDelayedSoundsAndCommitsTheView) {
  static uint32_t soundTime;
  soundTime = 0;
  g_pfnRunPendingSounds = [](uint32_t now) { soundTime = now; };
  s_now = 4321;
  setPendingScreenView(SCREEN_VIEW_W, 150.0f);
  EXPECT_FLOAT_EQ(getScreenView(SCREEN_VIEW_W), 100.0f);
  commitSprite();
  EXPECT_EQ(soundTime, 4321u);
  EXPECT_FLOAT_EQ(getScreenView(SCREEN_VIEW_W), 150.0f);
}

TEST_F(SlotTest, AnimationStreamsWriteIntoThePendingImageOrTheShownOne) {
  writePicture("a.png", 4, 4, 0xFF0000FFu);
  ASSERT_EQ(sp(6, "a.png"), 1);
  EXPECT_EQ(animStreamTarget(6), backSprite(6));  // the new image waits for its commit
  commitSprite();
  EXPECT_EQ(animStreamTarget(6), frontSprite(6));
  EXPECT_TRUE(reports().empty());

  // A stream whose sprite lost its image is reported and the sprite goes at the next commit.
  slot(6).name[0] = '\0';
  EXPECT_EQ(animStreamTarget(6), nullptr);
  EXPECT_TRUE(sawReport("6 画像が読み込まれていません(ifList)"));
  EXPECT_EQ(slot(6).changeFlags, kChangeDelete);
  EXPECT_EQ(animStreamTarget(7), nullptr);
  commitSprite();
  EXPECT_EQ(front(6), nullptr);
}
