// Definitions of the backlog ring and the play-mode words.
#include "commands/backlog_state.h"

#include <algorithm>
#include <cstring>

#include "commands/log_sprites.h"
#include "script_runtime/script_state.h"
#include "sprite/message_layout.h"
#include "sprite/text_object.h"

// Keeps the backlog as parallel arrays under one page index, so the same element of each array
// belongs to the same page. endBacklogPage moves the index on, and formatBacklog starts the ring
// and the message layout afresh.
int g_nBacklogPos = 0;
std::string g_aBacklogText[kBacklogPages];
char g_aBacklogTag[kBacklogPages][256];
uint64_t g_aBacklogScript[kBacklogPages];
uint16_t g_aBacklogScriptLine[kBacklogPages];
uint16_t g_aBacklogSaveDepth[kBacklogPages];
uint8_t g_abBacklogLine[kBacklogPages];
uint8_t g_abBacklogSave[kBacklogPages];
int32_t g_aModeState[4];
int32_t g_nSaveFlag = 0;
int g_nLogCount = 0;

void clearBacklog() {
  g_nBacklogPos = 0;
  for (auto& t : g_aBacklogText) t.clear();
  std::memset(g_aBacklogTag, 0, sizeof g_aBacklogTag);
  std::memset(g_aBacklogScript, 0, sizeof g_aBacklogScript);
  std::memset(g_aBacklogScriptLine, 0, sizeof g_aBacklogScriptLine);
  std::memset(g_aBacklogSaveDepth, 0, sizeof g_aBacklogSaveDepth);
  std::memset(g_abBacklogLine, 0, sizeof g_abBacklogLine);
  std::memset(g_abBacklogSave, 0, sizeof g_abBacklogSave);
  clearLogSprites();
}

void endBacklogPage() {
  // Must run before the index moves, or the sprites would be logged under the next page.
  logPageSprites(g_nBacklogPos);
  g_nLogCount = std::min(g_nLogCount + 1, kBacklogPages);
  // From page 199 the index wraps to 0, where the oldest page is overwritten.
  g_nBacklogPos = (g_nBacklogPos + 1) % kBacklogPages;
  g_aBacklogText[g_nBacklogPos].clear();
  g_aBacklogTag[g_nBacklogPos][0] = 0;
  g_nSpeakerLen = 0;
  resetMessPage();
}

void formatBacklog() {
  clearBacklog();
  // clearBacklog leaves this count alone; the empty current page counts as one.
  g_nLogCount = 1;
  g_nSpeakerLen = 0;
  g_nPageStartLine = 0;
  g_idPageScript = 0;
  g_nMessLine = 0;
  resetMessPage();
  g_strMessText.clearTextChars();
  g_strMessRuby.clearTextChars();
}
