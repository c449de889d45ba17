// Loading images into sprite slots: the back buffer, the change flags that schedule the commit,
// the properties the two buffers share, the group entry of a new sprite, and the image switch.
#include "sprite/sprite_slots.h"

#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "core/file_access.h"
#include "core/paths.h"
#include "core/sjis.h"
#include "display/engine_hooks.h"
#include "display/screen_modes.h"
#include "image/image.h"
#include "image/resize.h"
#include "savedata/save_state.h"
#include "sprite/image_cache.h"
#include "sprite/image_loading.h"
#include "sprite/text_sprite.h"

// Puts a new picture into the back buffer of a sprite slot and sets the changeFlags that a later
// commit acts on. loadSprite replaces a picture outright, while switchSpriteImage can delay the
// change or cross-fade to it. Both record the new name, source kind and load settings only once
// the image or its replay placeholder is in place. The pending flags decide whether the new back
// buffer keeps its own properties, copies the front's or starts from defaults. The function
// pointers here start null and are tested before each call in this code.
void (*g_pfnUpdateMotionType)(int type, uint32_t now) = nullptr;
void (*g_pfnUpdateAnimStreams)(uint32_t now) = nullptr;
void (*g_pfnRunPendingSounds)(uint32_t now) = nullptr;
void (*g_pfnForgetSpriteMotions)(int spriteNumber) = nullptr;
void (*g_pfnForgetSpriteButtons)(int spriteNumber) = nullptr;
void (*g_pfnUpdateBtnRect)(int spriteNumber) = nullptr;
bool (*g_pfnSpriteHasAnimStream)(int spriteNumber, int* state) = nullptr;
void (*g_pfnStopAnimStream)(int spriteNumber) = nullptr;
void (*g_pfnClearAnimStreams)() = nullptr;
void (*g_pfnClearSpriteMotions)() = nullptr;
void (*g_pfnClearPendingSounds)() = nullptr;
void (*g_pfnAddSpriteMotion)(int type, int spriteNumber, int endValue, int secondValue, uint32_t duration,
                             int easing, uint32_t flags) = nullptr;
void (*g_pfnQueueSpriteSwitch)(int spriteNumber, uint32_t startTime, uint32_t duration,
                               const char* path) = nullptr;
void (*g_pfnFinishSwitchMotion)(int spriteNumber) = nullptr;

TextSpriteStyle g_textSpriteStyle = {"ＭＳ ゴシック", 26, 14, {0xFFFFFFu, 0xFFFFFFu, 0u}};

void reportSprite(int n, const char* text) { reportError(std::to_string(n) + text, 1); }

void reportSpriteNotLoaded(int n) {
  // The range test guards the table index, so an out-of-range number goes to reportError.
  const std::string text = std::to_string(n) + " 画像が読み込まれていません";
  if (n >= 0 && n < kSpriteCount && g_aSpriteSlot[n].lostToDamage) logError(text);
  else reportError(text, 1);
}

namespace {

bool isSpriteNumber(const int* n) { return n && *n >= 0 && *n < kSpriteCount; }

void reportBadNumber(const int* n) {
  if (n) reportSprite(*n, " スプライト番号が不正です");
}

// Add 0.5 and truncate, held inside int.
int roundToInt(double v) {
  double r = std::trunc(v + 0.5);
  // Written as a negated comparison so that NaN is caught too and becomes INT32_MIN; casting NaN
  // or an out-of-range double to int is undefined.
  if (!(r >= -2147483648.0)) return INT32_MIN;
  if (r > 2147483647.0) return INT32_MAX;
  return static_cast<int>(r);
}

void setVertexColours(Sprite* s, uint32_t colour) {
  for (auto& tile : s->vertex)
    for (SpriteVertex& v : tile) v.color = colour;
}

// The image switch's size rule: a new image must have the displayed size of the image it replaces,
// unless that one is about to go (delete pending) or there is none.
bool fitsDisplayed(const SpriteSlot* slot, const Sprite* front, const Image* image) {
  if (slot->changeFlags & kChangeDelete) return true;
  if (!front) return true;
  return image->width == front->width && image->height == front->height;
}

// A back buffer that was just given an image takes the pending property change with it, or else
// the properties of the front.
void scheduleSwitched(Sprite** back, Sprite** front, SpriteSlot* slot, int n, int kind) {
  if (slot->changeFlags & kChangeProperty) {
    (*back)->attributes = static_cast<uint32_t>(kind);
    // The back buffer already holds the newer properties, and copying the front's would undo them.
    // Plain assignment drops the property bit: 0x1 becomes 0x30.
    slot->changeFlags = kChangeImage | kChangeReplace;
  } else {
    switchSpriteBuffer(back, front, &n, kind);
  }
}

}  // namespace

void retireSprite(int n, SpriteSlot* slot) {
  if (slot->deleteAtEnd) {
    // The delete flag replaces whatever was pending, so the immediate apply sees a delete and
    // nothing else.
    slot->changeFlags = kChangeDelete;
    applySpriteChangeNow(&n, slot);
  } else if (g_pfnStopAnimStream) {
    g_pfnStopAnimStream(n);
  }
}

void copySlotText(char* field, size_t capacity, const std::string& text) { copyWholeChars(field, capacity, text); }

void keepPictureLoad(SpriteSlot& slot) { slot.pictureLoad = slotLoadSettings(slot); }

void rememberFadingPicture(SpriteSlot& slot) {
  FadedPicture& from = slot.fadingFrom;
  copySlotText(from.name, sizeof from.name, slot.name);
  from.kind = sourceKind(slot);
  // An empty name counts as no file, even when the source kind says the picture was loaded.
  from.fromFile = showsFilePicture(slot) && from.name[0] != '\0';
  from.load = slot.pictureLoad;
}

void setSourceKind(SpriteSlot& slot, uint8_t kind) {
  keepPictureLoad(slot);
  // The source kind lives in fontFace[0], so the field must be cleared before the kind is stored;
  // the other order would wipe it.
  std::memset(slot.fontFace, 0, sizeof slot.fontFace);
  sourceKind(slot) = kind;
  slot.fontSize = 0;
  slot.fontStyle = 0;
  for (uint32_t& c : slot.textColor) c = 0;
  slot.textKind = 0;
  slot.textLines = 0;
}

// Returns 1 once the image is scheduled and 0 for a bad number, a failed allocation or a failed
// load. A failed load leaves name and source kind as they were, but retireSprite has already run
// by then. A null slot means the table entry of the sprite number.
int loadSprite(const int* spriteNumber, SpriteSlot* slot, const char* path, int kind, int cellCode) {
  if (!isSpriteNumber(spriteNumber)) {
    reportBadNumber(spriteNumber);
    return 0;
  }
  const int n = *spriteNumber;
  if (!slot) slot = &g_aSpriteSlot[n];
  retireSprite(n, slot);
  std::string p = path ? path : "";
  toSlashPath(p);
  // Picked after retireSprite, so the choice follows the slot as that call left it. With
  // bufferIndex 1, buffer 0 is the back.
  Sprite** back = spriteBuffer(n, (slot->bufferIndex & 1) ^ 1);
  Sprite** front = spriteBuffer(n, slot->bufferIndex & 1);
  if (g_nRestoreMode != 0) {
    // Replaying to a jump target: nothing is shown, so no image is decoded.
    if (!*back && !allocSprite(back, 1, 1, cellCode)) return 0;
  } else if (!loadSpriteImage(p.c_str(), back, slotLoadSettings(*slot), cellCode, kind)) {
    // Only the part before '?' is looked up as a file. Without a '?', find gives npos and substr
    // keeps the whole path. The result later decides in reportSpriteNotLoaded between the log and
    // the error report.
    slot->lostToDamage = gameFileLost(p.substr(0, p.find('?')).c_str());
    return 0;
  }
  slot->lostToDamage = 0;
  setSpriteImage(back, front, slot, &n, kind);
  copySlotText(slot->name, sizeof slot->name, p);
  setSourceKind(*slot, kSourceLoaded);
  return 1;
}

// Decides what happens to the properties of a freshly built back buffer. The tests run in order of
// precedence: a pending delete starts from defaults, a pending image or property change keeps what
// the back holds, and otherwise the front's properties are copied. Flags of 0x11 therefore take
// the image branch and stay unchanged, while kChangeSwitch alone falls through to the copy.
void setSpriteImage(Sprite** back, Sprite** front, SpriteSlot* slot, const int* spriteNumber, int kind) {
  if (!isSpriteNumber(spriteNumber) || !slot || !back || !*back) return;
  if (slot->changeFlags & kChangeDelete) {
    replaceSpriteImage(back, spriteNumber, kind);
  } else if (slot->changeFlags & kChangeImage) {
    (*back)->attributes = static_cast<uint32_t>(kind);
  } else if (slot->changeFlags & kChangeProperty) {
    (*back)->attributes = static_cast<uint32_t>(kind);
    slot->changeFlags = kChangeImage | kChangeReplace;
  } else {
    switchSpriteBuffer(back, front, spriteNumber, kind);
  }
}

void setTextSpriteSlot(SpriteSlot* slot, const char* text, int32_t textKind, int32_t lines) {
  if (!slot) return;
  slot->textKind = textKind;
  slot->textLines = lines;
  // The name holds what fits of the text; the whole text is kept beside the slot for redraws.
  copySlotText(slot->name, sizeof slot->name, text ? text : "");
  rememberSpriteText(slot, text);
  // A text sprite's face overwrites the byte that holds the source kind, so textKind must be
  // nonzero for isTextSprite to tell the two apart. The last byte is then forced to zero because
  // memcpy copies a full field with or without a terminator.
  std::memcpy(slot->fontFace, g_textSpriteStyle.face, sizeof slot->fontFace);
  slot->fontFace[sizeof slot->fontFace - 1] = '\0';
  slot->fontStyle = g_textSpriteStyle.style;
  for (int i = 0; i < 3; ++i) slot->textColor[i] = g_textSpriteStyle.color[i];
  // The stored size is in scaled pixels: 26 at a resolution scale of 1.5 gives 39.
  slot->fontSize = roundToInt(static_cast<double>(g_textSpriteStyle.size) * g_fResolutionScale);
  keepPictureLoad(*slot);
}

// With a sprite in the other buffer, the new image takes over its placement and look; otherwise it
// is the slot's first image, and the missing buffer is allocated to match. Works on the slot in
// g_aSpriteSlot, not on one passed in.
void switchSpriteBuffer(Sprite** buffer, Sprite** other, const int* spriteNumber, int kind) {
  if (!isSpriteNumber(spriteNumber) || !buffer || !*buffer || !other) return;
  const int n = *spriteNumber;
  SpriteSlot& slot = g_aSpriteSlot[n];
  Sprite* b = *buffer;
  if (*other) {
    const Sprite* o = *other;
    // Fields are copied one by one so that the new image keeps its own width, height and cell
    // code.
    b->attributes = static_cast<uint32_t>(kind);
    b->group = o->group;
    b->alpha = o->alpha;
    b->blendMode = o->blendMode;
    b->cellIndex = o->cellIndex;
    b->colorMode = o->colorMode;
    b->color = o->color;
    b->anchorX = o->anchorX;
    b->anchorY = o->anchorY;
    b->x = o->x;
    b->y = o->y;
    b->scaleW = o->scaleW;
    b->scaleH = o->scaleH;
    b->percentW = o->percentW;
    b->percentH = o->percentH;
    b->rotX = o->rotX;
    b->rotY = o->rotY;
    b->rotZ = o->rotZ;
    b->maskValue[0] = o->maskValue[0];
    b->maskValue[1] = o->maskValue[1];
    b->maskMode = o->maskMode;
    // The first vertex's colour stands for the whole sprite, so the two buffers need not have the
    // same number of tiles.
    setVertexColours(b, o->vertex[0][0].color);
    slot.changeFlags = kChangeImage | kChangeReplace;
  } else {
    if (!allocSprite(other, b->width, b->height, b->cellCode)) {
      reportSprite(n, " spSetting\nメモリを確保出来ませんでした");
      slot.deleteAtEnd = 0;
      return;
    }
    // Defaults go into the new image first and are then copied across, so both buffers start equal
    // before the sprite enters group 0.
    resetSpriteProperty(buffer, static_cast<uint32_t>(kind));
    copySpriteProperty(other, buffer);
    linkSpriteLayer(n, 0, 0);
    slot.changeFlags = kChangeImage;
  }
  // Left set, this mark would make the next retireSprite delete the new picture.
  slot.deleteAtEnd = 0;
}

void replaceSpriteImage(Sprite** buffer, const int* spriteNumber, int kind) {
  if (!isSpriteNumber(spriteNumber) || !buffer || !*buffer) return;
  const int n = *spriteNumber;
  SpriteSlot& slot = g_aSpriteSlot[n];
  Sprite* b = *buffer;
  // The sprite leaves the group it was drawn into: the reset below puts it onto the screen, and a
  // stale membership would draw it into that group as well.
  for (int i = 0; i < 2; ++i) {
    Sprite* s = *spriteBuffer(n, i);
    if (s && s->group != 0) unlinkSpriteLayer(n, s->group);
  }
  if (b->anchorX != 1 || b->anchorY != 1) setSpritePosition(buffer, 1, 1);
  resetSpriteProperty(buffer, static_cast<uint32_t>(kind));
  setVertexColours(b, 0xFFFFFFFFu);
  // The loop above handled the nonzero groups; this takes the sprite out of group 0 before it is
  // linked again at order 0, which drawOrder then records.
  unlinkSpriteLayer(n, 0);
  linkSpriteLayer(n, 0, 0);
  slot.drawOrder = 0;
  slot.changeFlags = kChangeImage | kChangeReplace;
}

// Completes the pair for a buffer that is already built, and links the sprite into the given group
// at the slot's drawOrder. If the second buffer can't be allocated, the first is destroyed too, so
// the slot isn't left with half a pair.
int allocSpriteBuffer(Sprite** buffer, Sprite** other, SpriteSlot* slot, const int* spriteNumber, int group) {
  if (!isSpriteNumber(spriteNumber) || !slot || !buffer || !*buffer || !other) return 0;
  const int n = *spriteNumber;
  Sprite* b = *buffer;
  if (!*other && !allocSprite(other, b->width, b->height, b->cellCode)) {
    reportSprite(n, "spSetting2\nメモリを確保出来ませんでした");
    destroySprite(buffer);
    return 0;
  }
  // The alpha goes into the top byte over white: 128 gives 0x80FFFFFF.
  if (b->alpha != 255) setVertexColours(b, (static_cast<uint32_t>(b->alpha) << 24) | 0x00FFFFFFu);
  if (b->anchorX != 1 || b->anchorY != 1) setSpritePosition(buffer, b->anchorX, b->anchorY);
  copySpriteProperty(other, buffer);
  linkSpriteLayer(n, group, slot->drawOrder);
  // Without a render texture, front and back trade roles and an image change is scheduled. With
  // one, bufferIndex and changeFlags stay as they are.
  if (!b->renderTexture) {
    slot->bufferIndex ^= 1;
    slot->changeFlags = kChangeImage;
  }
  return 1;
}

int setSpriteImageSwitch(const char* path, Sprite** back, Sprite** front, SpriteSlot* slot,
                         const int* spriteNumber, int kind, int* width, int* height) {
  if (!isSpriteNumber(spriteNumber) || !slot || !back || !front) return 0;
  const int n = *spriteNumber;
  int taken = 1;
  Image* image = loadImage3(path, slotLoadSettings(*slot), width, height, &taken);
  if (!image) return 0;
  if (g_fResolutionScale > 1.0f && taken != 2 && *back && (*back)->scaleMode == 2) {
    // A plain image joining a high-resolution one is enlarged to its pixels.
    const int left = image->left, top = image->top;
    const int w = roundToInt(static_cast<double>(image->width) * g_fHighResScale);
    const int h = roundToInt(static_cast<double>(image->height) * g_fHighResScale);
    if (resizeImage2(&image, w, h, 1, 2, 1)) {
      // The offsets were read before the resize and are scaled only if it succeeded, so they match
      // the pixels the image really has: at 1.5, a left of 10 becomes 15.
      image->left = roundToInt(static_cast<double>(left) * g_fHighResScale);
      image->top = roundToInt(static_cast<double>(top) * g_fHighResScale);
    }
    taken = 2;
  }
  int ok = 0;
  if (slot->switchState != 0) {
    // The earlier cross-fade ends here: its new image becomes the front.
    slot->bufferIndex ^= 1;
    slot->switchState = 0;
    // The local pointers must follow the flipped bufferIndex. The size check then compares with
    // the picture that was fading in, and the new image goes into the buffer that was fading out.
    std::swap(back, front);
    if (!fitsDisplayed(slot, *front, image)) {
      reportSprite(n, " 切り替え前の画像サイズと違います１");
    } else if (buildSpriteFromImage(back, &image, 0, taken, kind)) {
      // setSpriteImage would write only the kind if kChangeImage were set, leaving the reused
      // buffer without the properties of the new front.
      scheduleSwitched(back, front, slot, n, kind);
      ok = 1;
    }
  } else if (!fitsDisplayed(slot, *front, image)) {
    reportSprite(n, " 切り替え前の画像サイズと違います２");
  } else if (buildSpriteFromImage(back, &image, 0, taken, kind)) {
    setSpriteImage(back, front, slot, &n, kind);
    ok = 1;
  }
  // Reached after a size mismatch or a failed build as well, so the loaded image is released on
  // those paths too.
  freeImage(&image);
  return ok;
}

int switchSpriteImage(const int* spriteNumber, const char* path, int kind, int width, int height,
                      int crossfadeMs, int delayMs) {
  if (!isSpriteNumber(spriteNumber)) {
    reportBadNumber(spriteNumber);
    return 0;
  }
  const int n = *spriteNumber;
  SpriteSlot* slot = &g_aSpriteSlot[n];
  // Read before the delete below, so the choice of flag at the end depends on what the slot showed
  // when the call began.
  const bool hadFront = *frontSprite(n) != nullptr;
  if (slot->deleteAtEnd) {
    slot->changeFlags = kChangeDelete;
    applySpriteChangeNow(&n, slot);
  }
  std::string p = path ? path : "";
  toSlashPath(p);
  const bool jump = g_nRestoreMode != 0;
  if (jump) {
    if (slot->switchState != 0) {
      // The replay also ends a running cross-fade by making its new image the front. backSprite
      // and frontSprite are evaluated after the flip and so already see the new roles.
      slot->bufferIndex ^= 1;
      slot->switchState = 0;
      if (!allocSprite(backSprite(n), width, height, 0)) return 0;
      scheduleSwitched(backSprite(n), frontSprite(n), slot, n, kind);
    } else {
      if (!allocSprite(backSprite(n), width, height, 0)) return 0;
      setSpriteImage(backSprite(n), frontSprite(n), slot, &n, kind);
    }
  } else if (delayMs != 0 && g_pfnQueueSpriteSwitch) {
    // Motion S makes the switch when the queued entry comes due; a placeholder entry keeps the
    // list running until then. A missing name is told now, at the script's line.
    if (!pictureNamed(p.c_str())) return 0;
    if (!(slot->motionMask & (1u << kMotionS)) && g_pfnAddSpriteMotion)
      g_pfnAddSpriteMotion(kMotionS, n, 256, 1, 1, 0, 0x110);
    // Returns before the slot's name or kind changes; they keep describing the present picture
    // while the switch waits. The | 2 keeps the duration nonzero: 0 becomes 2 and 500 becomes 502.
    g_pfnQueueSpriteSwitch(n, getTime() + static_cast<uint32_t>(delayMs),
                           static_cast<uint32_t>(crossfadeMs) | 2u, p.c_str());
    return 1;
  } else {
    // Copies are passed because the callee takes them by pointer; the caller's own width and
    // height are stored in both buffers below.
    int w = width, h = height;
    if (!setSpriteImageSwitch(p.c_str(), backSprite(n), frontSprite(n), slot, &n, kind, &w, &h)) return 0;
  }
  // Must come before the next two calls: they overwrite the name, the source kind and pictureLoad,
  // which are what is remembered here.
  rememberFadingPicture(*slot);
  copySlotText(slot->name, sizeof slot->name, p);
  setSourceKind(*slot, kSourceSwitched);
  for (int b = 0; b < 2; ++b) {
    if (Sprite* s = *spriteBuffer(n, b)) {
      s->imageWidth = width;
      s->imageHeight = height;
    }
  }
  // No cross-fade while replaying to a jump target: no motion would ever end it there, and the
  // slot would keep its old image.
  if (crossfadeMs != 0 && !jump && g_pfnAddSpriteMotion) {
    g_pfnAddSpriteMotion(kMotionS, n, 256, 1, static_cast<uint32_t>(crossfadeMs) | 2u, 0, 0x110);
    // Replaces the flags the image step set, for example 0x30, so the commit sees a switch and not
    // a plain image change.
    slot->changeFlags = kChangeSwitch;
    slot->switchState = 1;
  } else {
    if (g_pfnFinishSwitchMotion) g_pfnFinishSwitchMotion(n);
    // A plain switch over an existing front is an ordinary image change; a first picture, or one
    // placed during replay, is flagged as a switch.
    slot->changeFlags = hadFront && !jump ? kChangeImage : kChangeSwitch;
  }
  return 1;
}
