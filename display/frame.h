// The frame-draw callback and the common end of every frame: scene end, software frame pacing,
// Present with the chosen rectangles, and recovery from a lost device.
#pragma once
#include <cstdint>

using DrawFrameFn = int (*)(int effect, unsigned elapsed, unsigned duration, int param);
using EffectDrawFn = int (*)(unsigned elapsed, unsigned duration, int param);

// The one frame-draw entry; null until the device exists and setClientSize has chosen it.
extern DrawFrameFn g_pfnDrawFrame;
// Effect draw functions 0 to 4: plain scene, fade, named transition, rule wipe, mosaic; an empty
// entry draws nothing.
extern EffectDrawFn g_pfnEffectDraw[5];
// Per-frame sprite update (shakes, tweens, animations, motions), set by the sprite code.
extern void (*g_pfnUpdateSpriteFrame)();

// Pacing: the frame period P / N milliseconds (g_nFramePeriodMs, g_nFrameRate, set with the
// refresh rate by the screen-mode code), the last paced Present and the carried overshoot.
extern uint32_t g_dwLastFrame;
extern uint32_t g_nFrameCarry;

// Sets P and N from a rate in frames per second (P = 1000 / g, N = rate / g, g = gcd(1000, rate));
// a rate of 0 clears both, which disables waiting. LimitFPS comes in this way.
void setFramePeriod(uint32_t rate);

int drawFrameDirect(int effect, unsigned elapsed, unsigned duration, int param);
int presentFrame();
// Steps 1 and 2 shared by every frame variant: 0 when the scene could not begin.
int beginFrame();
// Calls the effect draw function for the effect number (out-of-range numbers draw nothing).
int drawEffect(int effect, unsigned elapsed, unsigned duration, int param);
