// The sprite tween and shake commands. Adds go through the motion code, which checks the sprite
// and reports for each motion; the frame update plays what they set up.
#include "commands/sprite_tween_commands.h"

#include "commands/sprite_args.h"
#include "core/error_report.h"
#include "display/engine_hooks.h"
#include "savedata/save_state.h"
#include "sprite/quake.h"

namespace {

// Every duration a script gives runs with bit 1 set, so it is never 0.
uint32_t durationArg(ScriptContext c, int i) { return static_cast<uint32_t>(g_scriptBinding.getInt(c, i)) | 2u; }

// The arguments every tween command ends with, plus the sprite number it starts with. The end
// values between them stay out of this struct because their number differs from command to
// command.
struct TweenArgs {
  int n;
  uint32_t duration;
  int easing;
  uint32_t flags;
};

// The values sit between the number and the duration: values + 2 is the duration's position.
TweenArgs tweenArgs(ScriptContext c, int values) {
  // With one value the duration is argument 3, the easing 4 and the flags 5; with two values they
  // move to 4, 5 and 6. A count that doesn't match the command would read an end value as the
  // duration.
  return TweenArgs{g_scriptBinding.getInt(c, 1), durationArg(c, values + 2), g_scriptBinding.getInt(c, values + 3),
                   static_cast<uint32_t>(g_scriptBinding.getInt(c, values + 4))};
}

// The type picks both the motion map and the divisor. Width and height go with a divisor of 100,
// so a script's 150 stands for 1.5; the other types go with 1 and keep the script's number.
void addFloat(const TweenArgs& a, int type, int endValue) {
  const int divisor = type == MOTION_W || type == MOTION_H ? 100 : 1;
  addSpriteMotionFloat(g_apMotionMap[type], type, divisor, a.n, endValue, a.duration, a.easing, a.flags);
}

// The map is picked by the full type, but the motion code gets the type counted from MOTION_A, so
// a type below MOTION_A must not come through here. The second value stays 0 except for sp_am.
void addInteger(const TweenArgs& a, int type, int endValue, int secondValue = 0) {
  addSpriteMotion(g_apMotionMap[type], type - MOTION_A, a.n, endValue, secondValue, a.duration, a.easing, a.flags);
}

int value(ScriptContext c, int i) { return g_scriptBinding.getInt(c, i); }

}  // namespace

// The bound button is moved after the motion has been added, not before.
void bodySpAx(ScriptContext c) {
  setErrorCmd("sp_ax");
  TweenArgs a = tweenArgs(c, 1);
  addFloat(a, MOTION_X, value(c, 2));
  moveBoundButton(a.n);
}

void bodySpAy(ScriptContext c) {
  setErrorCmd("sp_ay");
  TweenArgs a = tweenArgs(c, 1);
  addFloat(a, MOTION_Y, value(c, 2));
  moveBoundButton(a.n);
}

void bodySpAxy(ScriptContext c) {
  setErrorCmd("sp_axy");
  TweenArgs a = tweenArgs(c, 2);
  addFloat(a, MOTION_X, value(c, 2));
  addFloat(a, MOTION_Y, value(c, 3));
  moveBoundButton(a.n);
}

// The mask keeps the low byte instead of clamping: 256 becomes 0 and -1 becomes 255.
void bodySpAa(ScriptContext c) {
  setErrorCmd("sp_aa");
  addInteger(tweenArgs(c, 1), MOTION_A, value(c, 2) & 255);
}

void bodySpAxya(ScriptContext c) {
  setErrorCmd("sp_axya");
  TweenArgs a = tweenArgs(c, 3);
  addFloat(a, MOTION_X, value(c, 2));
  addFloat(a, MOTION_Y, value(c, 3));
  addInteger(a, MOTION_A, value(c, 4) & 255);
}

void bodySpAw(ScriptContext c) {
  setErrorCmd("sp_aw");
  addFloat(tweenArgs(c, 1), MOTION_W, value(c, 2));
}

void bodySpAh(ScriptContext c) {
  setErrorCmd("sp_ah");
  addFloat(tweenArgs(c, 1), MOTION_H, value(c, 2));
}

void bodySpAwh(ScriptContext c) {
  setErrorCmd("sp_awh");
  TweenArgs a = tweenArgs(c, 2);
  addFloat(a, MOTION_W, value(c, 2));
  addFloat(a, MOTION_H, value(c, 3));
}

void bodySpArx(ScriptContext c) {
  setErrorCmd("sp_arx");
  addFloat(tweenArgs(c, 1), MOTION_RX, value(c, 2));
}

void bodySpAry(ScriptContext c) {
  setErrorCmd("sp_ary");
  addFloat(tweenArgs(c, 1), MOTION_RY, value(c, 2));
}

namespace {
// Rotation about z runs negated, as sp_rz stores it.
int negated(int v) { return static_cast<int>(0u - static_cast<uint32_t>(v)); }
}  // namespace

// An end value of 90 is handed on as -90. The negation is done in unsigned arithmetic, so the
// lowest int wraps to itself instead of overflowing.
void bodySpArz(ScriptContext c) {
  setErrorCmd("sp_arz");
  addFloat(tweenArgs(c, 1), MOTION_RZ, negated(value(c, 2)));
}

void bodySpArxyz(ScriptContext c) {
  setErrorCmd("sp_arxyz");
  TweenArgs a = tweenArgs(c, 3);
  addFloat(a, MOTION_RX, value(c, 2));
  addFloat(a, MOTION_RY, value(c, 3));
  addFloat(a, MOTION_RZ, negated(value(c, 4)));
}

void bodySpAl(ScriptContext c) {
  setErrorCmd("sp_al");
  addInteger(tweenArgs(c, 1), MOTION_L, value(c, 2) & 255);
}

// Only the low 24 bits are kept, so anything a script puts in the top byte is dropped.
void bodySpAc(ScriptContext c) {
  setErrorCmd("sp_ac");
  addInteger(tweenArgs(c, 1), MOTION_C, value(c, 2) & 0xFFFFFF);
}

// The two values swap places: argument 3, cut to 0..1023, is the end value, and argument 2, cut to
// 0..255, travels as the second value.
void bodySpAm(ScriptContext c) {
  setErrorCmd("sp_am");
  addInteger(tweenArgs(c, 2), MOTION_M, value(c, 3) & 1023, value(c, 2) & 255);
}

namespace {

using FinishFn = void (*)(Sprite**, Sprite**, SpriteSlot*, int);

// Shared body of the sp_ae commands. The command name is set first so that errors raised by the
// checks carry it. The finishers then run in list order on the same slot, each given the front and
// back sprite; a bad number or a failed front check ends the command before any of them runs.
void finish(ScriptContext c, const char* name, std::initializer_list<FinishFn> types) {
  setErrorCmd(name);
  int n = 0;
  if (!spriteArg(c, 1, &n)) return;
  Sprite** front = checkedFront(n);
  if (!front) return;
  Sprite** back = backSprite(n);
  for (FinishFn f : types) f(front, back, &g_aSpriteSlot[n], n);
}

}  // namespace

void bodySpAe(ScriptContext c) { finish(c, "sp_ae", {finishSpriteMotionAll}); }
void bodySpAex(ScriptContext c) { finish(c, "sp_aex", {finishSpriteMotionX}); }
void bodySpAey(ScriptContext c) { finish(c, "sp_aey", {finishSpriteMotionY}); }
void bodySpAexy(ScriptContext c) { finish(c, "sp_aexy", {finishSpriteMotionX, finishSpriteMotionY}); }
void bodySpAew(ScriptContext c) { finish(c, "sp_aew", {finishSpriteMotionW}); }
void bodySpAeh(ScriptContext c) { finish(c, "sp_aeh", {finishSpriteMotionH}); }
void bodySpAewh(ScriptContext c) { finish(c, "sp_aewh", {finishSpriteMotionW, finishSpriteMotionH}); }
void bodySpAerx(ScriptContext c) { finish(c, "sp_aerx", {finishSpriteMotionRX}); }
void bodySpAery(ScriptContext c) { finish(c, "sp_aery", {finishSpriteMotionRY}); }
void bodySpAerz(ScriptContext c) { finish(c, "sp_aerz", {finishSpriteMotionRZ}); }
void bodySpAerxyz(ScriptContext c) {
  finish(c, "sp_aerxyz", {finishSpriteMotionRX, finishSpriteMotionRY, finishSpriteMotionRZ});
}
void bodySpAea(ScriptContext c) { finish(c, "sp_aea", {finishSpriteMotionA}); }
void bodySpAel(ScriptContext c) { finish(c, "sp_ael", {finishSpriteMotionL}); }
void bodySpAec(ScriptContext c) { finish(c, "sp_aec", {finishSpriteMotionC}); }
void bodySpAem(ScriptContext c) { finish(c, "sp_aem", {finishSpriteMotionM}); }
void bodySpAes(ScriptContext c) { finish(c, "sp_aes", {finishSpriteMotionS}); }

// ORs the masks together, so a set bit says that at least one sprite in the range has that motion,
// not which one. Bit 0 is also raised by a running animation stream, if that hook is installed. A
// range the clamp rejects gives 0.
void bodySpAlv(ScriptContext c) {
  setErrorCmd("sp_alv");
  int first = g_scriptBinding.getInt(c, 1), last = g_scriptBinding.getInt(c, 2);
  uint32_t bits = 0;
  if (clampSpriteRange(&first, &last)) {
    for (int n = first; n <= last; ++n) {
      bits |= g_aSpriteSlot[n].motionMask;
      int state = 0;
      if (g_pfnSpriteHasAnimStream && g_pfnSpriteHasAnimStream(n, &state)) bits |= 1u;
    }
  }
  g_scriptBinding.setInt(c, 3, static_cast<int32_t>(bits));
}

namespace {

// Channel 0 is x, 1 is y.
void shake(ScriptContext c, const char* name, int channel) {
  setErrorCmd(name);
  int n = 0;
  if (!spriteArg(c, 1, &n) || !checkedFront(n)) return;
  const int amplitude = g_scriptBinding.getInt(c, 2);
  const int period = g_scriptBinding.getInt(c, 3);
  const int count = g_scriptBinding.getInt(c, 4);
  const int easing = g_scriptBinding.getInt(c, 5);
  const int mode = g_scriptBinding.getInt(c, 6);
  const int delayMs = g_scriptBinding.getInt(c, 7);
  SpriteSlot& slot = g_aSpriteSlot[n];
  // Periods under 10 ms would leave the wave steppers without quarters; a finite shake is over at
  // once while replaying to a jump target.
  if (amplitude == 0 || period < 10 || (g_nRestoreMode != 0 && count != 0)) {
    // Stopping clears this axis only. Amplitude 0 is what marks an axis as idle.
    slot.quakeOffset[channel] = 0.0f;
    slot.quakeAmplitude[channel] = 0;
    // channel ^ 1 is the other axis (0 gives 1, 1 gives 0). The sprite leaves the set only when
    // that one is idle too; otherwise stopping x would also end a running y shake.
    if (slot.quakeAmplitude[channel ^ 1] == 0) g_setSpriteQuake.erase(n);
    // Both buffers are marked, since either may exist and have been drawn with the old offset.
    for (int b = 0; b < 2; ++b)
      if (Sprite* s = *spriteBuffer(n, b)) s->dirty = 1;
    return;
  }
  // A count of 0 gets here even while replaying, so an endless shake survives a jump.
  slot.quakeAmplitude[channel] = amplitude;
  slot.quakePeriod[channel] = static_cast<uint32_t>(period);
  slot.quakeCount[channel] = count;
  slot.quakeEasing[channel] = easing;
  slot.quakeMode[channel] = mode;
  // The delay is added to the start time, which therefore lies in the future until the delay has
  // run out.
  slot.quakeStart[channel] = getTime() + static_cast<uint32_t>(delayMs);
  g_setSpriteQuake.insert(n);
}

}  // namespace

void bodySpQx(ScriptContext c) { shake(c, "sp_qx", 0); }
void bodySpQy(ScriptContext c) { shake(c, "sp_qy", 1); }

// Must run once per restored map: the subtraction is its own inverse, so a second pass with the
// same time would turn the start times back into elapsed ones.
void relinkSpriteMotions(MotionMap* map, int type, const uint32_t* now) {
  if (!map || !now || type < 0 || type >= kMotionTypeCount) return;
  for (auto& [n, list] : *map) {
    // Numbers outside the table and empty lists are skipped whole, so a mask bit is set here only
    // together with its pointer.
    if (n < 0 || n >= kSpriteCount || list.empty()) continue;
    SpriteSlot& slot = g_aSpriteSlot[n];
    MotionEntry& first = list.front();
    // With now at 5000 and 1200 ms stored, the start becomes 3800, and the motion goes on from
    // where it was saved. Later entries in the list are left as they are.
    first.startTime = *now - first.startTime;  // the state stored the elapsed time
    // The slot points into the map's own list rather than holding a copy, so the entry has to stay
    // in place while the slot refers to it.
    slot.motion[type] = &first;
    slot.motionMask |= 1u << type;
  }
}
