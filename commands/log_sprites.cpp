// Logging a page's visible sprites and screen view at its end. Values come from the end of a
// running motion when there is one, so a page logged mid-slide shows where the sprite stops.
#include "commands/log_sprites.h"

#include <cstring>
#include <string>

#include "core/convert.h"
#include "sprite/image_cache.h"
#include "sprite/quake.h"
#include "sprite/sprite_motion.h"
#include "sprite/sprite_slots.h"

LogSprite g_aLogSprite[kBacklogPages][kLogSpritesPerPage];
LogView g_aLogView[kBacklogPages];

namespace {

// The running motion's end value of a property, else the buffer's value.
int32_t endOr(const SpriteSlot& slot, int type, int32_t current) {
  const MotionEntry* e = slot.motion[type];
  return e ? e->endValue : current;
}

// Saturating: a sprite scaled or placed beyond the int range logs the nearest int, never undefined.
int16_t percent(float scale) { return int16_t(truncToInt(double(scale) * 100.0 + 0.5)); }

// A name the log holds whole; a longer one would be cut into a name of no file.
bool fitsLogName(const char* name) { return std::strlen(name) < sizeof LogSprite::imageName; }

// Whether the page picture can draw the sprite again from its entry: text sprites (the log keeps
// neither their font nor their colours) and pictures made by getImgLog name no file.
bool redrawable(SpriteSlot& slot) {
  if (isTextSprite(slot) || sourceKind(slot) == kSourceLog) return false;
  return fitsLogName(slot.name) && fitsLogName(slot.maskName);
}

bool loggable(int n) {
  SpriteSlot& slot = g_aSpriteSlot[n];
  const Sprite* s = *frontSprite(n);
  if (!s || s->alpha == 0 || (s->attributes & kSpriteKindMask)) return false;
  if ((slot.changeFlags & kChangeDelete) || slot.deleteAtEnd || !redrawable(slot)) return false;
  if (sourceKind(slot) == kSourceAnimation) {
    int state = 0;
    // A movie is logged by its first frame only while its stream is there and not playing.
    if (!g_pfnSpriteHasAnimStream || !g_pfnSpriteHasAnimStream(n, &state) || state == 2) return false;
  }
  return true;
}

// The size word's size part: group sprites their picture, switched images their canvas.
int loggedWidth(const Sprite& s, int kind, bool height) {
  const int v = height ? s.height : s.width;
  if (kind == kSourceGroup) return v;
  if (kind != kSourceSwitched) return 0;
  if (s.scaleMode == 2 && g_fHighResScale > 1.0f) return int(float(v) / g_fHighResScale);
  return v;
}

void fillLogSprite(LogSprite& e, int n) {
  SpriteSlot& slot = g_aSpriteSlot[n];
  const Sprite& s = **frontSprite(n);
  const int kind = sourceKind(slot) & 0xF;
  std::memset(&e, 0, sizeof e);
  copySlotText(e.imageName, sizeof e.imageName, kind == kSourceGroup ? "a" : slot.name);
  copySlotText(e.maskName, sizeof e.maskName, slot.maskName);
  e.x = int16_t(endOr(slot, MOTION_X, truncToInt(s.x)));
  e.y = int16_t(endOr(slot, MOTION_Y, truncToInt(s.y)));
  e.scaleW = slot.motion[MOTION_W] ? int16_t(slot.motion[MOTION_W]->endValue) : percent(s.scaleW);
  e.scaleH = slot.motion[MOTION_H] ? int16_t(slot.motion[MOTION_H]->endValue) : percent(s.scaleH);
  // Z rotation is kept negated on the sprite; the log holds the script's degrees.
  e.rotation = int16_t(-int64_t(endOr(slot, MOTION_RZ, truncToInt(s.rotZ))) % 360);
  e.clipX = int16_t(slot.clipX);
  e.clipY = int16_t(slot.clipY);
  e.clipW = int16_t(slot.clipW);
  e.clipH = int16_t(slot.clipH);
  e.maskOffsetX = int16_t(slot.maskOffsetX);
  e.maskOffsetY = int16_t(slot.maskOffsetY);
  e.widthWord = uint16_t(loggedWidth(s, kind, false) * 4 + (s.anchorX & 3));
  e.heightWord = uint16_t(loggedWidth(s, kind, true) * 4 + (s.anchorY & 3));
  const int cell = slot.motion[MOTION_L] ? 0 : s.cellIndex;
  e.cellWord = uint16_t(cell * 256 + (s.cellCode & 0xFF));
  e.alpha = uint8_t(endOr(slot, MOTION_A, s.alpha));
  e.kindBlend = uint8_t(kind | (s.blendMode & 0xF) << 4);
  e.effects = uint8_t(((slot.negative & 0xFF) ? 16 : 0) | ((slot.grayscale & 0xFF) ? 8 : 0) | (slot.flip & 7));
  int32_t first = s.maskValue[0], second = s.maskValue[1];
  if (const MotionEntry* m = slot.motion[MOTION_M]) {
    second = m->endValue;
    first = m->secondValue;
  }
  e.maskWord = uint32_t(first & 0xFFF) << 20 | uint32_t(second & 0x3FF) << 10 | uint32_t(s.maskMode & 0x3FF);
  e.spriteGroup = uint32_t(n) << 16 | uint32_t(s.group & 0xFFFF);
  e.colorWord = uint32_t(s.colorMode & 0xFF) << 24 | (s.color & 0xFFFFFF);
  e.brightContrast = slot.brightContrast;
  e.colorShift = slot.colorShift;
  e.hsl = slot.hsl;
  e.blur = int32_t(slot.blur);
  e.mosaic = int32_t(slot.mosaic);
}

// Logs the members of one layer in draw order (largest key first) while the page has room.
void logLayer(int page, const std::map<int, int>& layer, int& count) {
  for (auto it = layer.crbegin(); it != layer.crend() && count < kLogSpritesPerPage; ++it) {
    const int n = it->second;
    if (n < 0 || n >= kSpriteCount || !loggable(n)) continue;
    fillLogSprite(g_aLogSprite[page][count++], n);
  }
}

int16_t viewValue(int axis) {
  const ScreenTween& t = g_aScreenTween[axis];
  const int32_t v = t.change != 0 ? t.startValue + t.change : int32_t(getScreenView(axis));
  return int16_t(v);
}

}  // namespace

int backlogPageBack(int pagesBack) {
  // In 64 bits: a count near INT_MIN would overflow the difference.
  const int64_t p = (int64_t(g_nBacklogPos) - pagesBack) % kBacklogPages;
  return int(p < 0 ? p + kBacklogPages : p);
}

void logPageSprites(int page) {
  if (page < 0 || page >= kBacklogPages) return;
  int count = 0;
  for (auto layer = g_mapSpriteLayer.crbegin(); layer != g_mapSpriteLayer.crend(); ++layer) {
    const int g = layer->first;
    if (g < 1 || g >= kSpriteCount) continue;
    const Sprite* group = *frontSprite(g);
    if (group && group->renderTexture) logLayer(page, layer->second, count);
  }
  auto screen = g_mapSpriteLayer.find(0);
  if (screen != g_mapSpriteLayer.end()) logLayer(page, screen->second, count);
  if (count < kLogSpritesPerPage) std::memset(&g_aLogSprite[page][count], 0, sizeof(LogSprite));
  LogView& v = g_aLogView[page];
  v.x = viewValue(SCREEN_VIEW_X);
  v.y = viewValue(SCREEN_VIEW_Y);
  v.w = uint16_t(viewValue(SCREEN_VIEW_W));
  v.h = uint16_t(viewValue(SCREEN_VIEW_H));
}

void clearLogSprites() {
  std::memset(g_aLogSprite, 0, sizeof g_aLogSprite);
  std::memset(g_aLogView, 0, sizeof g_aLogView);
}
