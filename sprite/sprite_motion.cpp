// Sprite motions: adding entries by add mode, the frame step of every type, the end of an entry
// and of a list, finishing at once, the setters, and the image switch with cross-fade (motion S).
#include "sprite/sprite_motion.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/convert.h"
#include "display/engine_hooks.h"
#include "display/renderer_device.h"
#include "image/blend.h"
#include "image/image.h"
#include "savedata/save_state.h"
#include "sprite/easing.h"
#include "sprite/sprite_slots.h"

// Runs timed property changes on sprites, as one map per motion type from sprite number to a list
// of entries. addMotion queues an entry, updateMotionType steps the running entry of each list,
// and the step writes the eased value to both buffers and calls endMotionEntry when the time is
// up, which advances, repeats or clears the list. The finish functions jump to the last end value
// instead. slot.motion points straight into these lists and slot.motionMask marks the types in
// use, so code that removes entries must keep both in step.
MotionMap g_mapMotionX, g_mapMotionY, g_mapMotionW, g_mapMotionH, g_mapMotionRX, g_mapMotionRY, g_mapMotionRZ,
    g_mapMotionA, g_mapMotionL, g_mapMotionC, g_mapMotionM, g_mapMotionS;
// Indexed by motion type, in the same order as kSetters and kSteps. typeOfMap searches it to turn
// a map back into its type, so the three tables must be changed together.
MotionMap* const g_apMotionMap[12] = {&g_mapMotionX,  &g_mapMotionY,  &g_mapMotionW, &g_mapMotionH,
                                      &g_mapMotionRX, &g_mapMotionRY, &g_mapMotionRZ, &g_mapMotionA,
                                      &g_mapMotionL,  &g_mapMotionC,  &g_mapMotionM,  &g_mapMotionS};
// The setters for the types from MOTION_A on, in the order of addSpriteMotion's index. The image
// switch has no value to set, hence the null.
const MotionSetter g_apfnMotionSetter[5] = {setSpriteAlpha, setSpriteCellIndex, setSpriteColor, setSpriteMask,
                                            nullptr};

namespace {

// The index 0 to 4 given to addSpriteMotion counts from this type.
constexpr int kFirstIntegerMotion = MOTION_A;

// The last entry is null for the image switch; applySetter and finishMotionList test for that
// before calling.
const MotionSetter kSetters[12] = {setSpriteX,    setSpriteY,         setSpriteScaleW, setSpriteScaleH,
                                   setSpriteRotX, setSpriteRotY,      setSpriteRotZ,   setSpriteAlpha,
                                   setSpriteCellIndex, setSpriteColor, setSpriteMask,   nullptr};
const MotionStep kSteps[12] = {stepMotionX,  stepMotionY,  stepMotionW, stepMotionH, stepMotionRX, stepMotionRY,
                               stepMotionRZ, stepMotionA,  stepMotionL, stepMotionC, stepMotionM,  stepMotionS};

uint32_t bitOf(int type) { return 1u << type; }
bool isSpriteNumber(int n) { return n >= 0 && n < kSpriteCount; }
bool isScaleType(int type) { return type == MOTION_W || type == MOTION_H; }

int typeOfMap(const MotionMap* map) {
  for (int t = 0; t < kMotionTypeCount; ++t)
    if (g_apMotionMap[t] == map) return t;
  // finishMotionList takes -1 as a map without a slot pointer to clear.
  return -1;
}

float* floatProperty(Sprite* s, int type) {
  switch (type) {
    case MOTION_X: return &s->x;
    case MOTION_Y: return &s->y;
    case MOTION_W: return &s->scaleW;
    case MOTION_H: return &s->scaleH;
    case MOTION_RX: return &s->rotX;
    case MOTION_RY: return &s->rotY;
    default: return &s->rotZ;
  }
}

// The value a new entry starts from when its list is empty: the property in the script's units.
int32_t addProperty(Sprite* s, int type) {
  switch (type) {
    case MOTION_W: return s->percentW;  // as set: the float times 100 may fall just short of it
    case MOTION_H: return s->percentH;
    case MOTION_X:
    case MOTION_Y:
    case MOTION_RX:
    case MOTION_RY:
    case MOTION_RZ: return truncateToInt32(*floatProperty(s, type));
    case MOTION_A: return s->alpha;
    case MOTION_L: return s->cellIndex;
    case MOTION_C: return static_cast<int32_t>(s->color);
    case MOTION_M: return s->maskValue[1];  // the eased word, not the held one
    default: return 0;                      // S has no property of its own
  }
}

// The scales are given in percent but stored as factors: 150 becomes 1.5.
float unitScale(int type) { return isScaleType(type) ? 0.01f : 1.0f; }

// value in the script's units (percent for the scales); whole is the value read back.
void writeFloat(Sprite** buffer, Sprite** other, int type, float value, int32_t whole) {
  // Either argument may be null or point to an empty buffer; the one that holds a sprite is still
  // written.
  for (Sprite** b : {buffer, other}) {
    if (!b || !*b) continue;
    *floatProperty(*b, type) = value * unitScale(type);
    // The whole percent is kept beside the float because addProperty starts the next entry from
    // it.
    if (type == MOTION_W) (*b)->percentW = whole;
    if (type == MOTION_H) (*b)->percentH = whole;
    (*b)->dirty = 1;
  }
}

// Elapsed and duration as the easing functions take them, their ratio kept.
void easingTimes(uint32_t elapsed, uint32_t duration, int* e, int* d) {
  // Halving both keeps their ratio: a duration of 3000000000 with 1000000000 elapsed becomes
  // 1500000000 with 500000000, which fits an int.
  while (duration > static_cast<uint32_t>(INT_MAX)) {
    duration >>= 1;
    elapsed >>= 1;
  }
  *d = static_cast<int>(duration);
  *e = static_cast<int>(std::min(elapsed, duration));
}

float easeSpan(int64_t change, uint32_t elapsed, uint32_t duration, int easing) {
  int e = 0, d = 0;
  easingTimes(elapsed, duration, &e, &d);
  // The distance between two 32-bit values can need 33 bits. From -2000000000 to 2000000000 the
  // change is 4000000000, so half of it is eased and the result doubled.
  if (change >= INT_MIN && change <= INT_MAX) return easeFloat(static_cast<int>(change), e, d, easing);
  return 2.0f * easeFloat(static_cast<int>(change / 2), e, d, easing);
}

int32_t easeValue(int32_t from, int32_t to, uint32_t elapsed, uint32_t duration, int easing) {
  int e = 0, d = 0;
  easingTimes(elapsed, duration, &e, &d);
  const int64_t change = static_cast<int64_t>(to) - from;
  int64_t step;
  if (change >= INT_MIN && change <= INT_MAX)
    step = easeInt(static_cast<int>(change), e, d, easing);
  else
    step = 2 * static_cast<int64_t>(easeInt(static_cast<int>(change / 2), e, d, easing));
  // An easing may overshoot the end value, so the sum is formed in 64 bits and held inside the
  // 32-bit range.
  return static_cast<int32_t>(std::clamp<int64_t>(from + step, INT_MIN, INT_MAX));
}

// Elapsed time is negative while the start lies ahead, which also happens when an entry was
// started by getTime() after the frame took its now. It counts as 0, so the entry shows its start
// value.
uint32_t elapsedOf(int32_t elapsed) { return elapsed < 0 ? 0u : static_cast<uint32_t>(elapsed); }
// A duration of 0 is never running, so the entry ends on its first step and no easing is computed
// for it.
bool running(uint32_t elapsed, const MotionEntry* m) { return elapsed < m->duration; }

// Only the tiles the sprite has carry vertices that are drawn.
void setAlphaOf(Sprite* s, int32_t alpha) {
  // The property keeps the value as given and only the vertex colour is clamped: 300 stays 300
  // here but is drawn with 255. The colour is white with the opacity in the top byte, so 128 gives
  // 0x80FFFFFF.
  s->alpha = alpha;
  const uint32_t colour = (static_cast<uint32_t>(std::clamp(alpha, 0, 255)) << 24) | 0x00FFFFFFu;
  const int tiles = std::clamp(s->tileCount, 1, kMaxSpriteTiles);
  for (int t = 0; t < tiles; ++t)
    for (SpriteVertex& v : s->vertex[t]) v.color = colour;
}

// Selects a cell: computed on buffer 1, applied to buffer 0.
void selectCell(int n, int cell) {
  Sprite** b0 = spriteBuffer(n, 0);
  Sprite** b1 = spriteBuffer(n, 1);
  if (*b1)
    setSpriteCell(b0, b1, cell, 1);
  else if (*b0)
    setSpriteCell(b0, b0, cell, 0);
}

// Clears only the slot's side. The caller clears the list or erases the map entry as well, because
// the pointer must not outlive what it points to.
void dropList(SpriteSlot& slot, int type) {
  slot.motion[type] = nullptr;
  slot.motionMask &= ~bitOf(type);
}

MotionList::iterator findEntry(MotionList* list, const MotionEntry* entry) {
  // Compared by address, since two queued entries may hold equal values.
  for (auto it = list->begin(); it != list->end(); ++it)
    if (&*it == entry) return it;
  return list->end();
}

// Puts both buffers at the entry's end value at once, without any easing.
void applySetter(int type, int n, const MotionEntry* entry) {
  if (kSetters[type]) kSetters[type](spriteBuffer(n, 0), spriteBuffer(n, 1), entry);
}

// Add mode 3: the running entry and those after it play once more, carrying the new count.
void queueAfterRunning(MotionList* list, const MotionEntry* runningEntry, int32_t repeat) {
  // Entries before the running one have already played and are removed. The rest drop out one by
  // one as they end, each handing its count to the next, until only the newly added entry is left
  // to repeat. If the running entry is not found, the whole list is kept.
  auto it = findEntry(list, runningEntry);
  if (it == list->end()) it = list->begin();
  list->erase(list->begin(), it);
  for (MotionEntry& e : *list) {
    e.mode = kMotionDropAfterPlay;
    e.repeat = repeat;
  }
}

void addMotion(MotionMap* map, int type, int n, int endValue, int secondValue, uint32_t duration, int easing,
               uint32_t flags) {
  if (!isSpriteNumber(n)) {
    reportSprite(n, " スプライト番号が不正です");
    return;
  }
  SpriteSlot& slot = g_aSpriteSlot[n];
  if (!*frontSprite(n)) {
    reportSpriteNotLoaded(n);
    return;
  }
  // A motion starts where the script last put the sprite, even before that is drawn.
  Sprite* current = *newestSprite(n);
  MotionEntry entry{};
  // flags packs three values: bits 0 to 3 the add mode, bits 4 to 7 the entry's mode, bits 8 to 15
  // the repeat count. 0x113 means add mode 3, entry mode 1, one play. A count of 0 repeats
  // endlessly.
  entry.mode = static_cast<int32_t>((flags >> 4) & 15);
  entry.repeat = static_cast<int32_t>((flags >> 8) & 255);
  entry.endValue = endValue;
  entry.duration = duration;
  entry.easing = easing;
  entry.secondValue = secondValue;
  const bool jump = g_nRestoreMode != 0;
  auto found = map->find(n);
  MotionList* list = found != map->end() ? &found->second : nullptr;
  if (!list || list->empty()) {
    // With no list there is nothing to append to, so the bare flag words 1 and 3 are refused. With
    // a count or mode bits set, or during a replay, the entry is accepted and starts from the
    // current property.
    if (!jump && (flags == 1 || flags == 3)) {
      reportSprite(n, " 追加フラグが不正です");
      return;
    }
    entry.startValue = addProperty(current, type);
  } else {
    const MotionEntry last = list->back();
    // A chained entry starts where the one before it will end, so the motion goes on without a
    // jump.
    entry.startValue = last.endValue;
    switch (flags & 15) {
      case 2:
        // Read before applySetter moves the sprite. If a motion to 100 stands at 40, mode 2 starts
        // the new one at 40, while mode 0 starts it at 100. Both then replace the list.
        entry.startValue = addProperty(current, type);
        [[fallthrough]];
      case 0:
        applySetter(type, n, &last);
        list->clear();
        // clear() destroyed the entry this pointed to; the code after the push sets it to the new
        // one.
        slot.motion[type] = nullptr;
        break;
      case 3:
        queueAfterRunning(list, slot.motion[type], entry.repeat);
        break;
      default:
        break;
    }
  }
  // Collected over all adds for the sprite; stepMotionS does nothing while it is set.
  slot.deleteAtEnd |= entry.mode & kMotionDeleteAtEnd;
  // Endless entries pass this test and are queued even during a replay, since they have no end
  // state to jump to.
  if (jump && entry.repeat != 0) {
    // Replaying to a jump target: a finite motion is over at once.
    if (entry.mode & kMotionDeleteAtEnd)
      slot.changeFlags |= kChangeDelete;
    else
      applySetter(type, n, &entry);
    // No frame runs while replaying, so a list emptied here must not keep the type running.
    if (list && list->empty()) {
      map->erase(n);
      dropList(slot, type);
    }
    return;
  }
  slot.motionMask |= bitOf(type);
  // For an entry that has to wait this is provisional: endMotionEntry moves it forward to the
  // moment its turn comes.
  entry.startTime = getTime();
  MotionList& target = (*map)[n];
  target.push_back(entry);
  // A pointer to an entry already running is left alone, so an append does not disturb it.
  if (target.size() == 1 || !slot.motion[type]) slot.motion[type] = &target.front();
}

// The cross-fade is over: the new image becomes the front with the old one's opacity.
void endCrossFade(int n, SpriteSlot& slot) {
  slot.bufferIndex ^= 1;
  slot.changeFlags &= 0xF0Fu;
  slot.switchState = 0;
  // The index was flipped above, so frontSprite now gives the new picture and backSprite the old
  // one.
  Sprite* front = *frontSprite(n);
  if (!front) return;
  front->dirty = 1;
  if (const Sprite* other = *backSprite(n)) setAlphaOf(front, other->alpha);
}

// The switch itself, on the first step of an S entry: the image goes into the back buffer on a
// canvas of the front's image size.
bool makeImageSwitch(int n, SpriteSlot& slot, MotionEntry* m) {
  // Set before anything can fail, so stepMotionS asks for the switch once per entry, even when the
  // load does not succeed.
  m->secondValue = 1;
  // A picture still waiting for its commit (a restored one before any draw) is the one faded from.
  if (slot.changeFlags & kChangeImage) applySpriteChangeNow(&n, &slot);
  Sprite* front = *frontSprite(n);
  if (!front) return false;
  // The front's size is noted now and written to both buffers after the switch, so the sprite
  // keeps its image size whatever the new picture measures.
  const int width = front->imageWidth, height = front->imageHeight;
  int w = width, h = height;
  // The switch call receives the whole slot, so the flag gathered by earlier adds is saved here
  // and put back afterwards.
  const int32_t deleteBefore = slot.deleteAtEnd;
  if (!setSpriteImageSwitch(m->name, backSprite(n), frontSprite(n), &slot, &n, static_cast<int>(front->attributes),
                            &w, &h))
    return false;
  // Must run before the next line overwrites slot.name with the new picture's path.
  rememberFadingPicture(slot);
  copySlotText(slot.name, sizeof slot.name, m->name);
  setSourceKind(slot, kSourceSwitched);
  for (int b = 0; b < 2; ++b) {
    if (Sprite* s = *spriteBuffer(n, b)) {
      s->imageWidth = width;
      s->imageHeight = height;
    }
  }
  // While this flag is set and switchState is nonzero, applySpriteChange leaves the slot alone
  // unless a delete is flagged, so a commit in mid-fade cannot swap the buffers.
  slot.changeFlags = kChangeSwitch;
  slot.switchState = 1;
  slot.deleteAtEnd = deleteBefore;
  return true;
}

// Without pixel shaders the front's textures show the blend of the two pictures.
void crossFadeOnCpu(int n, SpriteSlot& slot, MotionEntry* m, int weight) {
  Sprite** front = frontSprite(n);
  const Sprite* f = *front;
  const Sprite* b = *backSprite(n);
  Image* mixed = nullptr;
  // The blend needs pixels of equal size in both buffers, and a texture area that equals the image
  // area.
  if (f && b && f->pixels && b->pixels && f->width == b->width && f->height == b->height &&
      f->imageWidth * f->imageHeight == f->width * f->height)
    mixed = createImage(f->width, f->height, 32);
  if (!mixed) {
    // No blend is possible. The zero duration ends the entry on its next step, and with
    // switchState at 0 that step skips endCrossFade, while applySpriteChange no longer holds the
    // slot back.
    m->duration = 0;
    slot.switchState = 0;
    return;
  }
  // Blended into a scratch image and not into f->pixels, because the next weight again needs both
  // unmixed pictures.
  g_pfnCrossFadeImage(mixed, f->pixels, b->pixels, weight);
  writeSpriteTexture(front, mixed->pixels, 0, mixed->width, mixed->height);
  freeImage(&mixed);
  slot.switchState = weight;
}

}  // namespace

void addSpriteMotion(MotionMap* map, int index, int spriteNumber, int endValue, int secondValue, uint32_t duration,
                     int easing, uint32_t flags) {
  if (!map || index < 0 || index > 4) return;
  // Index 0 is the opacity type and 4 the image switch.
  addMotion(map, kFirstIntegerMotion + index, spriteNumber, endValue, secondValue, duration, easing, flags);
}

void addSpriteMotionFloat(MotionMap* map, int type, int unitDivisor, int spriteNumber, int endValue,
                          uint32_t duration, int easing, uint32_t flags) {
  // The divisor is the type's own (100 for W and H); the setters apply it.
  (void)unitDivisor;
  // Only the position, scale and rotation types are accepted; the others go through
  // addSpriteMotion.
  if (!map || type < MOTION_X || type > MOTION_RZ) return;
  addMotion(map, type, spriteNumber, endValue, 0, duration, easing, flags);
}

namespace {

// Why a list was dropped by the frame step, reported once the walk is over.
struct LostImage {
  int n;
  const char* text;
};

// Checks one sprite of the walk: false (its list to be dropped) when it is not fit to step.
bool fitToStep(int n, const MotionList& list, std::vector<LostImage>* lost) {
  // An empty list is normal here: endMotionEntry clears a finished list but leaves its map entry,
  // which the next walk removes without a report.
  if (!isSpriteNumber(n) || list.empty()) return false;
  if (!*spriteBuffer(n, 0)) {
    lost->push_back({n, " 画像が読み込まれていません(imList1)"});
    return false;
  }
  const Sprite* front = *frontSprite(n);
  // A sprite without a name still passes if its front has a renderTexture.
  if (g_aSpriteSlot[n].name[0] == '\0' && !(front && front->renderTexture)) {
    lost->push_back({n, " 画像が読み込まれていません(imList2)"});
    return false;
  }
  return true;
}

void stepOne(MotionStep step, int type, int n, MotionList* list, uint32_t now) {
  SpriteSlot& slot = g_aSpriteSlot[n];
  MotionEntry* entry = slot.motion[type];
  // A list without a running entry begins at its first one.
  if (!entry) entry = slot.motion[type] = &list->front();
  // The unsigned difference read as signed stays right when the millisecond clock wraps, and is
  // negative for a start still ahead: now 1000 and start 1500 give -500.
  step(type, n, list, entry, static_cast<int32_t>(now - entry->startTime));
}

}  // namespace

void updateMotionType(MotionMap* map, int type, uint32_t now, MotionStep step) {
  if (!map || map->empty() || type < 0 || type >= kMotionTypeCount) return;
  std::vector<LostImage> lost;
  if (type != MOTION_S) {
    // These steps neither report nor touch the map: walk it directly.
    for (auto it = map->begin(); it != map->end();) {
      if (!fitToStep(it->first, it->second, &lost)) {
        // The slot's pointer is cleared before the list it points into is destroyed.
        if (isSpriteNumber(it->first)) dropList(g_aSpriteSlot[it->first], type);
        it = map->erase(it);
        continue;
      }
      stepOne(step, type, it->first, &it->second, now);
      ++it;
    }
  } else {
    // An image switch loads a picture and may report (a box that draws frames): walk a copy.
    std::vector<int> numbers;
    numbers.reserve(map->size());
    for (const auto& e : *map) numbers.push_back(e.first);
    for (int n : numbers) {
      auto it = map->find(n);
      // An earlier step of this walk may have removed the list, so each number is looked up again.
      if (it == map->end()) continue;
      if (!fitToStep(n, it->second, &lost)) {
        if (isSpriteNumber(n)) dropList(g_aSpriteSlot[n], type);
        map->erase(it);
        continue;
      }
      stepOne(step, type, n, &it->second, now);
    }
  }
  for (const LostImage& l : lost) reportSprite(l.n, l.text);
}

namespace {

void stepFloat(int type, int n, MotionList* list, MotionEntry* m, int32_t elapsed) {
  const uint32_t e = elapsedOf(elapsed);
  const bool done = !running(e, m);
  // At the end the exact end value is taken, so no rounding from the easing remains.
  const float v = done ? static_cast<float>(m->endValue)
                       : static_cast<float>(m->startValue) +
                             easeSpan(static_cast<int64_t>(m->endValue) - m->startValue, e, m->duration, m->easing);
  // For a width, 100 plus an eased span of 50 gives 150, stored as scaleW 1.5 and percentW 150.
  writeFloat(spriteBuffer(n, 0), spriteBuffer(n, 1), type, v, done ? m->endValue : truncateToInt32(v));
  // Comes last because the call may destroy m. The other steps keep the same order.
  if (done) endMotionEntry(type, n, list, m);
}

}  // namespace

// These seven differ in name only, to fill kSteps; the type passed along picks the property.
void stepMotionX(int type, int n, MotionList* list, MotionEntry* m, int32_t e) { stepFloat(type, n, list, m, e); }
void stepMotionY(int type, int n, MotionList* list, MotionEntry* m, int32_t e) { stepFloat(type, n, list, m, e); }
void stepMotionW(int type, int n, MotionList* list, MotionEntry* m, int32_t e) { stepFloat(type, n, list, m, e); }
void stepMotionH(int type, int n, MotionList* list, MotionEntry* m, int32_t e) { stepFloat(type, n, list, m, e); }
void stepMotionRX(int type, int n, MotionList* list, MotionEntry* m, int32_t e) { stepFloat(type, n, list, m, e); }
void stepMotionRY(int type, int n, MotionList* list, MotionEntry* m, int32_t e) { stepFloat(type, n, list, m, e); }
void stepMotionRZ(int type, int n, MotionList* list, MotionEntry* m, int32_t e) { stepFloat(type, n, list, m, e); }

void stepMotionA(int type, int n, MotionList* list, MotionEntry* m, int32_t elapsed) {
  const uint32_t e = elapsedOf(elapsed);
  const bool done = !running(e, m);
  const int32_t alpha = done ? m->endValue : easeValue(m->startValue, m->endValue, e, m->duration, m->easing);
  for (int b = 0; b < 2; ++b)
    if (Sprite* s = *spriteBuffer(n, b)) setAlphaOf(s, alpha);
  if (done) endMotionEntry(type, n, list, m);
}

// Nothing is eased here: the cell is chosen on the first step and the duration is how long it is
// held. Entries of 100 ms each with rising cells therefore play as a frame animation.
void stepMotionL(int type, int n, MotionList* list, MotionEntry* m, int32_t elapsed) {
  const uint32_t e = elapsedOf(elapsed);
  const Sprite* b0 = *spriteBuffer(n, 0);
  // The cell changes at once, and also when the first step already finds the entry over.
  if (b0 && b0->cellIndex != m->endValue) selectCell(n, m->endValue);
  if (running(e, m)) return;
  // Both buffers get the index, as addProperty may read either one for the next entry's start.
  for (int b = 0; b < 2; ++b)
    if (Sprite* s = *spriteBuffer(n, b)) s->cellIndex = m->endValue;
  endMotionEntry(type, n, list, m);
}

void stepMotionC(int type, int n, MotionList* list, MotionEntry* m, int32_t elapsed) {
  const uint32_t e = elapsedOf(elapsed);
  const bool done = !running(e, m);
  uint32_t colour = static_cast<uint32_t>(m->endValue) | 0xFF000000u;
  if (!done) {
    colour = 0xFF000000u;
    // Each colour channel is eased alone. From 0xFF0000 to 0x0000FF red falls from 255 while blue
    // rises from 0; easing the whole number would carry between channels.
    for (int shift : {16, 8, 0}) {
      const int32_t from = (m->startValue >> shift) & 0xFF, to = (m->endValue >> shift) & 0xFF;
      // An easing that overshoots stays inside its own channel.
      const int32_t v = std::clamp(easeValue(from, to, e, m->duration, m->easing), 0, 255);
      colour |= static_cast<uint32_t>(v) << shift;
    }
  }
  for (int b = 0; b < 2; ++b)
    if (Sprite* s = *spriteBuffer(n, b)) s->color = colour;
  if (done) endMotionEntry(type, n, list, m);
}

void stepMotionM(int type, int n, MotionList* list, MotionEntry* m, int32_t elapsed) {
  const uint32_t e = elapsedOf(elapsed);
  const bool done = !running(e, m);
  const int32_t value = done ? m->endValue : easeValue(m->startValue, m->endValue, e, m->duration, m->easing);
  for (int b = 0; b < 2; ++b) {
    if (Sprite* s = *spriteBuffer(n, b)) {
      // The first word is held at secondValue from the first step on; only the second one is
      // eased.
      s->maskValue[0] = m->secondValue;
      s->maskValue[1] = value;
    }
  }
  if (done) endMotionEntry(type, n, list, m);
}

void stepMotionS(int type, int n, MotionList* list, MotionEntry* m, int32_t elapsed) {
  SpriteSlot& slot = g_aSpriteSlot[n];
  // A switch waits for its start time, and none is made for a sprite that is to be deleted.
  if (elapsed < 0 || slot.deleteAtEnd || (slot.changeFlags & kChangeDelete)) return;
  // The switch is made before the end test: a frame that comes after the whole cross-fade time
  // must still show the new picture.
  if (m->secondValue == 0 && !makeImageSwitch(n, slot, m)) return;
  const uint32_t e = static_cast<uint32_t>(elapsed);
  if (!running(e, m)) {
    if (slot.switchState != 0) endCrossFade(n, slot);
    endMotionEntry(type, n, list, m);
    return;
  }
  // Bit 0 is forced on because switchState 0 means no fade. At 0 of 1000 ms the weight is 1, at
  // 500 it is 128 | 1 = 129, at 999 it is 255. The product is taken in 64 bits so long fades do
  // not overflow.
  const int weight = static_cast<int>((static_cast<uint64_t>(e) * 256 / m->duration) | 1);
  // Only odd weights occur, so many frames of a slow fade end here and spare the blend.
  if (weight == slot.switchState) return;
  if (g_nPixelShaderVersion >= 2)
    slot.switchState = weight;  // the renderer blends the two buffers
  else
    crossFadeOnCpu(n, slot, m, weight);
}

void endMotionEntry(int type, int n, MotionList* list, MotionEntry* entry) {
  if (!isSpriteNumber(n) || !list || !entry) return;
  SpriteSlot& slot = g_aSpriteSlot[n];
  auto it = findEntry(list, entry);
  if (it == list->end()) return;
  const bool last = std::next(it) == list->end();
  int32_t repeat = entry->repeat;
  // The count travels with the running entry and falls by one at each wrap: 3 is played as 3, 2, 1
  // and stops here. The emptied list stays in the map until the next walk, because erasing it
  // would break the walk that called this.
  if (last && repeat == 1) {
    if (entry->mode & kMotionDeleteAtEnd) slot.changeFlags |= kChangeDelete;
    list->clear();
    dropList(slot, type);
    return;
  }
  // After the last entry the list goes round to its first.
  auto next = last ? list->begin() : std::next(it);
  if (next == it && (entry->mode & kMotionDropAfterPlay)) {
    // The only entry drops itself: nothing is left to run.
    list->clear();
    dropList(slot, type);
    return;
  }
  const uint32_t now = getTime();
  if (last) {
    // A new round starts now, whatever start time the entry still carries from its last play.
    next->startTime = now;
    if (repeat != INT_MIN) --repeat;  // endless lists count on below 0 and never reach 1
  } else if (static_cast<int32_t>(next->startTime - now) < 0) {
    next->startTime = now;  // a future start (a delayed image switch) stays
  }
  // Handed on so that whichever entry is last finds the count of the whole list.
  next->repeat = repeat;
  slot.motion[type] = &*next;
  // Erased only after the slot points to the next entry.
  if ((entry->mode & kMotionDropAfterPlay) && next != it) list->erase(it);
}

void finishMotionList(MotionMap* map, int n, Sprite** buffer, Sprite** otherBuffer, SpriteSlot* slot,
                      MotionSetter setter) {
  if (!map || !slot) return;
  auto it = map->find(n);
  if (it == map->end()) return;
  if (!it->second.empty()) {
    // Only the last entry's end value matters; those queued before it are skipped over.
    if (setter) setter(buffer, otherBuffer, &it->second.back());
    if (it->second.front().mode & kMotionDeleteAtEnd) slot->changeFlags |= kChangeDelete;
  }
  map->erase(it);
  const int type = typeOfMap(map);
  // motionMask is left to the caller: finishType and finishSwitchMotion clear the type's bit,
  // finishSpriteMotionAll the whole mask.
  if (type >= 0) slot->motion[type] = nullptr;
}

namespace {

// A count above 0 is finite; endless lists count 0, -1, -2 ... and are left running.
bool runsFinitely(const SpriteSlot* slot, int type) {
  if (!(slot->motionMask & bitOf(type))) return false;
  const MotionEntry* m = slot->motion[type];
  return m && m->repeat > 0;
}

void finishType(int type, Sprite** buffer, Sprite** otherBuffer, SpriteSlot* slot, int n) {
  if (!slot || !runsFinitely(slot, type)) return;
  finishMotionList(g_apMotionMap[type], n, buffer, otherBuffer, slot, kSetters[type]);
  slot->motionMask &= ~bitOf(type);
}

void dropPendingCrossFade(Sprite** buffer, SpriteSlot* slot) {
  if (!slot || slot->switchState == 0) return;
  // The index is not flipped here. Callers that want the new picture in front at once do that
  // themselves.
  slot->switchState = 0;
  if (buffer && *buffer) releaseSpriteTexture(buffer);
}

}  // namespace

void finishSpriteMotionAll(Sprite** buffer, Sprite** otherBuffer, SpriteSlot* slot, int n) {
  if (!slot) return;
  // Unlike finishType this does not ask for a finite count, so endless motions are ended as well.
  for (int t = 0; t < kMotionTypeCount; ++t) finishMotionList(g_apMotionMap[t], n, buffer, otherBuffer, slot, kSetters[t]);
  slot->motionMask = 0;
  if (slot->switchState != 0) {
    dropPendingCrossFade(buffer, slot);
    slot->bufferIndex ^= 1;
    // A delete that a finished motion asked for still happens.
    slot->changeFlags &= kChangeDelete;
  }
}

void finishSpriteMotionMask(Sprite** buffer, Sprite** otherBuffer, SpriteSlot* slot, int n) {
  if (!slot) return;
  // Endless motions go on. A fade is dropped without a flip: if the switch flag is still set, the
  // next applySpriteChange makes the swap, as switchState is 0 by then.
  for (int t = 0; t < kMotionTypeCount; ++t) finishType(t, buffer, otherBuffer, slot, n);
  dropPendingCrossFade(buffer, slot);
}

// Like its siblings below, this ends the list only while its running count is above 0.
void finishSpriteMotionX(Sprite** b, Sprite** o, SpriteSlot* s, int n) { finishType(MOTION_X, b, o, s, n); }
void finishSpriteMotionY(Sprite** b, Sprite** o, SpriteSlot* s, int n) { finishType(MOTION_Y, b, o, s, n); }
void finishSpriteMotionW(Sprite** b, Sprite** o, SpriteSlot* s, int n) { finishType(MOTION_W, b, o, s, n); }
void finishSpriteMotionH(Sprite** b, Sprite** o, SpriteSlot* s, int n) { finishType(MOTION_H, b, o, s, n); }
void finishSpriteMotionRX(Sprite** b, Sprite** o, SpriteSlot* s, int n) { finishType(MOTION_RX, b, o, s, n); }
void finishSpriteMotionRY(Sprite** b, Sprite** o, SpriteSlot* s, int n) { finishType(MOTION_RY, b, o, s, n); }
void finishSpriteMotionRZ(Sprite** b, Sprite** o, SpriteSlot* s, int n) { finishType(MOTION_RZ, b, o, s, n); }
void finishSpriteMotionA(Sprite** b, Sprite** o, SpriteSlot* s, int n) { finishType(MOTION_A, b, o, s, n); }
void finishSpriteMotionL(Sprite** b, Sprite** o, SpriteSlot* s, int n) { finishType(MOTION_L, b, o, s, n); }
void finishSpriteMotionC(Sprite** b, Sprite** o, SpriteSlot* s, int n) { finishType(MOTION_C, b, o, s, n); }
void finishSpriteMotionM(Sprite** b, Sprite** o, SpriteSlot* s, int n) { finishType(MOTION_M, b, o, s, n); }
void finishSpriteMotionS(Sprite** b, Sprite** o, SpriteSlot* s, int n) {
  finishType(MOTION_S, b, o, s, n);
  // Runs even if the list was endless or already gone, so no half-done fade is left.
  dropPendingCrossFade(b, s);
}

namespace {
void setFloatEnd(Sprite** buffer, Sprite** other, const MotionEntry* entry, int type) {
  if (entry) writeFloat(buffer, other, type, static_cast<float>(entry->endValue), entry->endValue);
}
}  // namespace

void setSpriteX(Sprite** b, Sprite** o, const MotionEntry* e) { setFloatEnd(b, o, e, MOTION_X); }
void setSpriteY(Sprite** b, Sprite** o, const MotionEntry* e) { setFloatEnd(b, o, e, MOTION_Y); }
void setSpriteScaleW(Sprite** b, Sprite** o, const MotionEntry* e) { setFloatEnd(b, o, e, MOTION_W); }
void setSpriteScaleH(Sprite** b, Sprite** o, const MotionEntry* e) { setFloatEnd(b, o, e, MOTION_H); }
void setSpriteRotX(Sprite** b, Sprite** o, const MotionEntry* e) { setFloatEnd(b, o, e, MOTION_RX); }
void setSpriteRotY(Sprite** b, Sprite** o, const MotionEntry* e) { setFloatEnd(b, o, e, MOTION_RY); }
void setSpriteRotZ(Sprite** b, Sprite** o, const MotionEntry* e) { setFloatEnd(b, o, e, MOTION_RZ); }

void setSpriteAlpha(Sprite** buffer, Sprite** other, const MotionEntry* entry) {
  if (!entry) return;
  for (Sprite** b : {buffer, other})
    if (b && *b) setAlphaOf(*b, entry->endValue);
}

void setSpriteCellIndex(Sprite** buffer, Sprite** other, const MotionEntry* entry) {
  if (!entry) return;
  // The same order as selectCell: the cell is computed on the second buffer when it holds a
  // sprite, otherwise on the first alone.
  if (other && *other)
    setSpriteCell(buffer, other, entry->endValue, 1);
  else if (buffer && *buffer)
    setSpriteCell(buffer, buffer, entry->endValue, 0);
}

void setSpriteColor(Sprite** buffer, Sprite** other, const MotionEntry* entry) {
  if (!entry) return;
  for (Sprite** b : {buffer, other})
    if (b && *b) (*b)->color = static_cast<uint32_t>(entry->endValue) | 0xFF000000u;
}

void setSpriteMask(Sprite** buffer, Sprite** other, const MotionEntry* entry) {
  if (!entry) return;
  for (Sprite** b : {buffer, other}) {
    if (!b || !*b) continue;
    (*b)->maskValue[1] = entry->endValue;
    (*b)->maskValue[0] = entry->secondValue;
  }
}

// Tells where the sprite will stand once everything queued for this type has played. A null value
// only asks whether a motion exists, and an emptied list found on the way is removed.
bool lastMotionEndValue(int type, int n, int32_t* value) {
  if (type < 0 || type >= kMotionTypeCount || !isSpriteNumber(n)) return false;
  MotionMap* map = g_apMotionMap[type];
  auto it = map->find(n);
  if (it == map->end()) return false;
  if (it->second.empty()) {
    map->erase(it);
    dropList(g_aSpriteSlot[n], type);
    return false;
  }
  if (value) *value = it->second.back().endValue;
  return true;
}

void retargetLastMotion(int type, int n, int32_t value) {
  if (type < 0 || type >= kMotionTypeCount || !isSpriteNumber(n)) return;
  MotionMap* map = g_apMotionMap[type];
  auto it = map->find(n);
  if (it == map->end()) return;
  if (it->second.empty()) {
    map->erase(it);
    dropList(g_aSpriteSlot[n], type);
    return;
  }
  // Start value and time stay, so a running entry moves to the new curve at once: from 0 to 100
  // with half the change done, a new end of 200 shifts it from 50 to 100.
  it->second.back().endValue = value;
}

void updateMotionTypeHook(int type, uint32_t now) {
  if (type < 0 || type >= kMotionTypeCount) return;
  // The type indexes both tables, hence the range test before it.
  updateMotionType(g_apMotionMap[type], type, now, kSteps[type]);
}

void addSpriteMotionHook(int type, int n, int endValue, int secondValue, uint32_t duration, int easing,
                         uint32_t flags) {
  // Routes by type; for the float types secondValue is not passed on.
  if (type >= kFirstIntegerMotion && type < kMotionTypeCount)
    addSpriteMotion(g_apMotionMap[type], type - kFirstIntegerMotion, n, endValue, secondValue, duration, easing,
                    flags);
  else if (type >= MOTION_X && type < kFirstIntegerMotion)
    addSpriteMotionFloat(g_apMotionMap[type], type, isScaleType(type) ? 100 : 1, n, endValue, duration, easing,
                         flags);
}

void queueSpriteSwitch(int n, uint32_t startTime, uint32_t duration, const char* path) {
  // Without a picture there is no size to switch at; the placeholder's add has reported it.
  if (!isSpriteNumber(n) || !*frontSprite(n)) return;
  SpriteSlot& slot = g_aSpriteSlot[n];
  MotionEntry entry{};
  // The caller's time is kept, and it may lie ahead: stepMotionS waits for it, and endMotionEntry
  // does not pull a future start forward.
  entry.startTime = startTime;
  entry.mode = kMotionDropAfterPlay;
  entry.repeat = 1;
  entry.startValue = 0;
  entry.endValue = 256;
  entry.duration = duration;
  entry.easing = 0;
  // Zero tells stepMotionS that the picture has still to be switched; makeImageSwitch sets it to
  // 1.
  entry.secondValue = 0;
  copySlotText(entry.name, sizeof entry.name, path ? path : "");
  MotionList& list = g_mapMotionS[n];
  list.push_back(entry);
  if (list.size() == 1 || !slot.motion[MOTION_S]) slot.motion[MOTION_S] = &list.front();
  slot.motionMask |= bitOf(MOTION_S);
}

void finishSwitchMotion(int n) {
  if (!isSpriteNumber(n)) return;
  SpriteSlot& slot = g_aSpriteSlot[n];
  if (!runsFinitely(&slot, MOTION_S)) return;
  // No setter is passed, and a fade in progress keeps its switchState, which finishSpriteMotionS
  // would reset.
  finishMotionList(&g_mapMotionS, n, frontSprite(n), backSprite(n), &slot, nullptr);
  slot.motionMask &= ~bitOf(MOTION_S);
}

void forgetSpriteMotions(int n) {
  // Nothing is finished here: no end value is written and no delete is flagged. The maps are
  // cleaned even for a number outside the slot table.
  for (MotionMap* map : g_apMotionMap) map->erase(n);
  if (!isSpriteNumber(n)) return;
  SpriteSlot& slot = g_aSpriteSlot[n];
  for (MotionEntry*& m : slot.motion) m = nullptr;
  slot.motionMask = 0;
}

void clearSpriteMotions() {
  for (MotionMap* map : g_apMotionMap) map->clear();
  // Every slot is reset because its pointers led into the lists just cleared.
  for (SpriteSlot& slot : g_aSpriteSlot) {
    for (MotionEntry*& m : slot.motion) m = nullptr;
    slot.motionMask = 0;
  }
}
