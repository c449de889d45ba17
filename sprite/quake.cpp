// Shakes and screen tweens: the wave steppers, screen quake callbacks and view tweens.
#include "sprite/quake.h"

#include "sprite/easing.h"

// Computes shake offsets and view tweens from a millisecond clock passed in by the caller. Two
// wave steppers share one cycle counter and serve both the quake channels and the screen
// callbacks, which clear their own pointer when the wave ends. The four view axes keep two value
// slots: a pending value goes into the slot not in use and a commit switches to it, while a
// running tween writes both.
boost::unordered_set<int> g_setSpriteQuake;
QuakeChannel g_screenQuakeX;
QuakeChannel g_screenQuakeY;
ScreenQuakeStep g_pfnScreenQuakeX = nullptr;
ScreenQuakeStep g_pfnScreenQuakeY = nullptr;
int g_nScreenQuakeTarget = 0;
ScreenTween g_aScreenTween[4] = {
    {0, 0, 0, 0, 0, {0.0f, 0.0f}},
    {0, 0, 0, 0, 0, {0.0f, 0.0f}},
    {0, 0, 0, 100, 0, {100.0f, 100.0f}},
    {0, 0, 0, 100, 0, {100.0f, 100.0f}},
};
// Which of the two value slots is current, for all four axes together.
int g_nScreenViewIndex = 0;

namespace {

// Times wrap at 32 bits: "before" is a negative signed difference.
bool isBefore(uint32_t now, uint32_t start) { return static_cast<int32_t>(now - start) < 0; }

// Steps 1 and 2 common to both waves: 1 = finished, 0 = cycle restarted, -1 = go on with e.
int advanceCycle(uint32_t e, uint32_t* start, uint32_t* period, float* offset, int32_t* amplitude,
                 int32_t* count) {
  // One period is taken off per call, so after a long stall the wave catches up one cycle a step,
  // with offset 0 meanwhile.
  if (e < *period) return -1;
  *start += *period;
  *offset = 0.0f;
  // Tested before the decrement: a count of 3 runs three cycles, and a count starting at 0 runs
  // without end.
  int32_t was = *count;
  // Count 0 runs on below 0 and never reaches 1; stop at the lowest value instead of wrapping.
  if (*count != INT32_MIN) --*count;
  // The zero amplitude also makes stepQuakeChannel report this channel as finished from now on.
  if (was == 1) {
    *amplitude = 0;
    return 1;
  }
  return 0;
}

// Clamps long times, which would turn negative as int.
int toInt(uint32_t v) { return v > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(v); }

}  // namespace

// One swing out and back to the same side per cycle. With period 100, times 25 and 75 both ease at
// 25 of 50; with period 101, time 100 falls past both halves and gives 0.
int stepHalfWave(uint32_t now, uint32_t* start, uint32_t* period, float* offset, int32_t* amplitude,
                 int32_t* easing, int32_t* count) {
  if (isBefore(now, *start)) return 0;
  uint32_t e = now - *start;
  int r = advanceCycle(e, start, period, offset, amplitude, count);
  if (r >= 0) return r;
  uint32_t h = *period / 2;
  if (h == 0) {  // a period below 2 ms has no halves; the commands never start one
    *offset = 0.0f;
    return 0;
  }
  switch (e / h) {
    case 0: *offset = easeFloat(*amplitude, toInt(e), toInt(h), *easing); break;
    case 1: *offset = easeFloat(*amplitude, toInt(*period - e), toInt(h), *easing); break;
    default: *offset = 0.0f; break;
  }
  return 0;
}

// Swings to the amplitude and back, then to its negative and back, a quarter period apiece. With
// period 400, time 250 is quarter 2, 50 of 100 along towards the negative side.
int stepFullWave(uint32_t now, uint32_t* start, uint32_t* period, float* offset, int32_t* amplitude,
                 int32_t* easing, int32_t* count) {
  if (isBefore(now, *start)) return 0;
  uint32_t e = now - *start;
  int r = advanceCycle(e, start, period, offset, amplitude, count);
  if (r >= 0) return r;
  uint32_t q = *period / 4;
  if (q == 0) {
    *offset = 0.0f;
    return 0;
  }
  uint32_t k = e / q, d = e % q;
  int quarter = toInt(q), along = toInt(d), back = toInt(q - d);
  switch (k) {
    case 0: *offset = easeFloat(*amplitude, along, quarter, *easing); break;
    case 1: *offset = easeFloat(*amplitude, back, quarter, *easing); break;
    case 2: *offset = easeFloat(-*amplitude, along, quarter, *easing); break;
    case 3: {
      // The last quarter of the last cycle eases in and out so the shake settles; only the plain in
      // and out numbers (1..10 either sign) have such a form.
      int e3 = *easing;
      // The count still includes the running cycle, so 1 means the last one; easing -3 becomes 13
      // here.
      if (*count == 1 && e3 != 0 && e3 >= -10 && e3 <= 10) e3 = 10 + (e3 < 0 ? -e3 : e3);
      *offset = easeFloat(-*amplitude, back, quarter, e3);
      break;
    }
    // The remainder of a period not divisible by 4: with 403, times 400 to 402.
    case 4: *offset = 0.0f; break;
    default: break;
  }
  return 0;
}

int stepQuakeChannel(uint32_t now, QuakeChannel& c) {
  if (c.amplitude == 0) return 1;
  return c.mode ? stepFullWave(now, &c.start, &c.period, &c.offset, &c.amplitude, &c.easing, &c.count)
                : stepHalfWave(now, &c.start, &c.period, &c.offset, &c.amplitude, &c.easing, &c.count);
}

namespace {
// The wave form comes from the callback in use, not from the channel's mode.
void stepScreen(uint32_t now, QuakeChannel& c, ScreenQuakeStep& callback, bool full) {
  int done = full ? stepFullWave(now, &c.start, &c.period, &c.offset, &c.amplitude, &c.easing, &c.count)
                  : stepHalfWave(now, &c.start, &c.period, &c.offset, &c.amplitude, &c.easing, &c.count);
  if (done) callback = nullptr;
}
}  // namespace

void stepScreenQuakeX(uint32_t now) { stepScreen(now, g_screenQuakeX, g_pfnScreenQuakeX, false); }
void stepScreenQuakeY(uint32_t now) { stepScreen(now, g_screenQuakeY, g_pfnScreenQuakeY, false); }
void stepScreenQuakeX2(uint32_t now) { stepScreen(now, g_screenQuakeX, g_pfnScreenQuakeX, true); }
void stepScreenQuakeY2(uint32_t now) { stepScreen(now, g_screenQuakeY, g_pfnScreenQuakeY, true); }

// Holds the start value until the start time, then eases by the change. From 100 with change 50 it
// ends on exactly 150, and a duration of 0 goes there at once. The change is zeroed at the end,
// which marks the tween idle.
void stepTween(uint32_t now, uint32_t* start, uint32_t* duration, float* value, int32_t* startValue,
               int32_t* change, int32_t* easing) {
  if (isBefore(now, *start)) {
    *value = static_cast<float>(*startValue);
    return;
  }
  uint32_t e = now - *start;
  if (e < *duration) {
    *value = static_cast<float>(*startValue) + easeFloat(*change, toInt(e), toInt(*duration), *easing);
    return;
  }
  *value = static_cast<float>(static_cast<int64_t>(*startValue) + *change);
  *change = 0;
}

float getScreenView(int axis) { return g_aScreenTween[axis & 3].value[g_nScreenViewIndex & 1]; }

void setPendingScreenView(int axis, float value) {
  g_aScreenTween[axis & 3].value[(g_nScreenViewIndex & 1) ^ 1] = value;
}

void commitScreenView() {
  int current = g_nScreenViewIndex & 1;
  // Both slots end up equal, so an axis given no new value before the next commit keeps this one.
  for (ScreenTween& t : g_aScreenTween) t.value[current] = t.value[current ^ 1];
  g_nScreenViewIndex = current ^ 1;
}

bool updateScreenTweens(uint32_t now) {
  bool ran = false;
  for (ScreenTween& t : g_aScreenTween) {
    if (t.change == 0) continue;
    float v = 0.0f;
    stepTween(now, &t.start, &t.duration, &v, &t.startValue, &t.change, &t.easing);
    // Writing both slots shows the value without a commit and keeps a later commit from bringing
    // back an older one.
    t.value[0] = t.value[1] = v;
    // Also true for the step that ends a tween, so the final value is still reported as a change.
    ran = true;
  }
  return ran;
}

// Puts the axes back to their start-up values, 0 for the first two and 100 for the others,
// dropping running tweens and pending values.
void resetScreenView() {
  for (int i = 0; i < 4; ++i) {
    float base = i < 2 ? 0.0f : 100.0f;
    g_aScreenTween[i] = ScreenTween{0, 0, 0, static_cast<int32_t>(base), 0, {base, base}};
  }
  g_nScreenViewIndex = 0;
}

void resetScreenQuake() {
  g_screenQuakeX = QuakeChannel{};
  g_screenQuakeY = QuakeChannel{};
  g_pfnScreenQuakeX = g_pfnScreenQuakeY = nullptr;
  g_setSpriteQuake.clear();
}
