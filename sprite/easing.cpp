// Easing functions: the formulas of the ten families (in, out, in-out, out-in) and linear.
#include "sprite/easing.h"

#include <climits>
#include <cmath>

namespace {

// The constants as stored, so results match to the last bit of single precision.
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// Base of the expo and elastic curves. pow2(-10) is about 0.00098, not 0, so those curves test
// their ends separately.
float pow2(float x) { return std::exp2f(x); }

// In each curve t is the elapsed fraction, b the start value and c the whole change: t 0.25, b 10,
// c 40 gives 20. t is not clamped here.
float linear(float t, float b, float c) { return c * t + b; }

// 1 sine
float sineIn(float t, float b, float c) { return b + c - c * std::cos(t * kHalfPi); }
float sineOut(float t, float b, float c) { return b + c * std::sin(t * kHalfPi); }
float sineInOut(float t, float b, float c) { return b - c / 2 * (std::cos(kPi * t) - 1); }
// 2 quad
float quadIn(float t, float b, float c) { return c * t * t + b; }
float quadOut(float t, float b, float c) { return b - c * t * (t - 2); }
float quadInOut(float t, float b, float c) {
  float u = 2 * t;
  if (u < 1) return b + c / 2 * u * u;
  // At u = 1 the bracket is -1, giving b + c/2 where the first half ends; at u = 2 it is -2,
  // giving b + c.
  return b - c / 2 * ((u - 1) * (u - 3) - 1);
}
// 3 cubic
float cubicIn(float t, float b, float c) { return c * t * t * t + b; }
float cubicOut(float t, float b, float c) {
  // v runs from -1 to 0, so v cubed plus 1 climbs from 0 to 1.
  float v = t - 1;
  return c * (v * v * v + 1) + b;
}
float cubicInOut(float t, float b, float c) {
  float u = 2 * t;
  if (u < 1) return b + c / 2 * u * u * u;
  float v = u - 2;
  return b + c / 2 * (v * v * v + 2);
}
// 4 quart
float quartIn(float t, float b, float c) { return c * t * t * t * t + b; }
float quartOut(float t, float b, float c) {
  float v = t - 1;
  // An even power loses the sign of v: v^4 - 1 runs from -1 to 0, hence the subtraction where
  // cubic and quint add.
  return b - c * (v * v * v * v - 1);
}
float quartInOut(float t, float b, float c) {
  float u = 2 * t;
  if (u < 1) return b + c / 2 * u * u * u * u;
  float v = u - 2;
  return b - c / 2 * (v * v * v * v - 2);
}
// 5 quint
float quintIn(float t, float b, float c) { return c * t * t * t * t * t + b; }
float quintOut(float t, float b, float c) {
  float v = t - 1;
  return c * (v * v * v * v * v + 1) + b;
}
float quintInOut(float t, float b, float c) {
  float u = 2 * t;
  if (u < 1) return b + c / 2 * u * u * u * u * u;
  float v = u - 2;
  return b + c / 2 * (v * v * v * v * v + 2);
}
// 6 expo
float expoIn(float t, float b, float c) { return t == 0 ? b : c * pow2(10 * (t - 1)) + b; }
float expoOut(float t, float b, float c) { return t == 1 ? b + c : c * (1 - pow2(-10 * t)) + b; }
float expoInOut(float t, float b, float c) {
  if (t == 0) return b;
  if (t == 1) return b + c;
  float u = 2 * t;
  if (u < 1) return b + c / 2 * pow2(10 * (u - 1));
  return b + c / 2 * (2 - pow2(-10 * (u - 1)));
}
// 7 circ
float circIn(float t, float b, float c) { return b - c * (std::sqrt(1 - t * t) - 1); }
float circOut(float t, float b, float c) {
  float v = t - 1;
  return b + c * std::sqrt(1 - v * v);
}
float circInOut(float t, float b, float c) {
  float u = 2 * t;
  if (u < 1) return b - c / 2 * (std::sqrt(1 - u * u) - 1);
  float v = u - 2;
  return b + c / 2 * (std::sqrt(1 - v * v) + 1);
}
// 8 elastic: the phase depends on the sign of the change.
float elasticPhase(float p, float c) { return c < 0 ? p / 4 : p / 9.869605f; }
// Both ends are returned exactly, because the sine term does not land on them by itself.
float elasticIn(float t, float b, float c) {
  if (t == 0) return b;
  if (t == 1) return b + c;
  const float p = 0.3f, s = elasticPhase(p, c);
  return b - c * pow2(10 * (t - 1)) * std::sin((t - s) * kTwoPi / p);
}
float elasticOut(float t, float b, float c) {
  if (t == 0) return b;
  if (t == 1) return b + c;
  const float p = 0.3f, s = elasticPhase(p, c);
  // The decaying sine swings around b + c, so results pass the target before settling; callers
  // must accept values outside the range from b to b + c.
  return b + c + c * pow2(-10 * t) * std::sin((t - s) * kTwoPi / p);
}
float elasticInOut(float t, float b, float c) {
  if (t == 0) return b;
  if (t == 1) return b + c;
  const float p = 0.45f, s = elasticPhase(p, c);
  float u = 2 * t;
  if (u < 1) return b - c / 2 * pow2(10 * (u - 1)) * std::sin((u - s) * kTwoPi / p);
  return b + c + c / 2 * pow2(-10 * (u - 1)) * std::sin((u - s) * kTwoPi / p);
}
// 9 back
float backIn(float t, float b, float c) { return c * t * t * (2.70158f * t - 1.70158f) + b; }
// Overshoots, then returns: at t = 0.5 and c = 100 the offset is already about 108.8.
float backOut(float t, float b, float c) {
  float v = t - 1;
  return c * (v * v * (2.70158f * v + 1.70158f) + 1) + b;
}
float backInOut(float t, float b, float c) {
  float u = 2 * t;
  if (u < 1) return b + c / 2 * u * u * (3.5949094f * u - 2.5949094f);
  float v = u - 2;
  return b + c / 2 * (v * v * (3.5949094f * v + 2.5949094f) + 2);
}
// 10 bounce
float bounceOut(float t, float b, float c) {
  // Four parabolas that meet at b + c: at t = 4/11, 7.5625 * t * t is 1. The later ones dip to
  // 0.75, 0.9375 and 0.984375 of the change, so limits and offsets must be altered together.
  if (t < 0.36363637f) return c * (7.5625f * t * t) + b;
  if (t < 0.72727275f) {
    float v = t - 0.54545456f;
    return c * (7.5625f * v * v + 0.75f) + b;
  }
  if (t < 0.90909094f) {
    float v = t - 0.8181818f;
    return c * (7.5625f * v * v + 0.9375f) + b;
  }
  float v = t - 0.95454544f;
  return c * (7.5625f * v * v + 0.984375f) + b;
}
// bounceOut run backwards in time and value; it gets 0 as start so that b is added only once.
float bounceIn(float t, float b, float c) { return c - bounceOut(1 - t, 0, c) + b; }
float bounceInOut(float t, float b, float c) {
  if (t < 0.5f) return b + (c / 2 - bounceOut(1 - 2 * t, 0, c / 2));
  return bounceOut(2 * t - 1, b + c / 2, c / 2);
}

// Out-in of each family: the out form over the first half, the in form over the second.
template <EasingFunc Out, EasingFunc In>
float outIn(float t, float b, float c) {
  // Each half covers c/2, so the curve slows towards b + c/2 in the middle and speeds away from
  // it.
  if (t < 0.5f) return Out(2 * t, b, c / 2);
  return In(2 * t - 1, b + c / 2, c / 2);
}

}  // namespace

// The order is the lookup: easing e sits at index e + 20, so -20 is entry 0 and 7 is entry 27,
// circOut.
const EasingFunc g_apfnEasing[41] = {
    // -20..-11: out-in, bounce down to sine
    &outIn<bounceOut, bounceIn>, &outIn<backOut, backIn>, &outIn<elasticOut, elasticIn>,
    &outIn<circOut, circIn>, &outIn<expoOut, expoIn>, &outIn<quintOut, quintIn>,
    &outIn<quartOut, quartIn>, &outIn<cubicOut, cubicIn>, &outIn<quadOut, quadIn>,
    &outIn<sineOut, sineIn>,
    // -10..-1: in
    &bounceIn, &backIn, &elasticIn, &circIn, &expoIn, &quintIn, &quartIn, &cubicIn, &quadIn, &sineIn,
    // 0
    &linear,
    // 1..10: out
    &sineOut, &quadOut, &cubicOut, &quartOut, &quintOut, &expoOut, &circOut, &elasticOut, &backOut,
    &bounceOut,
    // 11..20: in-out
    &sineInOut, &quadInOut, &cubicInOut, &quartInOut, &quintInOut, &expoInOut, &circInOut,
    &elasticInOut, &backInOut, &bounceInOut};

// Points at the middle entry, so negative easings index backwards within the table: -1 reaches
// entry 19, sineIn.
const EasingFunc* const g_pfnEasingZero = &g_apfnEasing[20];

EasingFunc getEasingFunc(int easing) {
  // Keeps the subscript inside the table; an unknown number plays as linear.
  if (easing < kEasingMin || easing > kEasingMax) return &linear;
  return g_pfnEasingZero[easing];
}

namespace {
int64_t scaleLinear(int change, int elapsed, int duration) {
  // Widened before multiplying, as 100000 * 50000 overflows an int. The division drops the
  // fraction towards zero, and duration must not be 0.
  return static_cast<int64_t>(change) * elapsed / duration;
}
int truncateToInt(float v) {
  // Only NaN differs from itself. It and out-of-range values are caught first because converting
  // them to int is undefined.
  if (!(v == v)) return 0;
  // As a float this limit rounds to 2147483648, so >= is needed to catch that value too.
  if (v >= 2147483647.0f) return INT_MAX;
  if (v <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(v);
}
}  // namespace

int easeInt(int change, int elapsed, int duration, int easing) {
  // A duration of zero or less counts as finished, which also keeps the divisions below from a
  // zero divisor.
  if (duration <= 0) return change;
  // Linear stays in integers: a float would already turn 16777217 into 16777216.
  if (easing == 0) {
    int64_t v = scaleLinear(change, elapsed, duration);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
  }
  float t = static_cast<float>(elapsed) / static_cast<float>(duration);
  // The start is 0, so the result is an offset for the caller to add to its own start value.
  return truncateToInt(getEasingFunc(easing)(t, 0.0f, static_cast<float>(change)));
}

// Keeps the fraction easeInt drops: change 5 at half time gives 2.5, not 2.
float easeFloat(int change, int elapsed, int duration, int easing) {
  if (duration <= 0) return static_cast<float>(change);
  if (easing == 0)
    return static_cast<float>(static_cast<int64_t>(change) * elapsed) / static_cast<float>(duration);
  float t = static_cast<float>(elapsed) / static_cast<float>(duration);
  return getEasingFunc(easing)(t, 0.0f, static_cast<float>(change));
}
