// Shakes and screen tweens: the shake channel and its half- and full-wave steppers, the screen
// quake channels and callbacks, and the four screen view tweens with their committed value pairs.
#pragma once
#include <cstdint>

#include <boost/unordered_set.hpp>

// One axis of a shake. amplitude 0 = idle; count 0 = endless.
struct QuakeChannel {
  int32_t amplitude = 0;
  int32_t count = 0;
  int32_t easing = 0;
  int32_t mode = 0;      // 0 half wave, else full wave (sprite channels)
  uint32_t start = 0;    // start of the current cycle (ms); a future value delays the shake
  uint32_t period = 0;   // ms per cycle
  float offset = 0.0f;   // current displacement in base-screen pixels
};

// Step one channel at time now; 1 when it has just finished, else 0.
int stepHalfWave(uint32_t now, uint32_t* start, uint32_t* period, float* offset, int32_t* amplitude,
                 int32_t* easing, int32_t* count);
int stepFullWave(uint32_t now, uint32_t* start, uint32_t* period, float* offset, int32_t* amplitude,
                 int32_t* easing, int32_t* count);
// The same on a channel record, choosing the stepper by its mode.
int stepQuakeChannel(uint32_t now, QuakeChannel& channel);

// Sprites whose shake channels are stepped each frame.
extern boost::unordered_set<int> g_setSpriteQuake;

// Screen shakes: the two channels and their frame callbacks (null while idle).
extern QuakeChannel g_screenQuakeX;
extern QuakeChannel g_screenQuakeY;
using ScreenQuakeStep = void (*)(uint32_t now);
extern ScreenQuakeStep g_pfnScreenQuakeX;
extern ScreenQuakeStep g_pfnScreenQuakeY;
// Which sprites follow the screen shake: bit 0 ordinary sprites, bit 1 message-layer sprites.
extern int g_nScreenQuakeTarget;
void stepScreenQuakeX(uint32_t now);
void stepScreenQuakeY(uint32_t now);
void stepScreenQuakeX2(uint32_t now);
void stepScreenQuakeY2(uint32_t now);

// One screen view channel. change is nonzero while the tween runs.
struct ScreenTween {
  int32_t easing = 0;
  uint32_t start = 0;
  uint32_t duration = 0;
  int32_t startValue = 0;
  int32_t change = 0;
  float value[2] = {0.0f, 0.0f};
};
enum ScreenViewAxis { SCREEN_VIEW_X = 0, SCREEN_VIEW_Y = 1, SCREEN_VIEW_W = 2, SCREEN_VIEW_H = 3 };
// X, Y offsets (pixels, initially 0) and W, H zoom percentages (initially 100).
extern ScreenTween g_aScreenTween[4];
// Which entry of every value pair is current (0 or 1); commands write the other one.
extern int g_nScreenViewIndex;

void stepTween(uint32_t now, uint32_t* start, uint32_t* duration, float* value, int32_t* startValue,
               int32_t* change, int32_t* easing);

// The current and the pending view value of an axis.
float getScreenView(int axis);
void setPendingScreenView(int axis, float value);
// The commit: each pending entry is copied over the current one and the index flips.
void commitScreenView();
// The frame step of the view tweens: every running channel is stepped and its value written into
// both entries; true when one ran.
bool updateScreenTweens(uint32_t now);
// Back to the start state: channels idle, offsets 0, zoom 100.
void resetScreenView();
void resetScreenQuake();
