// The sprite block of the save-state text: each saved sprite's motion lines and its "Image" line,
// and one "ImageF" line per animation stream.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "display/screen_modes.h"
#include "savedata/save_state_lines.h"
#include "sprite/anim_stream.h"
#include "sprite/image_cache.h"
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

void appendMotionList(std::string& text, int n, const MotionKey& key, const MotionList& list,
                      const MotionEntry* running, uint32_t now) {
  bool started = true;
  int k = 0;
  for (const MotionEntry& e : list) {
    appendSaveFormat(text, "Image%s%d_%d=%lu,%d,%d, %d,%d,%d,%d", key.letters, n, k, (unsigned long)elapsedOf(e, started, now),
                 e.mode, e.repeat, e.startValue, e.endValue, (int)e.duration, e.easing);
    if (key.type == MOTION_M) appendSaveFormat(text, ",%d", e.secondValue);
    if (key.type == MOTION_S) {
      text += ',';
      text += saveFieldText(e.name, sizeof e.name);
    }
    text += '\n';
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
    appendMotionList(text, n, key, list, runningListed ? slot.motion[key.type] : nullptr, now);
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

void appendQuakeValues(std::string& text, const SpriteSlot& slot, int axis, uint32_t now) {
  const uint32_t start = slot.quakeStart[axis];
  appendSaveFormat(text, "%d,%d,%d,%d,%lu,%lu,%g", slot.quakeAmplitude[axis], slot.quakeCount[axis],
               slot.quakeEasing[axis], slot.quakeMode[axis], (unsigned long)(start != 0 ? now - start : 0),
               (unsigned long)slot.quakePeriod[axis], double(slot.quakeOffset[axis]));
}

void appendImageLine(std::string& text, int n, const SpriteSlot& slot, const Sprite& s, const FirstEntries& first,
                     uint32_t now) {
  appendSaveFormat(text, "Image%d=", n);
  text += saveFieldText(slot.name, sizeof slot.name) + "," + saveFieldText(slot.maskName, sizeof slot.maskName) + "," +
          saveFieldText(slot.fontFace, sizeof slot.fontFace);
  appendSaveFormat(text, ",%d,%d,%X,%X,%X,%d, ", slot.fontSize, slot.fontStyle, slot.textColor[0], slot.textColor[1],
               slot.textColor[2], slot.drawOrder);
  appendQuakeValues(text, slot, 0, now);
  text += ", ";
  appendQuakeValues(text, slot, 1, now);
  appendSaveFormat(text, ", %d,%d,%d,%d,%d,%d,%d,%d, ", slot.negative, slot.grayscale, slot.flip, slot.brightContrast,
               slot.colorShift, slot.hsl, (int)slot.blur, (int)slot.mosaic);

  const MotionEntry* alpha = first.entry[MOTION_A];
  const MotionEntry* colour = first.entry[MOTION_C];
  const MotionEntry* mask = first.entry[MOTION_M];
  int width = 0, height = 0;
  savedSize(s, &width, &height);
  appendSaveFormat(text, "%d,%lu,%d,%d,%X,%d,%d,", (int)s.attributes,
               (unsigned long)(uint32_t)(alpha ? alpha->startValue : s.alpha), s.blendMode, s.colorMode,
               colour ? (uint32_t)colour->startValue : s.color, width, height);
  appendSaveFormat(text, "%g,%g,%g,%g,%g,%g,%g,", double(floatValue(first, MOTION_X, s.x)),
               double(floatValue(first, MOTION_Y, s.y)), double(floatValue(first, MOTION_W, s.scaleW)),
               double(floatValue(first, MOTION_H, s.scaleH)), double(floatValue(first, MOTION_RX, s.rotX)),
               double(floatValue(first, MOTION_RY, s.rotY)), double(floatValue(first, MOTION_RZ, s.rotZ)));
  appendSaveFormat(text, "%d,%d,%d,%d,%d,%d,%d, %d\n", s.anchorX, s.anchorY, (s.cellIndex << 8) | s.cellCode, s.group,
               mask ? mask->secondValue : s.maskValue[0], mask ? mask->startValue : s.maskValue[1], s.maskMode,
               slot.deleteAtEnd);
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
    appendSaveFormat(text, "ImageF%d=%d,%d,%lu,%lu,%lu,%d\n", n, stream->repeatCount.load(), stream->type,
                 (unsigned long)stream->frameCount, (unsigned long)stream->durationMs,
                 (unsigned long)(uint32_t)stream->soundLength, stream->frameRate);
  }
}
