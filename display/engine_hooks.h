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
struct ScriptPosition;


// Time after which auto mode may advance; 0 none.
extern uint32_t g_dwAutoAdvanceTime;
// Makes the next draw2 present.
extern int g_nFrameDirty;

// The button records, the map the event reader walks (sprite number -> button) and the view of a
// button's sprite that the hit test reads.
#include "commands/button_commands.h"
// Fills the view of a sprite's front buffer; false when the sprite shows nothing. Installed at start-up.
extern bool (*g_pfnGetSpriteHitView)(int spriteNumber, SpriteHitView& out);

// Find dialog (find command): open while g_bFindDialogOpen, the flags and find text of its last
// request (copied from the record its message carries).
extern int g_bFindDialogOpen;
extern uint32_t g_nFindFlags;
extern std::string g_strFindText;
#include "platform/ui/find_dialog.h"
using platform::FR_DIALOGTERM;

// Multimedia time in ms (wraps; compare by signed difference). Tests may replace it.
extern uint32_t (*g_pfnGetTime)();
inline uint32_t getTime() { return g_pfnGetTime(); }

// Sets the dirty flag of every child sprite in both buffers, so child positions are recomputed.
void markChildSpritesDirty();
// The same for every sprite: a sprite's matrices are made for the screen's size and aspect, and a
// new screen shape needs them made again (the picture would be stretched otherwise).
void markAllSpritesDirty();
// The image cache's loader: a new Image owned by the caller, or null (reported).
#include "sprite/image_cache.h"
// Reads a game file whole through the archives or from disk (loadFile); false after its report.
bool readGameFile(const char* path, std::vector<uint8_t>& out);
// The error report (errorc): the text with the script position, in a box when showBox is set.
void reportError(const std::string& sjisText, int showBox);
// The same at a position taken earlier (errorcAt): what a command started and a thread reports later.
void reportErrorAt(const ScriptPosition& at, const std::string& sjisText, int showBox);
// The same report written to the log only: what a windowed game's player would never see.
void logError(const std::string& sjisText);
// Tests watch reports through this (null: none).
extern void (*g_pfnReportObserver)(const std::string& sjisText);
