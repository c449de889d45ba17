// Saved sprites back into their slots. A sprite whose picture cannot be made is left out whole,
// as a failed load would leave it; paths a shared save names must stay inside the game.
#include "savedata/save_sprite_restore.h"

#include <cstring>
#include <string>

#include "core/convert.h"
#include "display/engine_hooks.h"
#include "image/image.h"
#include "savedata/save_state_text.h"
#include "sprite/anim_sprite.h"
#include "sprite/anim_stream.h"
#include "sprite/image_loading.h"
#include "sprite/quake.h"
#include "sprite/sprite_motion.h"
#include "sprite/sprite_slots.h"
#include "sprite/text_object.h"
#include "sprite/text_sprite.h"

namespace {

constexpr size_t kImageValues = 53;
constexpr int kMotionLinesMax = 99;
constexpr uint32_t kSwitchMotionMinElapsed = 250;
// Larger pictures than any screen a save can come from: refused rather than allocated.
constexpr int kMaxSavedSide = 32767;

// Key letters by MotionType, and the order the lines are read in.
const char* const kMotionLetters[kMotionTypeCount] = {"X", "Y", "W", "H", "RX", "RY", "RZ", "A", "L", "C", "M", "S"};
const int kReadOrder[kMotionTypeCount] = {MOTION_A, MOTION_L, MOTION_C, MOTION_M, MOTION_S, MOTION_X,
                                          MOTION_Y, MOTION_W, MOTION_H, MOTION_RX, MOTION_RY, MOTION_RZ};
const int kStartOrder[kMotionTypeCount] = {MOTION_X, MOTION_Y, MOTION_W, MOTION_H, MOTION_RX, MOTION_RY,
                                           MOTION_RZ, MOTION_A, MOTION_L, MOTION_C, MOTION_M, MOTION_S};

bool sideInRange(int side) { return side >= 0 && side <= kMaxSavedSide; }

// Values 1 to 31 of the line into the zeroed slot.
void fillSlot(SpriteSlot& slot, const SaveValues& v) {
  copySlotText(slot.name, sizeof slot.name, v.text(0));
  copySlotText(slot.maskName, sizeof slot.maskName, v.text(1));
  copySlotText(slot.fontFace, sizeof slot.fontFace, v.text(2));
  if (std::strlen(slot.fontFace) >= 2) {
    slot.fontSize = v.dec(3);
    slot.fontStyle = v.dec(4);
    for (int i = 0; i < 3; ++i) slot.textColor[i] = v.hex(5 + size_t(i));
  }
  slot.drawOrder = v.dec(8);
  for (int a = 0; a < 2; ++a) {
    const size_t base = 9 + size_t(a) * 7;
    slot.quakeAmplitude[a] = v.dec(base);
    slot.quakeCount[a] = v.dec(base + 1);
    slot.quakeEasing[a] = v.dec(base + 2);
    slot.quakeMode[a] = v.dec(base + 3);
    slot.quakeStart[a] = v.udec(base + 4);  // elapsed until the times are restored
    slot.quakePeriod[a] = v.udec(base + 5);
    slot.quakeOffset[a] = v.real(base + 6);
  }
  slot.negative = v.dec(23);
  slot.grayscale = v.dec(24);
  slot.flip = v.dec(25);
  slot.brightContrast = v.dec(26);
  slot.colorShift = v.dec(27);
  slot.hsl = v.dec(28);
  slot.blur = uint32_t(v.dec(29));
  slot.mosaic = uint32_t(v.dec(30));
}

int buildTextSprite(Sprite** front, SpriteSlot& slot) {
  if (!isSavedFontSize(slot.fontSize)) return 0;
  g_strSpriteText.setFont(slot.fontFace, slot.fontSize, slot.fontStyle);
  g_strSpriteText.setTextColor(slot.textColor[0], slot.textColor[1], slot.textColor[2]);
  const int ok = createStringSprite(front, &slot, slot.name, int(std::strlen(slot.name)), slot.fontSize);
  if (ok) rememberSpriteText(&slot, slot.name);
  return ok;
}

int buildSwitchedImage(Sprite** front, SpriteSlot& slot, int w, int h, uint32_t attributes) {
  if (!sideInRange(w) || !sideInRange(h)) return 0;
  int width = w, height = h, kind = 1;
  Image* image = loadImage3(slot.name, slotLoadSettings(slot), &width, &height, &kind);
  if (!image) return 0;
  const int ok = buildSpriteFromImage(front, &image, 0, kind, int(attributes));
  freeImage(&image);
  if (!ok) return 0;
  (*front)->imageWidth = w;
  (*front)->imageHeight = h;
  return 1;
}

// The stream from the "ImageF" line; the header values come again from the file itself, which
// also sizes what the decoder allocates. Its thread starts once the sprite is complete.
AnimStream* buildAnimation(int n, Sprite** front, SpriteSlot& slot, const SaveText& save) {
  const std::string key = "ImageF" + std::to_string(n);
  if (!save.has(key)) return nullptr;
  const SaveValues f = save.values(key);
  const int type = f.dec(1);
  if (type < 0 || type >= 7) return nullptr;
  AnimStream* s = animStreamFor(n);
  s->reset();
  s->sprite = n;
  s->repeatCount = f.dec(0);
  s->type = type;
  s->frameRate = f.size() >= 6 ? f.dec(5) : 0;
  s->effects = slotLoadSettings(slot);
  int width = 0, height = 0, hiRes = 1;
  if (!openAnimStream(n, slot.name, &width, &height, &hiRes) || !createSpriteTextured(front, width, height, 2)) {
    stopSpriteAnimStream(n);
    return nullptr;
  }
  (*front)->scaleMode = hiRes;
  if (s->type & 4) openMovieSprite(s, *front, &slot);
  return s;
}

int buildGroup(int n, Sprite** front, int w, int h, uint32_t attributes) {
  if (!sideInRange(w) || !sideInRange(h) || !createSpriteScaled(front, w, h, int(attributes))) return 0;
  g_mapSpriteChild[n];
  g_mapSpriteLayer[n];
  return 1;
}

int buildImage(Sprite** front, SpriteSlot& slot, uint32_t cellWord, uint32_t attributes) {
  if (!loadSpriteImage(slot.name, front, &slot, int(cellWord & 0xFF), int(attributes))) return 0;
  setSpriteCell(front, front, int(cellWord >> 8), 1);
  return 1;
}

// Values 32 to 53 into the built buffer and the slot.
void fillBuffer(Sprite* f, SpriteSlot& slot, const SaveValues& v) {
  f->attributes = uint32_t(v.dec(31));
  f->alpha = int32_t(v.udec(32));
  f->blendMode = v.dec(33);
  f->colorMode = v.dec(34);
  f->color = v.hex(35);
  f->x = v.real(38);
  f->y = v.real(39);
  f->scaleW = v.real(40);
  f->scaleH = v.real(41);
  f->percentW = v.percent(40);
  f->percentH = v.percent(41);
  f->rotX = v.real(42);
  f->rotY = v.real(43);
  f->rotZ = v.real(44);
  f->anchorX = v.dec(45);
  f->anchorY = v.dec(46);
  const int group = v.dec(48);  // a sprite number; anything else draws to the screen
  f->group = group >= 0 && group < kSpriteCount ? group : 0;
  f->maskValue[0] = v.dec(49);
  f->maskValue[1] = v.dec(50);
  f->maskMode = v.dec(51);
  slot.deleteAtEnd = v.dec(52);
  f->dirty = 1;
}

void readMotionLines(int n, const SaveText& save) {
  for (int type : kReadOrder) {
    const std::string prefix = std::string("Image") + kMotionLetters[type] + std::to_string(n) + "_";
    for (int k = 0; k < kMotionLinesMax; ++k) {
      const std::string key = prefix + std::to_string(k);
      if (!save.has(key)) break;
      const SaveValues v = save.values(key);
      MotionEntry e{};
      e.startTime = v.udec(0);
      e.mode = v.dec(1);
      e.repeat = v.dec(2);
      e.startValue = v.dec(3);
      e.endValue = v.dec(4);
      e.duration = uint32_t(v.dec(5));
      e.easing = v.dec(6);
      if (type == MOTION_M) e.secondValue = v.dec(7);
      if (type == MOTION_S) {
        // The image to switch to is the rest of the line, commas and all.
        std::string name = v.text(7);
        for (size_t i = 8; i < v.size(); ++i) name += "," + v.text(i);
        if (!name.empty() && !isSafeSavePath(name)) continue;
        copySlotText(e.name, sizeof e.name, name);
        if (e.startTime < kSwitchMotionMinElapsed) e.startTime = kSwitchMotionMinElapsed;
      }
      (*g_apMotionMap[type])[n].push_back(e);
    }
  }
}

void abandonSprite(int n) {
  destroySprite(spriteBuffer(n, 0));
  destroySprite(spriteBuffer(n, 1));
  std::memset(static_cast<void*>(&g_aSpriteSlot[n]), 0, sizeof(SpriteSlot));
  g_setSpriteQuake.erase(n);
}

}  // namespace

int restoreSavedSprite(int n, const SaveText& save) {
  if (n < 0 || n >= kSpriteCount) return 0;
  const SaveValues v = save.plainValues("Image" + std::to_string(n), kImageValues);
  SpriteSlot& slot = g_aSpriteSlot[n];
  fillSlot(slot, v);
  const uint32_t attributes = uint32_t(v.dec(31));
  const int w = v.dec(36), h = v.dec(37);
  if (slot.quakeAmplitude[0] != 0 || slot.quakeAmplitude[1] != 0) g_setSpriteQuake.insert(n);
  slot.bufferIndex = 0;
  Sprite** front = spriteBuffer(n, 0);
  const uint8_t kind = sourceKind(slot);
  const bool text = slot.fontSize != 0;
  // Text sprites hold their text in the name; every other kind but a group names a file.
  if (!text && !(kind & kSourceGroup) && !isSafeSavePath(slot.name)) {
    abandonSprite(n);
    return 0;
  }
  AnimStream* stream = nullptr;
  int built = 0;
  if (text)
    built = buildTextSprite(front, slot);
  else if (kind & kSourceSwitched)
    built = buildSwitchedImage(front, slot, w, h, attributes);
  else if (kind & kSourceAnimation)
    built = (stream = buildAnimation(n, front, slot, save)) != nullptr;
  else if (kind & kSourceGroup)
    built = buildGroup(n, front, w, h, attributes);
  else
    built = buildImage(front, slot, v.hex(47), attributes);
  if (!built || !*front) {
    abandonSprite(n);
    return 0;
  }
  // A mask outside the game is dropped; the sprite itself stays.
  if (slot.maskName[0] != '\0' && !isSafeSavePath(slot.maskName)) slot.maskName[0] = '\0';
  if (slot.maskName[0] != '\0') loadTexture2(slot.maskName, front, 0, 0);
  fillBuffer(*front, slot, v);
  if (!allocSpriteBuffer(front, spriteBuffer(n, 1), &slot, &n, (*front)->group)) {
    if (stream) stopSpriteAnimStream(n);
    abandonSprite(n);
    return 0;
  }
  if (stream) {
    stream->startTime = getTime();
    startAnimThread(stream);
  }
  readMotionLines(n, save);
  return 1;
}

void startRestoredMotions(uint32_t now) {
  for (int type : kStartOrder) {
    for (auto& [n, list] : *g_apMotionMap[type]) {
      if (n < 0 || n >= kSpriteCount || list.empty()) continue;
      SpriteSlot& slot = g_aSpriteSlot[n];
      MotionEntry& first = list.front();
      first.startTime = now - first.startTime;
      slot.motion[type] = &first;
      slot.motionMask |= 1u << type;
    }
  }
}
