// Saved sprites back into their slots. A sprite whose picture cannot be made is left out whole,
// as a failed load would leave it; paths a shared save names must stay inside the game.
#include "savedata/save_sprite_restore.h"

#include <cstring>
#include <iterator>
#include <string>

#include "commands/backlog_state.h"
#include "commands/log_image.h"
#include "core/convert.h"
#include "display/engine_hooks.h"
#include "image/image.h"
#include "savedata/save_line_layouts.h"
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

// The text sprite's kind: given by the line, or in an older save known by its face name (a
// picture's third value is one character at most).
int32_t savedTextKind(const SaveLine& v) {
  if (!v.has(kImageTextKind)) return v.text(kImageFace).size() >= 2 ? kTextSpriteLine : 0;
  const int64_t kind = v.number(kImageTextKind);
  return kind == kTextSpriteLine || kind == kTextSpriteLog ? int32_t(kind) : 0;
}

// The effects the picture is loaded with again, and those the number keeps for its next picture (an
// older save has one set for both).
void fillEffects(SpriteSlot& slot, const SaveLine& v) {
  int32_t shown[kSavedEffectCount], next[kSavedEffectCount];
  const bool own = v.number(kImageNextEffectsSet) == 1;
  for (size_t i = 0; i < kSavedEffectCount; ++i) {
    shown[i] = int32_t(v.number(kImageEffects + i));
    next[i] = own ? int32_t(v.number(kImageNextEffects + i)) : shown[i];
  }
  ImageLoadSettings coming;
  setEffectValues(coming, next);
  slot.negative = coming.negative;
  slot.grayscale = coming.grayscale;
  slot.flip = coming.flip;
  slot.brightContrast = coming.brightContrast;
  slot.colorShift = coming.colorShift;
  slot.hsl = coming.hsl;
  slot.blur = coming.blur;
  slot.mosaic = coming.mosaic;
  slot.pictureLoad = slotLoadSettings(slot);
  setEffectValues(slot.pictureLoad, shown);
}

// The slot's values into the zeroed slot.
void fillSlot(SpriteSlot& slot, const SaveLine& v) {
  copySlotText(slot.name, sizeof slot.name, v.text(kImageName));
  copySlotText(slot.maskName, sizeof slot.maskName, v.text(kImageMaskName));
  copySlotText(slot.fontFace, sizeof slot.fontFace, v.text(kImageFace));
  slot.textKind = savedTextKind(v);
  if (slot.textKind != 0) {
    slot.textLines = int32_t(v.number(kImageTextLines));
    slot.fontSize = int32_t(v.number(kImageFontSize));
    slot.fontStyle = int32_t(v.number(kImageFontStyle));
    for (size_t i = 0; i < 3; ++i) slot.textColor[i] = uint32_t(v.number(kImageTextColor + i));
  }
  slot.drawOrder = int32_t(v.number(kImageDrawOrder));
  for (int a = 0; a < 2; ++a) {
    const size_t base = a == 0 ? kImageQuakeX : kImageQuakeY;
    slot.quakeAmplitude[a] = int32_t(v.number(base));
    slot.quakeCount[a] = int32_t(v.number(base + 1));
    slot.quakeEasing[a] = int32_t(v.number(base + 2));
    slot.quakeMode[a] = int32_t(v.number(base + 3));
    slot.quakeStart[a] = uint32_t(v.number(base + 4));  // elapsed until the times are restored
    slot.quakePeriod[a] = uint32_t(v.number(base + 5));
    slot.quakeOffset[a] = v.real(base + 6);
  }
  // A rectangle larger than a saved picture may be is left out, as such a picture is (a side of 0
  // or less is the whole side of the picture).
  const int32_t clipW = int32_t(v.number(kImageClipW)), clipH = int32_t(v.number(kImageClipH));
  if (clipW <= kMaxSavedSide && clipH <= kMaxSavedSide) {
    slot.clipX = int32_t(v.number(kImageClipX));
    slot.clipY = int32_t(v.number(kImageClipY));
    slot.clipW = clipW;
    slot.clipH = clipH;
  }
  slot.maskOffsetX = int32_t(v.number(kImageMaskOffsetX));
  slot.maskOffsetY = int32_t(v.number(kImageMaskOffsetY));
  fillEffects(slot, v);
}

int buildTextSprite(Sprite** front, SpriteSlot& slot) {
  if (!isSavedFontSize(slot.fontSize)) return 0;
  useSlotTextFont(slot);
  const int ok = slot.textKind == kTextSpriteLog
                     ? createLogTextSprite(front, slot.name, slot.textLines)
                     : createStringSprite(front, &slot, slot.name, int(std::strlen(slot.name)), slot.fontSize);
  if (ok) rememberSpriteText(&slot, slot.name);
  return ok;
}

int buildSwitchedImage(Sprite** front, SpriteSlot& slot, int w, int h, uint32_t attributes) {
  if (!sideInRange(w) || !sideInRange(h)) return 0;
  int width = w, height = h, kind = 1;
  Image* image = loadImage3(slot.name, pictureLoadSettings(slot), &width, &height, &kind);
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
  const SaveLine f(save, "ImageF" + std::to_string(n), kAnimLine);
  if (!f.exists()) return nullptr;
  const int64_t type = f.number(kAnimType);
  if (type < 0 || type >= 7) return nullptr;
  AnimStream* s = animStreamFor(n);
  s->reset();
  s->sprite = n;
  s->repeatCount = int32_t(f.number(kAnimRepeatCount));
  s->type = int(type);
  s->frameRate = int32_t(f.number(kAnimFrameRate));
  s->effects = pictureLoadSettings(slot);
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
  if (!loadSpriteImage(slot.name, front, pictureLoadSettings(slot), int(cellWord & 0xFF), int(attributes))) return 0;
  setSpriteCell(front, front, int(cellWord >> 8), 1);
  return 1;
}

// The page picture getImgLog made, drawn again from the restored backlog.
int buildLogPage(Sprite** front, SpriteSlot& slot, int64_t page) {
  if (page < 0 || page >= kBacklogPages) return 0;
  Image* picture = renderLogPageAt(int(page));
  if (!picture || !buildLogPicture(front, &picture)) return 0;
  slot.name[0] = '\0';
  slot.name[1] = char(page);
  return 1;
}

// The buffer's values into the built buffer and the slot.
void fillBuffer(Sprite* f, SpriteSlot& slot, const SaveLine& v) {
  f->attributes = uint32_t(v.number(kImageAttributes));
  f->alpha = int32_t(v.number(kImageAlpha));
  f->blendMode = int32_t(v.number(kImageBlendMode));
  f->colorMode = int32_t(v.number(kImageColorMode));
  f->color = uint32_t(v.number(kImageColor));
  f->x = v.real(kImageX);
  f->y = v.real(kImageY);
  f->scaleW = v.real(kImageScaleW);
  f->scaleH = v.real(kImageScaleH);
  f->percentW = v.percent(kImageScaleW);
  f->percentH = v.percent(kImageScaleH);
  f->rotX = v.real(kImageRotX);
  f->rotY = v.real(kImageRotY);
  f->rotZ = v.real(kImageRotZ);
  f->anchorX = int32_t(v.number(kImageAnchorX));
  f->anchorY = int32_t(v.number(kImageAnchorY));
  const int64_t group = v.number(kImageGroup);  // a sprite number; anything else draws to the screen
  f->group = group >= 0 && group < kSpriteCount ? int32_t(group) : 0;
  f->maskValue[0] = int32_t(v.number(kImageMaskValue0));
  f->maskValue[1] = int32_t(v.number(kImageMaskValue1));
  f->maskMode = int32_t(v.number(kImageMaskMode));
  slot.deleteAtEnd = int32_t(v.number(kImageDeleteAtEnd));
  f->dirty = 1;
}

// An S entry is made again from its name. A switch made at once names none (older saves), nor a
// delayed switch's stand-in: it switches to the picture the slot shows, which only a picture from
// a file can; otherwise it is left out, and the sprite keeps its picture.
std::string switchTarget(const std::string& saved, const SpriteSlot& slot) {
  if (!saved.empty()) return saved;
  return showsFilePicture(slot) ? std::string(slot.name) : std::string();
}

void readMotionLines(int n, const SaveText& save) {
  for (int type : kReadOrder) {
    const std::string prefix = std::string("Image") + kMotionLetters[type] + std::to_string(n) + "_";
    for (int k = 0; k < kMotionLinesMax; ++k) {
      const SaveLine v(save, prefix + std::to_string(k), motionLineFormat(type));
      if (!v.exists()) break;
      MotionEntry e{};
      e.startTime = uint32_t(v.number(kMotionElapsed));
      e.mode = int32_t(v.number(kMotionMode));
      e.repeat = int32_t(v.number(kMotionRepeat));
      e.startValue = int32_t(v.number(kMotionStartValue));
      e.endValue = int32_t(v.number(kMotionEndValue));
      e.duration = uint32_t(v.number(kMotionDuration));
      e.easing = int32_t(v.number(kMotionEasing));
      if (type == MOTION_M) e.secondValue = int32_t(v.number(kMotionExtra));
      if (type == MOTION_S) {
        // The image to switch to is the rest of the line, commas and all.
        const std::string name = switchTarget(v.text(kMotionExtra), g_aSpriteSlot[n]);
        if (name.empty() || !isSafeSavePath(name)) continue;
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
  const SaveLine v(save, "Image" + std::to_string(n), kImageLine);
  SpriteSlot& slot = g_aSpriteSlot[n];
  fillSlot(slot, v);
  const uint32_t attributes = uint32_t(v.number(kImageAttributes));
  const int w = int32_t(v.number(kImageWidth)), h = int32_t(v.number(kImageHeight));
  if (slot.quakeAmplitude[0] != 0 || slot.quakeAmplitude[1] != 0) g_setSpriteQuake.insert(n);
  slot.bufferIndex = 0;
  Sprite** front = spriteBuffer(n, 0);
  const bool text = isTextSprite(slot);
  const uint8_t kind = text ? kSourceLoaded : sourceKind(slot);
  // Text sprites hold their text in the name; every other kind but a group and a page picture
  // names a file.
  if (!text && !(kind & (kSourceGroup | kSourceLog)) && !isSafeSavePath(slot.name)) {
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
  else if (kind & kSourceLog)
    built = buildLogPage(front, slot, v.number(kImageLogPage));
  else
    built = buildImage(front, slot, uint32_t(v.number(kImageCellWord)), attributes);
  if (!built || !*front) {
    abandonSprite(n);
    return 0;
  }
  // A mask outside the game is dropped; the sprite itself stays.
  if (slot.maskName[0] != '\0' && !isSafeSavePath(slot.maskName)) slot.maskName[0] = '\0';
  if (slot.maskName[0] != '\0') loadTexture2(slot.maskName, front, slot.maskOffsetX, slot.maskOffsetY);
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
