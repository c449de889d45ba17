// Script buttons: records bound to sprites or rectangles, their hit rectangles and alpha test,
// and the button commands. The event reader (display/input.cpp) walks the same map.
#include "commands/button_commands.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "core/error_report.h"
#include "display/input.h"
#include "sprite/image_cache.h"
#include "sprite/sprite_motion.h"
#include "sprite/sprite_slots.h"

ButtonRecord g_aButton[kButtonCount];
std::map<int, int> g_mapButton;

namespace {

bool validSprite(int n) { return n >= 0 && n < kSpriteCount; }

// A float position to whole pixels, truncated; NaN and values beyond int are clamped.
int truncToInt(float v) {
  if (!(v == v)) return 0;
  if (v >= 2147483520.0f) return 2147483520;
  if (v <= -2147483520.0f) return -2147483520;
  return static_cast<int>(v);
}

// The buffer a command writes: the back one while a new image is pending, else the front one.
Sprite* writtenBuffer(int n) {
  const SpriteSlot& slot = g_aSpriteSlot[n];
  const int index = slot.bufferIndex ^ ((slot.changeFlags & kChangeImage) ? 1 : 0);
  return *spriteBuffer(n, index & 1);
}

// Displayed size of a buffer in game-screen pixels: a high-resolution image's pixels are the
// high-resolution scale finer than the screen's.
int screenSize(int pixels, const Sprite& s) {
  if (s.scaleMode != 2 || !(g_fHighResScale > 0.0f)) return pixels;
  return static_cast<int>(static_cast<double>(pixels) / g_fHighResScale + 0.5);
}

void computeRect(ButtonRecord& b, int spriteNumber, const Sprite& s) {
  const SpriteSlot& slot = g_aSpriteSlot[spriteNumber];
  // While a motion runs, where its last queued entry ends.
  long long x = truncToInt(s.x), y = truncToInt(s.y);
  int32_t end = 0;
  if ((slot.motionMask & (1u << MOTION_X)) && lastMotionEndValue(MOTION_X, spriteNumber, &end)) x = end;
  if ((slot.motionMask & (1u << MOTION_Y)) && lastMotionEndValue(MOTION_Y, spriteNumber, &end)) y = end;
  const long long w = screenSize(s.width, s), h = screenSize(s.height, s);
  if (s.group != 0 && validSprite(s.group)) {
    if (const Sprite* g = *newestSprite(s.group)) {  // a group moved before its draw moves it too
      x += truncToInt(g->x) - ((static_cast<long long>(g->anchorX) * g->width) >> 1);
      y += truncToInt(g->y) - ((static_cast<long long>(g->anchorY) * g->height) >> 1);
    }
  }
  const long long left = x - ((w * s.anchorX) >> 1), top = y - ((h * s.anchorY) >> 1);
  b.left = static_cast<int32_t>(left);
  b.right = static_cast<int32_t>(left + w);
  b.centerX = static_cast<int32_t>(left + (w >> 1));
  b.top = static_cast<int32_t>(top);
  b.bottom = static_cast<int32_t>(top + h);
  b.centerY = static_cast<int32_t>(top + (h >> 1));
}

// The map entry that still names this button under its old sprite goes: a button belongs to one
// sprite (or is the rectangle-only one), so freeing it later cannot free another sprite's button.
void unbindRecord(int button) {
  auto it = g_mapButton.find(g_aButton[button].sprite);
  if (it != g_mapButton.end() && it->second == button) g_mapButton.erase(it);
}

// Frees the button bound to the sprite (map key; -1 the rectangle-only one); false when none is.
bool freeSpriteButton(int sprite) {
  auto it = g_mapButton.find(sprite);
  if (it == g_mapButton.end()) return false;
  if (ButtonRecord* b = buttonRecord(it->second)) {
    b->sprite = -1;
    dropButtonToolTip(b->number);
  }
  g_mapButton.erase(it);
  return true;
}

// A button that was never made because a damaged archive lost its picture was told once already.
void reportBadButton(int button) {
  const std::string text = std::to_string(button) + " ボタン番号が不正です";
  const ButtonRecord* b = buttonRecord(button);
  if (b && b->lostToDamage) errorl(text);
  else errorc(text, 1);
}

}  // namespace

ButtonRecord* buttonRecord(int number) {
  return number >= 0 && number < kButtonCount ? &g_aButton[number] : nullptr;
}

void updateBtnRect(int spriteNumber) {
  if (!validSprite(spriteNumber)) return;
  auto it = g_mapButton.find(spriteNumber);
  if (it == g_mapButton.end()) return;
  ButtonRecord* b = buttonRecord(it->second);
  const Sprite* back = *backSprite(spriteNumber);
  if (b && back) computeRect(*b, spriteNumber, *back);
}

void forgetSpriteButtons(int spriteNumber) {
  if (spriteNumber >= 0) freeSpriteButton(spriteNumber);
}

void forgetButtonMap() {
  g_mapButton.clear();
  dropButtonToolTip(-1);
}

bool getSpriteHitView(int spriteNumber, SpriteHitView& out) {
  if (!validSprite(spriteNumber)) return false;
  const Sprite* s = *frontSprite(spriteNumber);
  if (!s) return false;
  out = SpriteHitView{};
  out.flags = static_cast<int>(s->attributes & kSpriteMessageLayer);
  if (!s->pixels || s->imageWidth <= 0 || s->imageHeight <= 0) return true;
  const int columns = ((s->cellCode >> 4) & 15) + 1, rows = (s->cellCode & 15) + 1;
  const int cell = s->cellIndex >= 0 ? s->cellIndex : 0;
  // Cells run down the columns first (as the renderer shows them).
  out.cellLeft = (cell / rows % columns) * s->width;
  out.cellTop = (cell % rows) * s->height;
  out.cellWidth = s->width;
  out.cellHeight = s->height;
  out.pixelScale = (s->scaleMode == 2 && g_fHighResScale > 0.0f) ? g_fHighResScale : 1.0f;
  out.pixels = s->pixels;
  out.imageWidth = s->imageWidth;
  out.imageHeight = s->imageHeight;
  return true;
}

bool buttonAlphaHit(const ButtonRecord& b, const SpriteHitView& view, int x, int y) {
  if (b.alphaThreshold == 0 || !view.pixels) return true;
  const long long px = static_cast<long long>(x) - b.left, py = static_cast<long long>(y) - b.top;
  if (px < 0 || py < 0) return false;
  // x and y are scaled apart: one pixel row of the screen is not a whole number of block rows.
  const long long ix = static_cast<long long>(static_cast<double>(px) * view.pixelScale);
  const long long iy = static_cast<long long>(static_cast<double>(py) * view.pixelScale);
  if (ix >= view.cellWidth || iy >= view.cellHeight) return false;
  const long long bx = view.cellLeft + ix, by = view.cellTop + iy;
  if (bx < 0 || by < 0 || bx >= view.imageWidth || by >= view.imageHeight) return false;
  const uint32_t pixel = view.pixels[by * view.imageWidth + bx];
  return static_cast<int>(pixel >> 24) >= b.alphaThreshold;
}

void bodySetBtn(ScriptContext c) {
  setErrorCmd("setBtn");
  const int button = g_scriptBinding.getInt(c, 1);
  const int sprite = g_scriptBinding.getInt(c, 2);
  const int flags = g_scriptBinding.getInt(c, 3);
  if (!buttonRecord(button)) return reportBadButton(button);
  if (!validSprite(sprite)) {
    errorc(std::to_string(sprite) + " スプライト番号が不正です", 1);
    return;
  }
  if (!writtenBuffer(sprite)) {
    reportSpriteNotLoaded(sprite);
    g_aButton[button].lostToDamage = g_aSpriteSlot[sprite].lostToDamage != 0;
    return;
  }
  unbindRecord(button);
  ButtonRecord b;
  b.number = button;
  b.alphaThreshold = flags & 0xFF;
  b.value = (flags >> 8) & 0xF;
  b.keepKeys = (flags >> 12) & 0xF;
  b.sprite = sprite;
  // Where the next draw puts the sprite: scripts place it and bind the button before drawing, so
  // the pending place counts (the buffer checked above may still hold the previous one).
  computeRect(b, sprite, **newestSprite(sprite));
  g_aButton[button] = b;
  g_mapButton[sprite] = button;
}

void bodySetBtnRect(ScriptContext c) {
  setErrorCmd("setBtnRect");
  const int button = g_scriptBinding.getInt(c, 1);
  const int left = g_scriptBinding.getInt(c, 2);
  const int right = g_scriptBinding.getInt(c, 3);
  const int top = g_scriptBinding.getInt(c, 4);
  const int bottom = g_scriptBinding.getInt(c, 5);
  if (!buttonRecord(button)) return reportBadButton(button);
  unbindRecord(button);
  ButtonRecord b;
  b.number = button;
  b.left = left;
  b.right = right;
  b.top = top;
  b.bottom = bottom;
  // In 64 bits: the script's corners may lie anywhere.
  b.centerX = static_cast<int32_t>(left + ((static_cast<long long>(right) - left) >> 1));
  b.centerY = static_cast<int32_t>(top + ((static_cast<long long>(bottom) - top) >> 1));
  g_aButton[button] = b;
  g_mapButton[-1] = button;
}

void bodyGetBtn(ScriptContext c) {
  setErrorCmd("getBtn");
  const int button = g_scriptBinding.getInt(c, 1);
  const ButtonRecord* b = buttonRecord(button);
  if (!b) {
    reportBadButton(button);
    g_scriptBinding.setInt(c, 2, -1);
    return;
  }
  int sprite = b->sprite;
  if (validSprite(sprite)) {
    const SpriteSlot& slot = g_aSpriteSlot[sprite];
    if (!writtenBuffer(sprite) || slot.deleteAtEnd || (slot.changeFlags & kChangeDelete)) sprite = -1;
  } else {
    sprite = -1;
  }
  g_scriptBinding.setInt(c, 2, sprite);
}

void bodySetBtnTool(ScriptContext c) {
  setErrorCmd("setBtnTool");
  const int button = g_scriptBinding.getInt(c, 1);
  const char* text = g_scriptBinding.getString(c, 2);
  ButtonRecord* b = buttonRecord(button);
  if (!b || !g_mapButton.count(b->sprite)) return reportBadButton(button);
  std::snprintf(b->toolTip, sizeof b->toolTip, "%s", text ? text : "");
}

void bodyEraseBtn(ScriptContext c) {
  setErrorCmd("eraseBtn");
  const int sprite = g_scriptBinding.getInt(c, 1);
  if (!freeSpriteButton(sprite)) return;
  if (validSprite(sprite))
    finishSpriteMotionAll(frontSprite(sprite), backSprite(sprite), &g_aSpriteSlot[sprite], sprite);
}

// clearBtn leaves g_szErrorCmd to the command before it.
void bodyClearBtn(ScriptContext) {
  for (ButtonRecord& b : g_aButton) {
    b.sprite = -1;
    b.lostToDamage = false;
  }
  forgetButtonMap();
}

void bodyGetBtnNow(ScriptContext c) {
  setErrorCmd("getBtnNow");
  g_scriptBinding.setInt(c, 1, g_nHoverButton);
}

void bodySetBtnNow(ScriptContext c) {
  setErrorCmd("setBtnNow");
  g_nHoverButton = g_scriptBinding.getInt(c, 1);
}
