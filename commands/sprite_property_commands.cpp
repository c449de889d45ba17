// The sprite property commands. Setters write the back buffer (and the front while a cross-fade
// switch holds the commit back), flag the slot, and make the sprite's queued motions of the same
// property end at the new value; getters read where the sprite is or will be when they end.
#include "commands/sprite_property_commands.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "commands/sprite_args.h"
#include "core/convert.h"
#include "core/error_report.h"
#include "display/engine_hooks.h"
#include "sprite/image_cache.h"
#include "sprite/sprite_motion.h"

namespace {

constexpr int kBlendPresetCount = 9;  // copy, alpha, add, sub, multiply, screen, lighten, darken, exclusion
constexpr int kColorModeCount = 8;

// Where a property write has to go. Without a back buffer, back and front are the same sprite.
struct SetterTarget {
  int n = 0;
  Sprite* back = nullptr;
  Sprite* front = nullptr;
  bool mirror = false;  // a cross-fade switch is pending: the commit will not copy the properties
};

// Common start of the setters. It asks for a front image, so a sprite whose first image still
// waits for its commit is reported as not loaded. On false the target must not be used; the report
// has already been made.
bool beginSetter(ScriptContext c, const char* name, SetterTarget* t) {
  setErrorCmd(name);
  if (!spriteArg(c, 1, &t->n)) return false;
  Sprite** front = checkedFront(t->n);
  if (!front) return false;
  t->front = *front;
  t->back = *backSprite(t->n) ? *backSprite(t->n) : *front;
  // Both conditions are needed: the pending switch calls for the second write, and the pointer
  // test keeps a lone front buffer from being written twice.
  t->mirror = (g_aSpriteSlot[t->n].changeFlags & kChangeSwitch) && t->back != t->front;
  return true;
}

// Runs the same write on each buffer that needs it, so the write must depend only on the sprite it
// is given and on values read beforehand.
template <class Write>
void writeBoth(const SetterTarget& t, Write write) {
  write(t.back);
  if (t.mirror) write(t.front);
}

// ORs the flag in, so an image change or switch already pending is kept.
void endSetter(const SetterTarget& t) { g_aSpriteSlot[t.n].changeFlags |= kChangeProperty; }

// Alpha sits in the top byte of the vertex colour, over white: 128 gives 0x80FFFFFF. The caller
// must keep alpha within 0..255, as sp_a does with its mask, or the shift would lose the upper
// bits.
void setAlphaAndVertices(Sprite* s, int alpha) {
  s->alpha = alpha;
  const uint32_t colour = (static_cast<uint32_t>(alpha) << 24) | 0x00FFFFFFu;
  for (auto& tile : s->vertex)
    for (SpriteVertex& v : tile) v.color = colour;
}

// Two's-complement int result of an int64 sum, as 32-bit arithmetic would give it.
int32_t wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// Hands back two results, in the script's arguments first and first + 1. The list is begun once,
// before both appends.
void returnPair(ScriptContext c, int first, int32_t a, int32_t b) {
  g_scriptBinding.newList(c);
  appendInt(c, first, a);
  appendInt(c, first + 1, b);
}

// The getters' common start: the command name, the number and the working buffer.
Sprite* beginGetter(ScriptContext c, const char* name, int* n) {
  setErrorCmd(name);
  if (!spriteArg(c, 1, n)) return nullptr;
  Sprite** b = checkedWorking(*n);
  return b ? *b : nullptr;
}

}  // namespace

void bodySpX(ScriptContext c) {
  SetterTarget t;
  if (!beginSetter(c, "sp_x", &t)) return;
  const double x = g_scriptBinding.getDouble(c, 2);
  writeBoth(t, [&](Sprite* s) {
    // The sprite keeps the fraction, but motions work in whole numbers: with 10.7 the sprite
    // stands at 10.7 and a queued motion ends at 10.
    s->x = static_cast<float>(x);
    s->dirty = 1;
  });
  endSetter(t);
  // Comes after the write, so the new position is in place when the button hook runs.
  moveBoundButton(t.n);
  retargetLastMotion(MOTION_X, t.n, truncateToInt32(x));
}

void bodySpY(ScriptContext c) {
  SetterTarget t;
  if (!beginSetter(c, "sp_y", &t)) return;
  const double y = g_scriptBinding.getDouble(c, 2);
  writeBoth(t, [&](Sprite* s) {
    s->y = static_cast<float>(y);
    s->dirty = 1;
  });
  endSetter(t);
  moveBoundButton(t.n);
  retargetLastMotion(MOTION_Y, t.n, truncateToInt32(y));
}

void bodySpXy(ScriptContext c) {
  SetterTarget t;
  if (!beginSetter(c, "sp_xy", &t)) return;
  const double x = g_scriptBinding.getDouble(c, 2), y = g_scriptBinding.getDouble(c, 3);
  writeBoth(t, [&](Sprite* s) {
    s->x = static_cast<float>(x);
    s->y = static_cast<float>(y);
    s->dirty = 1;
  });
  endSetter(t);
  moveBoundButton(t.n);
  retargetLastMotion(MOTION_X, t.n, truncateToInt32(x));
  retargetLastMotion(MOTION_Y, t.n, truncateToInt32(y));
}

void bodySpA(ScriptContext c) {
  SetterTarget t;
  if (!beginSetter(c, "sp_a", &t)) return;
  // Only the low eight bits count: 256 becomes 0, 300 becomes 44 and -1 becomes 255.
  const int alpha = g_scriptBinding.getInt(c, 2) & 255;
  writeBoth(t, [&](Sprite* s) { setAlphaAndVertices(s, alpha); });
  endSetter(t);
  retargetLastMotion(MOTION_A, t.n, alpha);
}

namespace {
// Shared by sp_w, sp_h and sp_wh; w and h tell which sides change. A single side takes its percent
// from argument 2, while sp_wh takes the width from 2 and the height from 3.
void setScale(ScriptContext c, const char* name, bool w, bool h) {
  SetterTarget t;
  if (!beginSetter(c, name, &t)) return;
  const double first = g_scriptBinding.getDouble(c, 2);
  const double second = g_scriptBinding.getDouble(c, w && h ? 3 : 2);
  // The percent as an integer, as the motions take it: what sp_gwh gives back.
  const int32_t wholeW = g_scriptBinding.getInt(c, 2), wholeH = g_scriptBinding.getInt(c, w ? 3 : 2);
  writeBoth(t, [&](Sprite* s) {
    if (w) {
      // The scale is a factor and keeps fractions, the percent is whole: 150 is stored as scaleW
      // 1.5 and percentW 150.
      s->scaleW = static_cast<float>(first / 100.0);
      s->percentW = wholeW;
    }
    if (h) {
      s->scaleH = static_cast<float>(second / 100.0);
      s->percentH = wholeH;
    }
    s->dirty = 1;
  });
  endSetter(t);
  // Only the sides that were set are retargeted, so sp_w leaves a queued height motion alone.
  if (w) retargetLastMotion(MOTION_W, t.n, wholeW);
  if (h) retargetLastMotion(MOTION_H, t.n, wholeH);
}
}  // namespace

void bodySpW(ScriptContext c) { setScale(c, "sp_w", true, false); }
void bodySpH(ScriptContext c) { setScale(c, "sp_h", false, true); }
void bodySpWh(ScriptContext c) { setScale(c, "sp_wh", true, true); }

namespace {
// One rotation axis from argument i; z is stored negated.
void setRotation(const SetterTarget& t, ScriptContext c, int i, int type) {
  double degrees = g_scriptBinding.getDouble(c, i);
  // The sign is turned before both the write and the retarget, so sprite and motion agree: sp_rz
  // with 90 stores -90 and the motion ends at -90.
  if (type == MOTION_RZ) degrees = -degrees;
  writeBoth(t, [&](Sprite* s) {
    float* axis = type == MOTION_RX ? &s->rotX : type == MOTION_RY ? &s->rotY : &s->rotZ;
    *axis = static_cast<float>(degrees);
    s->dirty = 1;
  });
  retargetLastMotion(type, t.n, truncateToInt32(degrees));
}

// One-axis form: a failed start leaves the sprite unwritten and unflagged.
void rotateOne(ScriptContext c, const char* name, int type) {
  SetterTarget t;
  if (!beginSetter(c, name, &t)) return;
  setRotation(t, c, 2, type);
  g_aSpriteSlot[t.n].changeFlags |= kChangeProperty;
}
}  // namespace

void bodySpRx(ScriptContext c) { rotateOne(c, "sp_rx", MOTION_RX); }
void bodySpRy(ScriptContext c) { rotateOne(c, "sp_ry", MOTION_RY); }
void bodySpRz(ScriptContext c) { rotateOne(c, "sp_rz", MOTION_RZ); }

// The three axes are read from arguments 2 to 4, and the slot is flagged once after the last.
void bodySpRxyz(ScriptContext c) {
  SetterTarget t;
  if (!beginSetter(c, "sp_rxyz", &t)) return;
  setRotation(t, c, 2, MOTION_RX);
  setRotation(t, c, 3, MOTION_RY);
  setRotation(t, c, 4, MOTION_RZ);
  endSetter(t);
}

void bodySpL(ScriptContext c) {
  setErrorCmd("sp_l");
  int n = 0;
  if (!spriteArg(c, 1, &n)) return;
  // Unlike the other setters this one needs the back buffer itself and does not fall back to the
  // front.
  Sprite** back = backSprite(n);
  if (!*back) {
    reportSpriteNotLoaded(n);
    return;
  }
  // A sprite without cells is skipped silently, and neither flag nor motion is touched.
  if ((*back)->cellCode == 0) return;  // no cell grid
  SpriteSlot& slot = g_aSpriteSlot[n];
  const int cell = g_scriptBinding.getInt(c, 2);
  // The last argument tells setSpriteCell that a cross-fade switch is pending, the case the other
  // setters handle by mirroring.
  setSpriteCell(frontSprite(n), back, cell, (slot.changeFlags & kChangeSwitch) ? 1 : 0);
  slot.changeFlags |= kChangeProperty;
  // The motion's end is the index read back from the buffer after the call, not the script's
  // number, so it matches what the sprite holds.
  retargetLastMotion(MOTION_L, n, (*back)->cellIndex);
}

void bodySpC(ScriptContext c) {
  SetterTarget t;
  if (!beginSetter(c, "sp_c", &t)) return;
  const int mode = g_scriptBinding.getInt(c, 2);
  // The colour is a bit pattern: -1 from the script becomes 0xFFFFFFFF, and the cast back for the
  // motion keeps the same 32 bits.
  const uint32_t colour = static_cast<uint32_t>(g_scriptBinding.getInt(c, 3));
  // The mode picks one of the renderer's eight shader variants.
  if (mode < 0 || mode >= kColorModeCount) {
    reportSprite(t.n, " 色の合成方法が不正です");
    return;
  }
  writeBoth(t, [&](Sprite* s) {
    s->colorMode = mode;
    s->color = colour;
  });
  endSetter(t);
  retargetLastMotion(MOTION_C, t.n, static_cast<int32_t>(colour));
}

void bodySpB(ScriptContext c) {
  SetterTarget t;
  if (!beginSetter(c, "sp_b", &t)) return;
  const int preset = g_scriptBinding.getInt(c, 2);
  // Checked before the write, so a bad preset leaves the sprite unchanged and unflagged; 0 to 8
  // pass.
  if (preset < 0 || preset >= kBlendPresetCount) {
    reportSprite(t.n, " 描画方法が不正です");
    return;
  }
  writeBoth(t, [&](Sprite* s) { s->blendMode = preset; });
  endSetter(t);
}

// Sets the anchor. No queued motion is retargeted here and no bound button is moved.
void bodySpCxy(ScriptContext c) {
  SetterTarget t;
  if (!beginSetter(c, "sp_cxy", &t)) return;
  const int ax = g_scriptBinding.getInt(c, 2), ay = g_scriptBinding.getInt(c, 3);
  // setSpritePosition wants the buffer's address, not the sprite, so the choice beginSetter made
  // is repeated here.
  Sprite** back = *backSprite(t.n) ? backSprite(t.n) : frontSprite(t.n);
  setSpritePosition(back, ax, ay);
  if (t.mirror) setSpritePosition(frontSprite(t.n), ax, ay);
  endSetter(t);
}

// Gives the position of another anchor point of the sprite, moving from its own anchor in steps of
// half its size. With x 200, width 100 and anchorX 0, asking for anchor 1 gives 200 + 50 = 250 and
// anchor -1 gives 150. If a queued x motion ends at 300, anchor 1 gives 350.
void bodySpGxy(ScriptContext c) {
  int n = 0;
  const Sprite* s = beginGetter(c, "sp_gxy", &n);
  if (!s) return;
  const int ax = g_scriptBinding.getInt(c, 2), ay = g_scriptBinding.getInt(c, 3);
  // Halves are whole pixels; a width of 101 gives 50.
  const int hw = s->width >> 1, hh = s->height >> 1;
  int32_t end = 0, x, y;
  if (lastMotionEndValue(MOTION_X, n, &end))
    x = wrap32((static_cast<int64_t>(ax) - s->anchorX) * hw + end);
  else
    x = truncateToInt32(static_cast<double>(s->x) - static_cast<double>(s->anchorX) * hw + static_cast<double>(ax) * hw);
  if (lastMotionEndValue(MOTION_Y, n, &end))
    y = wrap32((static_cast<int64_t>(ay) - s->anchorY) * hh + end);
  else
    y = truncateToInt32(static_cast<double>(s->y) - static_cast<double>(s->anchorY) * hh + static_cast<double>(ay) * hh);
  returnPair(c, 4, x, y);
}

void bodySpGa(ScriptContext c) {
  int n = 0;
  const Sprite* s = beginGetter(c, "sp_ga", &n);
  if (!s) return;
  // The current alpha is the answer unless a queued motion supplies its end value.
  int32_t alpha = s->alpha;
  lastMotionEndValue(MOTION_A, n, &alpha);
  g_scriptBinding.setInt(c, 2, alpha);
}

void bodySpGwh(ScriptContext c) {
  int n = 0;
  const Sprite* s = beginGetter(c, "sp_gwh", &n);
  if (!s) return;
  // These are the whole percents kept beside the scale factors, so a fraction given to sp_wh does
  // not come back.
  int32_t w = s->percentW, h = s->percentH;
  lastMotionEndValue(MOTION_W, n, &w);
  lastMotionEndValue(MOTION_H, n, &h);
  returnPair(c, 2, w, h);
}

void bodySpGixy(ScriptContext c) {
  int n = 0;
  if (const Sprite* s = beginGetter(c, "sp_gixy", &n)) returnPair(c, 2, s->imageLeft, s->imageTop);
}

void bodySpGiwh(ScriptContext c) {
  int n = 0;
  if (const Sprite* s = beginGetter(c, "sp_giwh", &n)) returnPair(c, 2, s->imageWidth, s->imageHeight);
}

void bodySpGsz(ScriptContext c) {
  int n = 0;
  const Sprite* s = beginGetter(c, "sp_gsz", &n);
  if (!s) return;
  int32_t w = s->width, h = s->height;
  // The test for a positive scale also guards the division. Adding 0.5 rounds to the nearest
  // pixel: at a scale of 1.5, a width of 100 gives 66.67 + 0.5, so 67.
  if ((s->scaleMode & 2) && g_fHighResScale > 0.0f) {
    // A high-resolution picture: the script sees base-screen pixels.
    w = truncateToInt32(static_cast<double>(w) / g_fHighResScale + 0.5);
    h = truncateToInt32(static_cast<double>(h) / g_fHighResScale + 0.5);
  }
  returnPair(c, 2, w, h);
}

void bodySpGcl(ScriptContext c) {
  int n = 0;
  if (const Sprite* s = beginGetter(c, "sp_gcl", &n)) g_scriptBinding.setInt(c, 2, s->cellCode);
}

// Read straight from the slot without asking for an image, so an empty slot answers too.
void bodySpGo(ScriptContext c) {
  setErrorCmd("sp_go");
  int n = 0;
  if (spriteArg(c, 1, &n)) g_scriptBinding.setInt(c, 2, g_aSpriteSlot[n].drawOrder);
}

void bodySpGn(ScriptContext c) {
  setErrorCmd("sp_gn");
  int n = 0;
  if (spriteArg(c, 1, &n)) g_scriptBinding.setString(c, 2, g_aSpriteSlot[n].name);
}

namespace {
// The load-time effect words: stored in the slot, applied to the next image loaded into it.
template <class Store>
void setEffect(ScriptContext c, const char* name, Store store) {
  setErrorCmd(name);
  int n = 0;
  if (spriteArg(c, 1, &n)) store(g_aSpriteSlot[n]);
}
// The masks keep each value inside its own field, so that a negative or large one cannot spill
// into its neighbours: -1 becomes 0xFF here and 256 becomes 0.
uint32_t low8(int v) { return static_cast<uint32_t>(v) & 0xFFu; }
uint32_t low16(int v) { return static_cast<uint32_t>(v) & 0xFFFFu; }
int32_t asWord(uint32_t v) { return static_cast<int32_t>(v); }
}  // namespace

void bodySpNeg(ScriptContext c) {
  // Read as a double, so a fraction such as 0.5 also switches the effect on.
  setEffect(c, "sp_neg", [&](SpriteSlot& s) { s.negative = g_scriptBinding.getDouble(c, 2) != 0.0 ? 1 : 0; });
}

void bodySpGray(ScriptContext c) {
  setEffect(c, "sp_gray", [&](SpriteSlot& s) { s.grayscale = g_scriptBinding.getDouble(c, 2) != 0.0 ? 1 : 0; });
}

void bodySpRot(ScriptContext c) {
  setEffect(c, "sp_rot", [&](SpriteSlot& s) { s.flip = g_scriptBinding.getInt(c, 2); });
}

void bodySpBc(ScriptContext c) {
  setEffect(c, "sp_bc", [&](SpriteSlot& s) {
    // The first value lies above the second: 16 and 32 pack as 0x1020.
    s.brightContrast = asWord(low8(g_scriptBinding.getInt(c, 2)) << 8 | low8(g_scriptBinding.getInt(c, 3)));
  });
}

void bodySpColor(ScriptContext c) {
  setEffect(c, "sp_color", [&](SpriteSlot& s) {
    // Three bytes, first value highest: 1, 2, 3 pack as 0x010203.
    s.colorShift = asWord(low8(g_scriptBinding.getInt(c, 2)) << 16 | low8(g_scriptBinding.getInt(c, 3)) << 8 |
                          low8(g_scriptBinding.getInt(c, 4)));
  });
}

void bodySpHsl(ScriptContext c) {
  setEffect(c, "sp_hsb", [&](SpriteSlot& s) {
    // The first value gets 16 bits, since one above 255 would be cut in eight: 360, 128, 64 pack
    // as 0x01688040.
    s.hsl = asWord(low16(g_scriptBinding.getInt(c, 2)) << 16 | low8(g_scriptBinding.getInt(c, 3)) << 8 |
                   low8(g_scriptBinding.getInt(c, 4)));
  });
}

void bodySpBlur(ScriptContext c) {
  setEffect(c, "sp_blur", [&](SpriteSlot& s) {
    // Two 16-bit halves, first value on top: 3 and 5 pack as 0x00030005.
    s.blur = low16(g_scriptBinding.getInt(c, 2)) << 16 | low16(g_scriptBinding.getInt(c, 3));
  });
}

void bodySpMosaic(ScriptContext c) {
  setEffect(c, "sp_mosaic", [&](SpriteSlot& s) {
    s.mosaic = low16(g_scriptBinding.getInt(c, 2)) << 16 | low16(g_scriptBinding.getInt(c, 3));
  });
}

namespace {
// The sprite must be entered in the group its buffer names, else its place cannot change.
bool memberOf(int n, int group) {
  // Looked up with find, so that asking about an unknown group does not create an empty one.
  auto g = g_mapSpriteChild.find(group);
  if (g != g_mapSpriteChild.end() && g->second.count(n)) return true;
  reportSprite(n, " オーダーが正しく設定されてません");
  return false;
}
}  // namespace

void bodySpO(ScriptContext c) {
  setErrorCmd("sp_o");
  int n = 0;
  if (!spriteArg(c, 1, &n) || !checkedFront(n)) return;
  const int order = g_scriptBinding.getInt(c, 2);
  const Sprite* b0 = *spriteBuffer(n, 0);
  // Buffer 0 decides the group when it holds an image; otherwise the front does, which
  // checkedFront has shown to be there.
  const int group = b0 ? b0->group : (*frontSprite(n))->group;
  if (!memberOf(n, group)) return;
  // The order matters: the sprite leaves its layer while drawOrder still holds the old value,
  // since unlinkSpriteLayer is given no order, and is entered again with the new one. The move is
  // done here, without a change flag.
  unlinkSpriteLayer(n, group);
  g_aSpriteSlot[n].drawOrder = order;
  linkSpriteLayer(n, group, order);
}

void bodySpG(ScriptContext c) {
  setErrorCmd("sp_g");
  int n = 0;
  if (!spriteArg(c, 1, &n) || !checkedFront(n)) return;
  int target = 0;
  if (!spriteArg(c, 2, &target)) return;
  // The target needs an image of its own. All checks come before the unlink, so a refused command
  // leaves the sprite in its old group.
  if (!checkedFront(target)) return;
  const int group = (*frontSprite(n))->group;
  if (!memberOf(n, group)) return;
  unlinkSpriteLayer(n, group);
  // Both buffers take the new group, so that neither still names the old one when sp_o or sp_g
  // next reads it.
  for (int b = 0; b < 2; ++b)
    if (Sprite* s = *spriteBuffer(n, b)) s->group = target;
  // The sprite keeps its draw order in the new group.
  linkSpriteLayer(n, target, g_aSpriteSlot[n].drawOrder);
}

void bodySetPosition(ScriptContext c) {
  setErrorCmd("setPosition");
  (void)g_scriptBinding.getInt(c, 1);
}
