// What the window and input code reads and calls in other subsystems (script commands, sprites,
// the script runtime, save data, files, the error report), with the least bodies until those land.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The end flag and read word (script runtime), the play modes (commands), the replay mode (save data).
#include "commands/backlog_state.h"
#include "savedata/save_state.h"
#include "script_runtime/script_state.h"

struct Image;


// Time after which auto mode may advance; 0 none.
extern uint32_t g_dwAutoAdvanceTime;
// Makes the next draw2 present.
extern int g_nFrameDirty;

// A script button bound to a sprite.
struct ButtonRecord {
  int number = 0;
  int alphaThreshold = 0;  // 0: the rectangle alone decides
  int arrowKeys = 0;       // 1 up, 2 down, 4 left, 8 right: the button keeps that key itself
  int spriteSlot = -1;     // -1: a free record
  int left = 0, top = 0, right = 0, bottom = 0;
  int centreX = 0, centreY = 0;
  std::string helpText;
};
extern std::vector<ButtonRecord> g_vecButton;
// Registered buttons in order: button number -> index into g_vecButton.
extern std::map<int, int> g_mapButton;

// What the hit test reads of a button's sprite (current buffer).
struct SpriteHitView {
  int flags = 0;             // bit 0: part of the message window
  int imageWidth = 0;
  int imageHeight = 0;
  int scaleMode = 0;         // 2 doubles the byte offset of a pixel
  const uint32_t* pixels = nullptr;
};
// Fills the view of a sprite slot; false when the slot shows nothing. The sprite code sets it.
extern bool (*g_pfnGetSpriteHitView)(int slot, SpriteHitView& out);

// Find dialog (find command): open while g_bFindDialogOpen, its flags and find text.
extern int g_bFindDialogOpen;
extern uint32_t g_nFindFlags;
extern std::string g_strFindText;
constexpr uint32_t FR_DIALOGTERM = 0x40;

// Multimedia time in ms (wraps; compare by signed difference). Tests may replace it.
extern uint32_t (*g_pfnGetTime)();
inline uint32_t getTime() { return g_pfnGetTime(); }

// Sets the dirty flag of every child sprite in both buffers, so child positions are recomputed.
void markChildSpritesDirty();
// The image cache's loader: a new Image owned by the caller, or null (reported).
#include "sprite/image_cache.h"
// Reads a game file whole through the archives or from disk (loadFile); false after its report.
bool readGameFile(const char* path, std::vector<uint8_t>& out);
// The error report (errorc): the text with the script position, in a box when showBox is set.
void reportError(const std::string& sjisText, int showBox);
// Tests watch reports through this (null: none).
extern void (*g_pfnReportObserver)(const std::string& sjisText);
