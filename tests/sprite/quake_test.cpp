// Shakes and screen tweens: the two wave steppers over time, cycle counts, delays, the last-quarter
// easing, the screen callbacks, and the view tweens with their committed value pairs.
#include "sprite/quake.h"

#include <gtest/gtest.h>

#include "sprite/easing.h"

namespace {

QuakeChannel makeChannel(int amplitude, int count, int easing, int mode, uint32_t start, uint32_t period) {
  QuakeChannel c;
  c.amplitude = amplitude;
  c.count = count;
  c.easing = easing;
  c.mode = mode;
  c.start = start;
  c.period = period;
  return c;
}

TEST(Quake, HalfWaveRisesAndFalls) {
  QuakeChannel c = makeChannel(10, 0, 0, 0, 1000, 100);
  struct Step {
    uint32_t at;
    float offset;
  } steps[] = {{1025, 5}, {1050, 10}, {1075, 5}, {1100, 0}, {1125, 5}, {1150, 10}};
  for (const Step& s : steps) {
    EXPECT_EQ(stepQuakeChannel(s.at, c), 0) << s.at;
    EXPECT_FLOAT_EQ(c.offset, s.offset) << s.at;
  }
  EXPECT_EQ(c.start, 1100u);  // the second cycle started at the end of the first
  EXPECT_EQ(c.amplitude, 10);
}

TEST(Quake, CountOneFinishesCountZeroRunsOn) {
  QuakeChannel once = makeChannel(10, 1, 0, 0, 0, 100);
  EXPECT_EQ(stepQuakeChannel(50, once), 0);
  EXPECT_EQ(stepQuakeChannel(100, once), 1);
  EXPECT_EQ(once.amplitude, 0);
  EXPECT_FLOAT_EQ(once.offset, 0.0f);

  QuakeChannel twice = makeChannel(10, 2, 0, 1, 0, 100);
  EXPECT_EQ(stepQuakeChannel(100, twice), 0);
  EXPECT_EQ(stepQuakeChannel(200, twice), 1);

  QuakeChannel endless = makeChannel(10, 0, 0, 0, 0, 100);
  for (uint32_t t = 100; t <= 100000; t += 100) ASSERT_EQ(stepQuakeChannel(t, endless), 0) << t;
  EXPECT_EQ(endless.amplitude, 10);
}

TEST(Quake, FutureStartKeepsTheOffset) {
  QuakeChannel c = makeChannel(10, 0, 0, 0, 500, 100);
  c.offset = 3.0f;
  EXPECT_EQ(stepQuakeChannel(400, c), 0);
  EXPECT_FLOAT_EQ(c.offset, 3.0f);
  // Also across the 32-bit wrap of the millisecond clock.
  QuakeChannel w = makeChannel(10, 0, 0, 0, 20, 100);
  w.offset = 4.0f;
  EXPECT_EQ(stepQuakeChannel(0xFFFFFFF0u, w), 0);
  EXPECT_FLOAT_EQ(w.offset, 4.0f);
  EXPECT_EQ(stepQuakeChannel(45, w), 0);
  EXPECT_FLOAT_EQ(w.offset, 5.0f);
}

TEST(Quake, FullWaveQuarters) {
  // Period 10: quarter 2; e = 8 and 9 are the remainder and rest at 0.
  QuakeChannel c = makeChannel(10, 0, 0, 1, 0, 10);
  struct Step {
    uint32_t at;
    float offset;
  } steps[] = {{1, 5}, {2, 10}, {3, 5}, {5, -5}, {6, -10}, {7, -5}, {8, 0}, {9, 0}};
  for (const Step& s : steps) {
    stepQuakeChannel(s.at, c);
    EXPECT_FLOAT_EQ(c.offset, s.offset) << s.at;
  }
}

TEST(Quake, LastQuarterOfLastCycleEasesInOut) {
  // Quad in (-2): the fourth quarter of the last cycle uses quad in-out (12), earlier cycles not.
  const int at = 300 + 100 / 4 * 3 + 5;  // 5 ms into the fourth quarter of the cycle at 300
  QuakeChannel last = makeChannel(100, 1, -2, 1, 300, 100);
  stepQuakeChannel(at, last);
  EXPECT_FLOAT_EQ(last.offset, easeFloat(-100, 20, 25, 12));
  QuakeChannel earlier = makeChannel(100, 2, -2, 1, 300, 100);
  stepQuakeChannel(at, earlier);
  EXPECT_FLOAT_EQ(earlier.offset, easeFloat(-100, 20, 25, -2));
  // An in-out number keeps its own form rather than turning into some other family.
  QuakeChannel inOut = makeChannel(100, 1, 15, 1, 300, 100);
  stepQuakeChannel(at, inOut);
  EXPECT_FLOAT_EQ(inOut.offset, easeFloat(-100, 20, 25, 15));
}

TEST(Quake, ScreenCallbackClearsItselfWhenDone) {
  resetScreenQuake();
  g_screenQuakeX = makeChannel(8, 1, 0, 0, 0, 40);
  g_pfnScreenQuakeX = &stepScreenQuakeX;
  g_pfnScreenQuakeX(20);
  EXPECT_FLOAT_EQ(g_screenQuakeX.offset, 8.0f);
  ASSERT_NE(g_pfnScreenQuakeX, nullptr);
  g_pfnScreenQuakeX(40);
  EXPECT_EQ(g_pfnScreenQuakeX, nullptr);
  EXPECT_FLOAT_EQ(g_screenQuakeX.offset, 0.0f);

  g_screenQuakeY = makeChannel(8, 1, 0, 0, 0, 40);
  g_pfnScreenQuakeY = &stepScreenQuakeY2;
  g_pfnScreenQuakeY(25);  // third quarter of a full wave: the other side
  EXPECT_FLOAT_EQ(g_screenQuakeY.offset, -4.0f);
  resetScreenQuake();
}

TEST(Quake, TweenStepsAndStops) {
  uint32_t start = 1000, duration = 200;
  int32_t startValue = 100, change = 50, easing = 0;
  float v = -1;
  stepTween(900, &start, &duration, &v, &startValue, &change, &easing);
  EXPECT_FLOAT_EQ(v, 100.0f);
  stepTween(1100, &start, &duration, &v, &startValue, &change, &easing);
  EXPECT_FLOAT_EQ(v, 125.0f);
  EXPECT_EQ(change, 50);
  stepTween(5000, &start, &duration, &v, &startValue, &change, &easing);
  EXPECT_FLOAT_EQ(v, 150.0f);
  EXPECT_EQ(change, 0);
}

TEST(Quake, ViewValuesChangeOnlyAtTheCommit) {
  resetScreenView();
  setPendingScreenView(SCREEN_VIEW_X, 30.0f);
  EXPECT_FLOAT_EQ(getScreenView(SCREEN_VIEW_X), 0.0f);
  commitScreenView();
  EXPECT_FLOAT_EQ(getScreenView(SCREEN_VIEW_X), 30.0f);
  EXPECT_FLOAT_EQ(getScreenView(SCREEN_VIEW_W), 100.0f);
  // A running tween writes both entries, so the commit does not undo it.
  ScreenTween& w = g_aScreenTween[SCREEN_VIEW_W];
  w.start = 0, w.duration = 100, w.startValue = 100, w.change = 100, w.easing = 0;
  EXPECT_TRUE(updateScreenTweens(50));
  EXPECT_FLOAT_EQ(getScreenView(SCREEN_VIEW_W), 150.0f);
  commitScreenView();
  EXPECT_FLOAT_EQ(getScreenView(SCREEN_VIEW_W), 150.0f);
  EXPECT_TRUE(updateScreenTweens(100));
  EXPECT_FALSE(updateScreenTweens(150));  // over: the channel no longer runs
  EXPECT_FLOAT_EQ(getScreenView(SCREEN_VIEW_W), 200.0f);
  resetScreenView();
}

}  // namespace
