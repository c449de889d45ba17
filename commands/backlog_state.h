// The backlog ring of 200 pages and the play-mode words that the main loop reads and writes.
#pragma once
#include <cstdint>
#include <string>

constexpr int kBacklogPages = 200;
extern int g_nBacklogPos;
extern std::string g_aBacklogText[kBacklogPages];  // a page is empty while its text is
extern char g_aBacklogTag[kBacklogPages][256];     // speaker tag
extern uint64_t g_aBacklogScript[kBacklogPages];
extern uint16_t g_aBacklogScriptLine[kBacklogPages];
extern uint16_t g_aBacklogSaveDepth[kBacklogPages];
extern uint8_t g_abBacklogLine[kBacklogPages];
extern uint8_t g_abBacklogSave[kBacklogPages];
extern int32_t g_aModeState[4];  // fast, skip, auto, pending change code
extern int32_t g_nSaveFlag;
extern int g_nLogCount;  // pages in use: 1 after formatMess, at most 200

// The ring index of a page given as a position plus or minus a count of pages.
inline int wrapBacklogPage(int page) { return ((page % kBacklogPages) + kBacklogPages) % kBacklogPages; }

// Clears the ring (start-up).
void clearBacklog();
// The page end of clearMess and clearMess2: the page logs its visible sprites and view, the ring
// moves on to an empty page and the page's layout counters start again.
void endBacklogPage();
// formatMess: the ring holds one empty page, the message text and ruby are emptied.
void formatBacklog();
