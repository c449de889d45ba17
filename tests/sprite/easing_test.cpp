// Easing: numbering, the reference values, end points of every curve, and out-of-range numbers.
#include "sprite/easing.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

TEST(Easing, IntegerValues) {
  struct Case {
    int change, elapsed, duration, easing, want;
  } cases[] = {
      {100, 1, 3, 0, 33},     {-100, 1, 3, 0, -33},   // linear truncates toward zero
      {100, 500, 1000, 2, 75}, {100, 500, 1000, -2, 25},  // quad out / in
      {100, 500, 1000, 12, 50}, {100, 250, 1000, 1, 38},   // quad in-out, sine out (0.3827)
      // A product beyond 32 bits still divides exactly.
      {2000000000, 1000, 2000, 0, 1000000000},
      {100, 500, 1000, 99, 50}, {100, 500, 1000, -21, 50},  // outside the table: linear
      {100, 5, 0, 0, 100},                                   // no duration: the full change
  };
  for (const Case& c : cases)
    EXPECT_EQ(easeInt(c.change, c.elapsed, c.duration, c.easing), c.want)
        << c.change << " " << c.elapsed << "/" << c.duration << " e" << c.easing;
}

TEST(Easing, EveryCurveStartsAtBAndEndsAtBPlusC) {
  for (int n = kEasingMin; n <= kEasingMax; ++n) {
    EasingFunc f = getEasingFunc(n);
    for (float c : {100.0f, -100.0f}) {
      EXPECT_FLOAT_EQ(f(0.0f, 7.0f, c), 7.0f) << n;
      EXPECT_NEAR(f(1.0f, 7.0f, c), 7.0f + c, 1e-3f) << n;
    }
  }
  // Expo and elastic reach the end exactly.
  for (int n : {6, -6, 16, -16, 8, -8, 18, -18})
    EXPECT_EQ(getEasingFunc(n)(1.0f, 3.0f, 50.0f), 53.0f) << n;
}

TEST(Easing, FamilyNumbering) {
  // -k in, +k out, 10+k in-out, -(10+k) out-in, checked by shape at quarter and three quarters.
  for (int k = 1; k <= 10; ++k) {
    float in = getEasingFunc(-k)(0.25f, 0, 1), out = getEasingFunc(k)(0.25f, 0, 1);
    EXPECT_LT(in, out) << k;
    // Elastic's stored phase is not symmetric about the middle; every other in-out passes it.
    if (k != 8) {
      EXPECT_NEAR(getEasingFunc(10 + k)(0.5f, 0, 1), 0.5f, 1e-5f) << k;
    }
    EXPECT_NEAR(getEasingFunc(-(10 + k))(0.5f, 0, 1), 0.5f, 1e-5f) << k;
    // Out-in over its first half is the out curve squeezed into half the time and change.
    EXPECT_NEAR(getEasingFunc(-(10 + k))(0.125f, 0, 1), getEasingFunc(k)(0.25f, 0, 0.5f), 1e-6f) << k;
    EXPECT_NEAR(getEasingFunc(-(10 + k))(0.75f, 0, 1), 0.5f + getEasingFunc(-k)(0.5f, 0, 0.5f), 1e-6f) << k;
  }
}

TEST(Easing, BounceAndElasticShape) {
  EasingFunc bounce = getEasingFunc(10);
  EXPECT_NEAR(bounce(0.54545456f, 0, 100), 75.0f, 1e-3f);
  EXPECT_NEAR(bounce(0.36363637f, 0, 100), 100.0f, 1e-3f);
  EXPECT_NEAR(bounce(0.8181818f, 0, 100), 93.75f, 1e-3f);
  EasingFunc elastic = getEasingFunc(8);
  EXPECT_NEAR(elastic(1e-6f, 0, 100), 41.0f, 1.0f);
  EXPECT_NEAR(elastic(1e-6f, 0, -100), 0.0f, 0.01f);
  // Back overshoots below its start.
  EXPECT_LT(getEasingFunc(-9)(0.2f, 0, 100), 0.0f);
}

TEST(Easing, FloatLinearUsesTheWideProduct) {
  EXPECT_FLOAT_EQ(easeFloat(100, 1, 4, 0), 25.0f);
  EXPECT_FLOAT_EQ(easeFloat(-10, 1, 4, 0), -2.5f);
  EXPECT_FLOAT_EQ(easeFloat(2000000000, 3, 4, 0), 1.5e9f);
  EXPECT_FLOAT_EQ(easeFloat(10, 50, 100, 2), 7.5f);
  EXPECT_FLOAT_EQ(easeFloat(10, 50, 100, 300), 5.0f);
}

}  // namespace
