// The screen commands: shakes of the whole picture, the view tweens, the motion-blur switch, and the
// test for a named transition.
#include "commands/screen_commands.h"

#include <algorithm>
#include <climits>

#include "core/convert.h"
#include "core/error_report.h"
#include "display/engine_hooks.h"
#include "display/screen_effects.h"
#include "display/transitions.h"
#include "savedata/save_state.h"
#include "sprite/quake.h"
#include "sprite/sprite_slots.h"

// Turns script arguments into screen shakes, view tweens and the blur switch. The shake commands
// gather their arguments into QuakeArgs and hand them to shakeScreen, which installs a step
// callback for the axis or clears it. The view commands go through tweenView, which aims its axes
// first and then either places them at once or gives them a shared start time. g_nRestoreMode cuts
// both short, so a finite shake or a tween does not play out during a replay. flagSpritesDirty has
// the sprites recomputed where the picture changes without a running step.
void flagSpritesDirty(uint32_t skipBits) {
  for (const auto& group : g_mapSpriteChild) {
    for (const auto& member : group.second) {
      // The number indexes g_aSpriteSlot below, so group members outside 0..kSpriteCount-1 are
      // passed over.
      const int n = member.first;
      if (n < 0 || n >= kSpriteCount) continue;
      const Sprite* back = *backSprite(n);
      // The back sprite decides for the slot: without one the slot is skipped, otherwise both of
      // its buffers are marked.
      if (!back || (back->attributes & skipBits)) continue;
      for (int b = 0; b < 2; ++b)
        if (Sprite* s = *spriteBuffer(n, b)) s->dirty = 1;
      g_aSpriteSlot[n].changeFlags |= kChangeProperty;
    }
  }
}

namespace {

struct QuakeArgs {
  int target, amplitude, period, count, easing, mode, delayMs;
};

// Filled by position, so script arguments 1 to 7 must stay in the order of the fields.
QuakeArgs quakeArgs(ScriptContext c) {
  auto arg = [c](int i) { return g_scriptBinding.getInt(c, i); };
  return QuakeArgs{arg(1), arg(2), arg(3), arg(4), arg(5), arg(6), arg(7)};
}

// Zero amplitude, a period under 10 ms, or a finite shake while replaying to a jump target stop the
// axis instead of starting it.
bool stopsShake(const QuakeArgs& a) {
  // Count 0 is the endless shake and still starts during a replay, while count 3 does not. The
  // period test also turns away negative periods before shakeScreen casts them to unsigned.
  return a.amplitude == 0 || a.period < 10 || (g_nRestoreMode != 0 && a.count != 0);
}

// Returns true when the shake was stopped.
bool shakeScreen(const QuakeArgs& a, QuakeChannel& channel, ScreenQuakeStep& callback, ScreenQuakeStep half,
                 ScreenQuakeStep full) {
  if (callback) flagSpritesDirty(0);
  if (stopsShake(a)) {
    // The other channel fields keep their old values; the next start overwrites them all.
    channel.offset = 0.0f;
    channel.amplitude = 0;
    callback = nullptr;
    return true;
  }
  channel.period = static_cast<uint32_t>(a.period);
  channel.amplitude = a.amplitude;
  channel.count = a.count;
  channel.easing = a.easing;
  // One target serves both axes, so the shake started last sets it for the other axis too.
  g_nScreenQuakeTarget = a.target;
  callback = a.mode != 0 ? full : half;
  channel.start = getTime() + static_cast<uint32_t>(a.delayMs);
  return false;
}

// Callers add in 64 bits first: 2000000000 + 2000000000 gives 2147483647 here instead of
// overflowing.
int32_t saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// A new tween of an axis starts from where the running one would end, or from the shown value.
void aimTween(int axis, int value, int easing) {
  ScreenTween& t = g_aScreenTween[axis];
  t.easing = easing;
  // A non-zero change marks a tween in progress. An axis going from 0 to 100 and now sent to 30
  // gets startValue 100 and change -70.
  if (t.change != 0)
    t.startValue = saturate(static_cast<int64_t>(t.startValue) + t.change);
  else
    t.startValue = truncateToInt32(t.value[g_nScreenViewIndex & 1]);
  t.change = saturate(static_cast<int64_t>(value) - t.startValue);
}

void placeAtOnce(int axis, int value, bool bothEntries) {
  ScreenTween& t = g_aScreenTween[axis];
  if (bothEntries)
    t.value[0] = t.value[1] = static_cast<float>(value);
  else
    setPendingScreenView(axis, static_cast<float>(value));
  // Clearing change drops the tween, so the next aimTween starts from the shown value.
  t.change = 0;
}

void runTween(int axis, uint32_t duration, uint32_t start) {
  ScreenTween& t = g_aScreenTween[axis];
  t.duration = duration;
  t.start = start;
}

// One or two axes of the view to values over duration ms after delayMs.
void tweenView(std::initializer_list<std::pair<int, int>> axes, int duration, int easing, int delayMs) {
  bool unchanged = true;
  for (auto [axis, value] : axes) {
    aimTween(axis, value, easing);
    // Compared after aimTween, so a repeated command for the running tween's own goal counts as
    // unchanged and ends that tween at once.
    if (value != g_aScreenTween[axis].startValue) unchanged = false;
  }
  if (g_nRestoreMode != 0) {
    for (auto [axis, value] : axes) placeAtOnce(axis, value, true);
    return;
  }
  if (duration < 10 || unchanged) {
    // Shown with the sprites at the next commit.
    for (auto [axis, value] : axes) placeAtOnce(axis, value, false);
    flagSpritesDirty(3);
    return;
  }
  // Read once, so two axes stay in step.
  const uint32_t start = getTime() + static_cast<uint32_t>(delayMs);
  for (auto [axis, value] : axes) runTween(axis, static_cast<uint32_t>(duration), start);
}

int arg(ScriptContext c, int i) { return g_scriptBinding.getInt(c, i); }

}  // namespace

void bodyScQx(ScriptContext c) {
  setErrorCmd("sc_qx");
  shakeScreen(quakeArgs(c), g_screenQuakeX, g_pfnScreenQuakeX, stepScreenQuakeX, stepScreenQuakeX2);
}

void bodyScQy(ScriptContext c) {
  setErrorCmd("sc_qy");
  if (shakeScreen(quakeArgs(c), g_screenQuakeY, g_pfnScreenQuakeY, stepScreenQuakeY, stepScreenQuakeY2))
    flagSpritesDirty(0);
}

void bodyScX(ScriptContext c) {
  setErrorCmd("sc_x");
  tweenView({{SCREEN_VIEW_X, arg(c, 1)}}, arg(c, 2), arg(c, 3), arg(c, 4));
}

void bodyScY(ScriptContext c) {
  setErrorCmd("sc_y");
  tweenView({{SCREEN_VIEW_Y, arg(c, 1)}}, arg(c, 2), arg(c, 3), arg(c, 4));
}

void bodyScXy(ScriptContext c) {
  setErrorCmd("sc_xy");
  tweenView({{SCREEN_VIEW_X, arg(c, 1)}, {SCREEN_VIEW_Y, arg(c, 2)}}, arg(c, 3), arg(c, 4), arg(c, 5));
}

void bodyScW(ScriptContext c) {
  setErrorCmd("sc_w");
  tweenView({{SCREEN_VIEW_W, arg(c, 1)}}, arg(c, 2), arg(c, 3), arg(c, 4));
}

void bodyScH(ScriptContext c) {
  setErrorCmd("sc_h");
  tweenView({{SCREEN_VIEW_H, arg(c, 1)}}, arg(c, 2), arg(c, 3), arg(c, 4));
}

void bodyScWh(ScriptContext c) {
  setErrorCmd("sc_wh");
  tweenView({{SCREEN_VIEW_W, arg(c, 1)}, {SCREEN_VIEW_H, arg(c, 2)}}, arg(c, 3), arg(c, 4), arg(c, 5));
}

void bodyScMb(ScriptContext c) {
  setErrorCmd("sc_mb");
  setMotionBlur(g_scriptBinding.getInt(c, 1), g_scriptBinding.getInt(c, 2));
}

void bodyExistStretch(ScriptContext c) {
  setErrorCmd("existStretch");
  g_scriptBinding.setInt(c, 2, existTransition(g_scriptBinding.getString(c, 1)));
}
