// Sprite motions: lists of tweened entries per animated property (the twelve motion types), how
// entries are added, stepped each frame, ended and finished, and the image switch of motion S.
#pragma once
#include <cstdint>
#include <list>

#include <boost/unordered_map.hpp>

struct Sprite;
struct SpriteSlot;

enum MotionType {
  MOTION_X = 0,
  MOTION_Y,
  MOTION_W,
  MOTION_H,
  MOTION_RX,
  MOTION_RY,
  MOTION_RZ,
  MOTION_A,
  MOTION_L,
  MOTION_C,
  MOTION_M,
  MOTION_S,
};

// mode bits
constexpr int32_t kMotionDropAfterPlay = 0x1;
constexpr int32_t kMotionDeleteAtEnd = 0x2;

struct MotionEntry {
  uint32_t startTime;   // when the entry started (or is due to start)
  int32_t mode;         // kMotionDropAfterPlay, kMotionDeleteAtEnd
  int32_t repeat;       // cycles of the whole list left; 0 endless (counts on below 0)
  int32_t startValue;
  int32_t endValue;
  uint32_t duration;    // ms
  int32_t easing;
  int32_t secondValue;  // M: the held first mask value; S: 1 once the image switch is made
  char name[256];       // S: the image to switch to
};

// A list keeps its entries in place, so the slot's pointer to the running entry stays valid.
using MotionList = std::list<MotionEntry>;
using MotionMap = boost::unordered_map<int, MotionList>;

extern MotionMap g_mapMotionX, g_mapMotionY, g_mapMotionW, g_mapMotionH, g_mapMotionRX, g_mapMotionRY,
    g_mapMotionRZ, g_mapMotionA, g_mapMotionL, g_mapMotionC, g_mapMotionM, g_mapMotionS;
// The twelve maps by MotionType.
extern MotionMap* const g_apMotionMap[12];

using MotionSetter = void (*)(Sprite** buffer, Sprite** otherBuffer, const MotionEntry* entry);
using MotionStep = void (*)(int type, int spriteNumber, MotionList* list, MotionEntry* entry, int32_t elapsed);
// Setters of the integer motions in index order A, L, C, M, S (S has none).
extern const MotionSetter g_apfnMotionSetter[5];

// Adds one entry. Integer motions: index 0..4 = A, L, C, M, S. Float motions: type 0..6 with the
// unit divisor of their property (100 for W and H). flags: bits 0..3 add mode, 4..7 mode bits,
// 8..15 repeat count.
void addSpriteMotion(MotionMap* map, int index, int spriteNumber, int endValue, int secondValue,
                     uint32_t duration, int easing, uint32_t flags);
void addSpriteMotionFloat(MotionMap* map, int type, int unitDivisor, int spriteNumber, int endValue,
                          uint32_t duration, int easing, uint32_t flags);

// The frame step of one type over every sprite of its map.
void updateMotionType(MotionMap* map, int type, uint32_t now, MotionStep step);
void stepMotionX(int type, int spriteNumber, MotionList* list, MotionEntry* entry, int32_t elapsed);
void stepMotionY(int type, int spriteNumber, MotionList* list, MotionEntry* entry, int32_t elapsed);
void stepMotionW(int type, int spriteNumber, MotionList* list, MotionEntry* entry, int32_t elapsed);
void stepMotionH(int type, int spriteNumber, MotionList* list, MotionEntry* entry, int32_t elapsed);
void stepMotionRX(int type, int spriteNumber, MotionList* list, MotionEntry* entry, int32_t elapsed);
void stepMotionRY(int type, int spriteNumber, MotionList* list, MotionEntry* entry, int32_t elapsed);
void stepMotionRZ(int type, int spriteNumber, MotionList* list, MotionEntry* entry, int32_t elapsed);
void stepMotionA(int type, int spriteNumber, MotionList* list, MotionEntry* entry, int32_t elapsed);
void stepMotionL(int type, int spriteNumber, MotionList* list, MotionEntry* entry, int32_t elapsed);
void stepMotionC(int type, int spriteNumber, MotionList* list, MotionEntry* entry, int32_t elapsed);
void stepMotionM(int type, int spriteNumber, MotionList* list, MotionEntry* entry, int32_t elapsed);
void stepMotionS(int type, int spriteNumber, MotionList* list, MotionEntry* entry, int32_t elapsed);
// An entry has reached its duration: the next one runs, the list repeats or ends.
void endMotionEntry(int type, int spriteNumber, MotionList* list, MotionEntry* entry);

// Finishing: the last entry's end value goes into the two buffers given (setter may be null) and
// the list goes.
void finishMotionList(MotionMap* map, int spriteNumber, Sprite** buffer, Sprite** otherBuffer, SpriteSlot* slot,
                      MotionSetter setter);
// Every type whatever its count, and a pending cross-fade.
void finishSpriteMotionAll(Sprite** buffer, Sprite** otherBuffer, SpriteSlot* slot, int spriteNumber);
// Every running type with a finite count, then a pending cross-fade.
void finishSpriteMotionMask(Sprite** buffer, Sprite** otherBuffer, SpriteSlot* slot, int spriteNumber);
// One type, only while it runs with a finite count (endless motions go on).
void finishSpriteMotionX(Sprite** buffer, Sprite** otherBuffer, SpriteSlot* slot, int spriteNumber);
void finishSpriteMotionY(Sprite** buffer, Sprite** otherBuffer, SpriteSlot* slot, int spriteNumber);
void finishSpriteMotionW(Sprite** buffer, Sprite** otherBuffer, SpriteSlot* slot, int spriteNumber);
void finishSpriteMotionH(Sprite** buffer, Sprite** otherBuffer, SpriteSlot* slot, int spriteNumber);
void finishSpriteMotionRX(Sprite** buffer, Sprite** otherBuffer, SpriteSlot* slot, int spriteNumber);
void finishSpriteMotionRY(Sprite** buffer, Sprite** otherBuffer, SpriteSlot* slot, int spriteNumber);
void finishSpriteMotionRZ(Sprite** buffer, Sprite** otherBuffer, SpriteSlot* slot, int spriteNumber);
void finishSpriteMotionA(Sprite** buffer, Sprite** otherBuffer, SpriteSlot* slot, int spriteNumber);
void finishSpriteMotionL(Sprite** buffer, Sprite** otherBuffer, SpriteSlot* slot, int spriteNumber);
void finishSpriteMotionC(Sprite** buffer, Sprite** otherBuffer, SpriteSlot* slot, int spriteNumber);
void finishSpriteMotionM(Sprite** buffer, Sprite** otherBuffer, SpriteSlot* slot, int spriteNumber);
void finishSpriteMotionS(Sprite** buffer, Sprite** otherBuffer, SpriteSlot* slot, int spriteNumber);

// Setters: the entry's end value into both buffers.
void setSpriteX(Sprite** buffer, Sprite** otherBuffer, const MotionEntry* entry);
void setSpriteY(Sprite** buffer, Sprite** otherBuffer, const MotionEntry* entry);
void setSpriteScaleW(Sprite** buffer, Sprite** otherBuffer, const MotionEntry* entry);
void setSpriteScaleH(Sprite** buffer, Sprite** otherBuffer, const MotionEntry* entry);
void setSpriteRotX(Sprite** buffer, Sprite** otherBuffer, const MotionEntry* entry);
void setSpriteRotY(Sprite** buffer, Sprite** otherBuffer, const MotionEntry* entry);
void setSpriteRotZ(Sprite** buffer, Sprite** otherBuffer, const MotionEntry* entry);
void setSpriteAlpha(Sprite** buffer, Sprite** otherBuffer, const MotionEntry* entry);
void setSpriteCellIndex(Sprite** buffer, Sprite** otherBuffer, const MotionEntry* entry);
void setSpriteColor(Sprite** buffer, Sprite** otherBuffer, const MotionEntry* entry);
void setSpriteMask(Sprite** buffer, Sprite** otherBuffer, const MotionEntry* entry);

// A property command moved the sprite: the last queued entry of the type now ends at value (an
// empty list found is dropped). Its running entry goes on.
void retargetLastMotion(int type, int spriteNumber, int32_t value);
// The end value of the sprite's last entry of a type, for getters and the button placement;
// false when the sprite has no entry of it (an empty list found on the way is dropped).
bool lastMotionEndValue(int type, int spriteNumber, int32_t* value);

// The hooks the slot code calls (installed by the engine's wiring).
void updateMotionTypeHook(int type, uint32_t now);
void addSpriteMotionHook(int type, int spriteNumber, int endValue, int secondValue, uint32_t duration,
                         int easing, uint32_t flags);
// A delayed image switch: appended straight to the S list, due at startTime.
void queueSpriteSwitch(int spriteNumber, uint32_t startTime, uint32_t duration, const char* path);
// A running S list with a finite count ends without applying a value.
void finishSwitchMotion(int spriteNumber);
// The motion lists of one deleted sprite, and of every sprite.
void forgetSpriteMotions(int spriteNumber);
void clearSpriteMotions();
