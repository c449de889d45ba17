// The sprite block of the save-state text: each saved sprite's motion lines and its "Image" line,
// and one "ImageF" line per animation stream.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "display/screen_modes.h"
#include "savedata/save_line_layouts.h"
#include "savedata/save_state_lines.h"
#include "sprite/anim_stream.h"
#include "sprite/image_cache.h"
#include "sprite/image_loading.h"
#include "sprite/sprite_motion.h"
#include "sprite/sprite_slots.h"

namespace {

struct MotionKey {
  MotionType type;
  const char* letters;
};
// The order the lines are written in.
constexpr MotionKey kMotionKeys[kMotionTypeCount] = {
    {MOTION_A, "A"}, {MOTION_L, "L"}, {MOTION_C, "C"},   {MOTION_M, "M"},   {MOTION_S, "S"},   {MOTION_X, "X"},
    {MOTION_Y, "Y"}, {MOTION_W, "W"}, {MOTION_H, "H"}, {MOTION_RX, "RX"}, {MOTION_RY, "RY"}, {MOTION_RZ, "RZ"},
};

// The first entry of each running list: the values the restore gives the animated properties.
struct FirstEntries {
  const MotionEntry* entry[kMotionTypeCount] = {};
};

// Entries after the running one have not started: they are written with elapsed time 0, as the
// reader expects of them (their start time is only the moment they were queued).
uint32_t elapsedOf(const MotionEntry& entry, bool started, uint32_t now) {
  return started && entry.startTime != 0 ? now - entry.startTime : 0;
}

// A cross-fade under way whose old picture a file gives back: the "Image" line names that picture
// and the running switch the new one, so a load fades on from where it was. A picture loaded into
// the slot since (sp during the fade) is what the slot shows, and is saved as it is.
bool savesFadingPicture(const SpriteSlot& slot) {
  return slot.switchState != 0 && slot.fadingFrom.fromFile && (slot.motionMask & (1u << MOTION_S)) &&
         !isTextSprite(slot) && sourceKind(slot) == kSourceSwitched;
}

// The picture an S entry switches to: one made at once (sp_st without a delay) carries no name, and
// names the picture the slot shows now.
std::string switchTarget(const MotionEntry& e, bool running, const SpriteSlot& slot) {
  std::string name = saveFieldText(e.name, sizeof e.name);
  if (name.empty() && running && savesFadingPicture(slot)) name = saveFieldText(slot.name, sizeof slot.name);
  return name;
}

void appendMotionList(std::string& text, int n, const MotionKey& key, const MotionList& list,
                      const MotionEntry* running, const SpriteSlot& slot, uint32_t now) {
  bool started = true;
  int k = 0;
  for (const MotionEntry& e : list) {
    SaveLineWriter line(motionLineFormat(key.type));
    line.number(kMotionElapsed, elapsedOf(e, started, now))
        .number(kMotionMode, e.mode)
        .number(kMotionRepeat, e.repeat)
        .number(kMotionStartValue, e.startValue)
        .number(kMotionEndValue, e.endValue)
        .number(kMotionDuration, int32_t(e.duration))
        .number(kMotionEasing, e.easing);
    if (key.type == MOTION_M) line.number(kMotionExtra, e.secondValue);
    if (key.type == MOTION_S) line.text(kMotionExtra, switchTarget(e, &e == running, slot));
    line.appendTo(text, "Image" + std::string(key.letters) + std::to_string(n) + "_" + std::to_string(k));
    if (&e == running) started = false;
    ++k;
  }
}

// Writes the sprite's motion lines; a running type whose list is gone or empty is tidied away.
FirstEntries appendMotionLines(std::string& text, int n, SpriteSlot& slot, uint32_t now) {
  FirstEntries first;
  for (const MotionKey& key : kMotionKeys) {
    const uint32_t bit = 1u << key.type;
    if (!(slot.motionMask & bit)) continue;
    MotionMap& map = *g_apMotionMap[key.type];
    auto found = map.find(n);
    if (found == map.end() || found->second.empty()) {
      if (found != map.end()) map.erase(found);
      slot.motionMask &= ~bit;
      slot.motion[key.type] = nullptr;
      continue;
    }
    const MotionList& list = found->second;
    const bool runningListed =
        std::any_of(list.begin(), list.end(), [&](const MotionEntry& e) { return &e == slot.motion[key.type]; });
    appendMotionList(text, n, key, list, runningListed ? slot.motion[key.type] : nullptr, slot, now);
    first.entry[key.type] = &list.front();
  }
  return first;
}

float floatValue(const FirstEntries& first, int type, float current) {
  const MotionEntry* e = first.entry[type];
  if (!e) return current;
  return type == MOTION_W || type == MOTION_H ? float(e->startValue) / 100.0f : float(e->startValue);
}

// The saved size is in base-screen pixels whatever the resolution scale.
void savedSize(const Sprite& s, int* width, int* height) {
  if (!(g_fResolutionScale > 1.0f)) {
    *width = s.width, *height = s.height;
  } else if (s.scaleMode == 2) {
    *width = int(std::trunc(float(s.width) / g_fHighResScale + 0.5f));
    *height = int(std::trunc(float(s.height) / g_fHighResScale + 0.5f));
  } else {
    *width = s.imageWidth, *height = s.imageHeight;
  }
}

void setQuakeValues(SaveLineWriter& line, size_t first, const SpriteSlot& slot, int axis, uint32_t now) {
  const uint32_t start = slot.quakeStart[axis];
  line.number(first, slot.quakeAmplitude[axis])
      .number(first + 1, slot.quakeCount[axis])
      .number(first + 2, slot.quakeEasing[axis])
      .number(first + 3, slot.quakeMode[axis])
      .number(first + 4, start != 0 ? now - start : 0)
      .number(first + 5, slot.quakePeriod[axis])
      .real(first + 6, double(slot.quakeOffset[axis]));
}

// The effects the shown picture was loaded with, then those the number keeps for its next picture
// where they differ.
void setEffectLineValues(SaveLineWriter& line, const ImageLoadSettings& shown, const ImageLoadSettings& next) {
  int32_t picture[kSavedEffectCount], coming[kSavedEffectCount];
  effectValues(shown, picture);
  effectValues(next, coming);
  for (size_t i = 0; i < kSavedEffectCount; ++i) line.number(kImageEffects + i, picture[i]);
  if (std::equal(std::begin(picture), std::end(picture), std::begin(coming))) return;
  line.number(kImageNextEffectsSet, 1);
  for (size_t i = 0; i < kSavedEffectCount; ++i) line.number(kImageNextEffects + i, coming[i]);
}

// The picture the line names: the shown one, or the one a cross-fade under way fades from.
void setPictureValues(SaveLineWriter& line, const SpriteSlot& slot) {
  if (savesFadingPicture(slot)) {
    const FadedPicture& from = slot.fadingFrom;
    const char face[2] = {char(from.kind), '\0'};
    line.text(kImageName, saveFieldText(from.name, sizeof from.name)).text(kImageFace, face);
    setEffectLineValues(line, from.load, slotLoadSettings(slot));
    return;
  }
  line.text(kImageName, saveFieldText(slot.name, sizeof slot.name))
      .text(kImageFace, saveFieldText(slot.fontFace, sizeof slot.fontFace));
  setEffectLineValues(line, pictureLoadSettings(slot), slotLoadSettings(slot));
}

// What the slot holds beyond a picture's file: a text sprite's font, style, colours and kind.
void setSlotValues(SaveLineWriter& line, const SpriteSlot& slot, uint32_t now) {
  setPictureValues(line, slot);
  line.text(kImageMaskName, saveFieldText(slot.maskName, sizeof slot.maskName))
      .number(kImageFontSize, slot.fontSize)
      .number(kImageFontStyle, slot.fontStyle)
      .number(kImageDrawOrder, slot.drawOrder)
      .number(kImageDeleteAtEnd, slot.deleteAtEnd)
      .number(kImageClipX, slot.clipX)
      .number(kImageClipY, slot.clipY)
      .number(kImageClipW, slot.clipW)
      .number(kImageClipH, slot.clipH)
      .number(kImageMaskOffsetX, slot.maskOffsetX)
      .number(kImageMaskOffsetY, slot.maskOffsetY)
      .number(kImageTextKind, slot.textKind)
      .number(kImageTextLines, slot.textLines);
  for (size_t i = 0; i < 3; ++i) line.number(kImageTextColor + i, slot.textColor[i]);
  setQuakeValues(line, kImageQuakeX, slot, 0, now);
  setQuakeValues(line, kImageQuakeY, slot, 1, now);
  // A page picture names no file: the page it shows is what a load draws again.
  if (!isTextSprite(slot) && sourceKind(slot) == kSourceLog)
    line.number(kImageLogPage, uint8_t(slot.name[1]));
}

void appendImageLine(std::string& text, int n, const SpriteSlot& slot, const Sprite& s, const FirstEntries& first,
                     uint32_t now) {
  SaveLineWriter line(kImageLine);
  setSlotValues(line, slot, now);
  const MotionEntry* alpha = first.entry[MOTION_A];
  const MotionEntry* colour = first.entry[MOTION_C];
  const MotionEntry* mask = first.entry[MOTION_M];
  int width = 0, height = 0;
  savedSize(s, &width, &height);
  line.number(kImageAttributes, int32_t(s.attributes))
      .number(kImageAlpha, alpha ? alpha->startValue : s.alpha)
      .number(kImageBlendMode, s.blendMode)
      .number(kImageColorMode, s.colorMode)
      .number(kImageColor, colour ? uint32_t(colour->startValue) : s.color)
      .number(kImageWidth, width)
      .number(kImageHeight, height)
      .real(kImageX, double(floatValue(first, MOTION_X, s.x)))
      .real(kImageY, double(floatValue(first, MOTION_Y, s.y)))
      .real(kImageScaleW, double(floatValue(first, MOTION_W, s.scaleW)))
      .real(kImageScaleH, double(floatValue(first, MOTION_H, s.scaleH)))
      .real(kImageRotX, double(floatValue(first, MOTION_RX, s.rotX)))
      .real(kImageRotY, double(floatValue(first, MOTION_RY, s.rotY)))
      .real(kImageRotZ, double(floatValue(first, MOTION_RZ, s.rotZ)))
      .number(kImageAnchorX, s.anchorX)
      .number(kImageAnchorY, s.anchorY)
      .number(kImageCellWord, (s.cellIndex << 8) | s.cellCode)
      .number(kImageGroup, s.group)
      .number(kImageMaskValue0, mask ? mask->secondValue : s.maskValue[0])
      .number(kImageMaskValue1, mask ? mask->startValue : s.maskValue[1])
      .number(kImageMaskMode, s.maskMode);
  line.appendTo(text, "Image" + std::to_string(n));
}

// Every sprite a group holds, in number order (the reader finds the lines by key).
std::vector<int> groupMembers() {
  std::vector<int> members;
  for (const auto& group : g_mapSpriteChild)
    for (const auto& member : group.second)
      if (member.first >= 0 && member.first < kSpriteCount) members.push_back(member.first);
  std::sort(members.begin(), members.end());
  members.erase(std::unique(members.begin(), members.end()), members.end());
  return members;
}

}  // namespace

void appendSpriteLines(std::string& text, uint32_t now) {
  for (int n : groupMembers()) {
    const Sprite* buffer0 = *spriteBuffer(n, 0);
    const Sprite* front = *frontSprite(n);
    if (!buffer0 || (buffer0->attributes & kSpriteNotSaved) || !front) continue;
    SpriteSlot& slot = g_aSpriteSlot[n];
    const FirstEntries first = appendMotionLines(text, n, slot, now);
    appendImageLine(text, n, slot, *front, first, now);
  }
}

void appendAnimLines(std::string& text) {
  for (const auto& [n, stream] : g_mapAnimStream) {
    if (!stream) continue;
    SaveLineWriter(kAnimLine)
        .number(kAnimRepeatCount, stream->repeatCount.load())
        .number(kAnimType, stream->type)
        .number(kAnimFrameCount, stream->frameCount)
        .number(kAnimDuration, stream->durationMs)
        .number(kAnimSoundLength, uint32_t(stream->soundLength))
        .number(kAnimFrameRate, stream->frameRate)
        .appendTo(text, "ImageF" + std::to_string(n));
  }
}
