// The 1000 sprite slots with their front and back buffers, change flags and the commit that makes
// every flagged slot visible together; the per-frame sprite update, the reset of all sprite tables
// and the save thumbnail.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "sprite/image_loading.h"
#include "sprite/sprite_layers.h"
#include "sprite/sprite_object.h"

struct Image;
struct MotionEntry;

constexpr int kMotionTypeCount = 12;  // X, Y, W, H, RX, RY, RZ, A, L, C, M, S

// changeFlags
constexpr uint32_t kChangeProperty = 0x1;
constexpr uint32_t kChangeImage = 0x10;
constexpr uint32_t kChangeReplace = 0x20;  // always with kChangeImage
constexpr uint32_t kChangeSwitch = 0x40;
constexpr uint32_t kChangeDelete = 0x100;

// sourceKind: how an image sprite's picture was made (first byte of fontFace).
constexpr uint8_t kSourceLoaded = 0, kSourceSwitched = 1, kSourceAnimation = 2, kSourceGroup = 4,
                  kSourceLog = 8;
// textKind: what made a text sprite.
constexpr int32_t kTextSpriteLine = 1;  // ssp: one line
constexpr int32_t kTextSpriteLog = 2;   // logsp: a box of lines in the log's layout

// The picture a cross-fade fades from: its file, how it was made and its load settings. fromFile
// is false for a picture no file gives back (a text, a movie, a group, a page).
struct FadedPicture {
  char name[128];
  uint8_t kind;
  bool fromFile;
  ImageLoadSettings load;
};

struct SpriteSlot {
  int32_t bufferIndex;      // which buffer is the front
  uint32_t changeFlags;
  char name[128];           // image path ('/' separators) or a text sprite's text
  char maskName[128];
  char fontFace[32];        // text sprite: face; image sprite: fontFace[0] is the sourceKind
  int32_t maskOffsetX, maskOffsetY;
  int32_t fontSize;
  int32_t fontStyle;
  uint32_t textColor[3];
  // A text sprite's kind (0 for a picture): its font size may be 0, and its face name is not a
  // source kind.
  int32_t textKind;
  int32_t textLines;        // a log text's line count
  int32_t drawOrder;
  int32_t clipX, clipY, clipW, clipH;  // clipX -1 centres
  MotionEntry* motion[kMotionTypeCount];
  int32_t deleteAtEnd;
  int32_t switchState;      // 0 none, 1 started, else the last cross-fade weight
  int32_t lostToDamage;     // 1: the last image load read a file that a damaged archive lost
  uint32_t motionMask;
  // The two shake channels, field by field interleaved x, y.
  int32_t quakeAmplitude[2];
  int32_t quakeCount[2];
  int32_t quakeEasing[2];
  int32_t quakeMode[2];
  uint32_t quakeStart[2];
  uint32_t quakePeriod[2];
  float quakeOffset[2];
  // Load-time effects; kept when the slot is deleted.
  int32_t negative;
  int32_t grayscale;
  int32_t flip;
  int32_t brightContrast;
  int32_t colorShift;
  int32_t hsl;
  uint32_t blur;
  uint32_t mosaic;
  // The clip and effects the shown picture was loaded with: the words above are for the next one.
  ImageLoadSettings pictureLoad;
  // While a cross-fade runs, the picture it fades from, as a save names it again.
  FadedPicture fadingFrom;
};

extern SpriteSlot g_aSpriteSlot[kSpriteCount];
// Two buffers per slot: buffer b of sprite n is entry n * 2 + b; null until built.
extern Sprite* g_apSprite[kSpriteCount * 2];
// The save thumbnail of the last makeScreenShot (null when none).
extern Image* g_pScreenShot;

inline Sprite** spriteBuffer(int spriteNumber, int buffer) { return &g_apSprite[spriteNumber * 2 + buffer]; }
inline Sprite** frontSprite(int spriteNumber) {
  return spriteBuffer(spriteNumber, g_aSpriteSlot[spriteNumber].bufferIndex);
}
inline Sprite** backSprite(int spriteNumber) {
  return spriteBuffer(spriteNumber, g_aSpriteSlot[spriteNumber].bufferIndex ^ 1);
}
// The buffer holding the sprite's newest properties: the back one while a property or image change
// waits for the commit (the setters write there), else the front one, which the commit made equal.
// What a script placed before its next draw is read here; the front is what is on the screen.
inline Sprite** newestSprite(int spriteNumber) {
  Sprite** back = backSprite(spriteNumber);
  const bool pending = (g_aSpriteSlot[spriteNumber].changeFlags & (kChangeProperty | kChangeImage)) != 0;
  return pending && *back ? back : frontSprite(spriteNumber);
}
inline uint8_t& sourceKind(SpriteSlot& slot) { return reinterpret_cast<uint8_t&>(slot.fontFace[0]); }
inline uint8_t sourceKind(const SpriteSlot& slot) { return uint8_t(slot.fontFace[0]); }
// A text sprite (ssp, logsp, or one a save restored): its name is its text, not a file.
inline bool isTextSprite(const SpriteSlot& slot) { return slot.textKind != 0; }
// A picture its name's file gives back as it is (sp, sp_cut, sp_st), unlike a text, a movie, a
// group or a page picture.
inline bool showsFilePicture(const SpriteSlot& slot) {
  return !isTextSprite(slot) && (sourceKind(slot) == kSourceLoaded || sourceKind(slot) == kSourceSwitched);
}
// The slot now shows a picture made another way than from a text: its source kind is set and what
// a text sprite kept (face, size, style, colours) goes, so nothing takes it for a text sprite.
void setSourceKind(SpriteSlot& slot, uint8_t kind);
// The slot's picture changes: the next picture's clip and effects become the shown one's.
void keepPictureLoad(SpriteSlot& slot);
// A cross-fade starts from the slot's present picture: remembered before the slot names the new one.
void rememberFadingPicture(SpriteSlot& slot);
// Copies text into a fixed text field of capacity bytes, cut before a double-byte character that
// would not fit whole.
void copySlotText(char* field, size_t capacity, const std::string& text);
// The sprite number followed by the text, through the error report.
void reportSprite(int spriteNumber, const char* text);
// "<n> 画像が読み込まれていません": boxed, unless the sprite is empty because a damaged archive lost
// its picture (told once already): then it goes to the log alone.
void reportSpriteNotLoaded(int spriteNumber);

// The common first step of every new image: a sprite marked to vanish with its motion is deleted
// now; otherwise a running animation stream gives way to the new image.
void retireSprite(int spriteNumber, SpriteSlot* slot);
int loadSprite(const int* spriteNumber, SpriteSlot* slot, const char* path, int kind, int cellCode);
void setSpriteImage(Sprite** back, Sprite** front, SpriteSlot* slot, const int* spriteNumber, int kind);
// Fills the slot of a text sprite of the kind (kTextSpriteLine, or kTextSpriteLog of lines lines).
void setTextSpriteSlot(SpriteSlot* slot, const char* text, int32_t textKind = kTextSpriteLine, int32_t lines = 0);
void switchSpriteBuffer(Sprite** buffer, Sprite** other, const int* spriteNumber, int kind);
void replaceSpriteImage(Sprite** buffer, const int* spriteNumber, int kind);
int allocSpriteBuffer(Sprite** buffer, Sprite** other, SpriteSlot* slot, const int* spriteNumber, int group);
int setSpriteImageSwitch(const char* path, Sprite** back, Sprite** front, SpriteSlot* slot,
                         const int* spriteNumber, int kind, int* width, int* height);
int switchSpriteImage(const int* spriteNumber, const char* path, int kind, int width, int height,
                      int crossfadeMs, int delayMs);

void commitSprite();
// One slot's pending change (the commit's walk and applySpriteChangeNow).
void applySpriteChange(const int* spriteNumber, SpriteSlot* slot);
void applySpriteChangeNow(const int* spriteNumber, SpriteSlot* slot);
void updateSpriteFrame();
// For the animation-stream step of the frame update: the buffer a stream of the sprite writes its
// frames into (the back one while a new image is pending, else the front); null when the sprite
// has no image, after reporting " 画像が読み込まれていません(ifList)" and flagging its delete.
Sprite** animStreamTarget(int spriteNumber);
void clearSpriteAll();
int makeScreenShot(int width, int height, int crop16x9);

// Later subsystems plug in here: motions (one step per MotionType), the animation streams, the
// delayed sounds, the motion lists and the buttons of a deleted sprite. Null: nothing.
extern void (*g_pfnUpdateMotionType)(int type, uint32_t now);
extern void (*g_pfnUpdateAnimStreams)(uint32_t now);
extern void (*g_pfnRunPendingSounds)(uint32_t now);
extern void (*g_pfnForgetSpriteMotions)(int spriteNumber);
extern void (*g_pfnForgetSpriteButtons)(int spriteNumber);
// A sprite bound to a button moved: the button's rectangle follows (back buffer, queued motions).
extern void (*g_pfnUpdateBtnRect)(int spriteNumber);
extern bool (*g_pfnSpriteHasAnimStream)(int spriteNumber, int* state);
// Stops and removes the sprite's animation stream (a new image retires the old content).
extern void (*g_pfnStopAnimStream)(int spriteNumber);
// The whole-table resets of clearSpriteAll: every animation stream, every motion list, the
// delayed sounds.
extern void (*g_pfnClearAnimStreams)();
extern void (*g_pfnClearSpriteMotions)();
extern void (*g_pfnClearPendingSounds)();
// Motion S of the image switch. Add an entry the ordinary way (type, sprite, end value, second
// value, duration, easing, flags word); append a delayed switch entry directly to the S list
// (start time, cross-fade time | 2, path); finish a running S list whose current entry has a
// nonzero repeat count without applying a value and clear its mask bit. Until the motion code
// sets them, a delayed switch happens at once and a cross-fade becomes a plain switch.
extern void (*g_pfnAddSpriteMotion)(int type, int spriteNumber, int endValue, int secondValue,
                                    uint32_t duration, int easing, uint32_t flags);
extern void (*g_pfnQueueSpriteSwitch)(int spriteNumber, uint32_t startTime, uint32_t duration,
                                      const char* path);
extern void (*g_pfnFinishSwitchMotion)(int spriteNumber);
constexpr int kMotionS = 11;
// Text-sprite style set by ssp_set.
struct TextSpriteStyle {
  char face[32];
  int32_t size;
  int32_t style;
  uint32_t color[3];
};
extern TextSpriteStyle g_textSpriteStyle;
