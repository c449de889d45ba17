// Easing functions: the 41 tween curves chosen by a signed easing number (-20..20), shared by
// sprite motions, shakes, screen tweens and transitions, and the two entries callers use.
#pragma once
#include <cstdint>

// f(t, b, c): t from 0 to 1, b the start value, c the change; b at t = 0 and b + c at t = 1.
using EasingFunc = float (*)(float t, float b, float c);

constexpr int kEasingMin = -20;
constexpr int kEasingMax = 20;

// The 41 functions indexed by easing number + 20; g_pfnEasingZero points at number 0.
extern const EasingFunc g_apfnEasing[41];
extern const EasingFunc* const g_pfnEasingZero;

// The function of an easing number; a number outside -20..20 gives linear.
EasingFunc getEasingFunc(int easing);

// change * elapsed / duration through the curve, truncated toward zero. Easing 0 is exact integer
// arithmetic (64-bit intermediate). A duration of 0 or less gives the full change.
int easeInt(int change, int elapsed, int duration, int easing);
float easeFloat(int change, int elapsed, int duration, int easing);
