// Definitions of the backlog ring and the play-mode words.
#include "commands/backlog_state.h"

#include <cstring>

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

void clearBacklog() {
  g_nBacklogPos = 0;
  for (auto& t : g_aBacklogText) t.clear();
  std::memset(g_aBacklogTag, 0, sizeof g_aBacklogTag);
  std::memset(g_aBacklogScript, 0, sizeof g_aBacklogScript);
  std::memset(g_aBacklogScriptLine, 0, sizeof g_aBacklogScriptLine);
  std::memset(g_aBacklogSaveDepth, 0, sizeof g_aBacklogSaveDepth);
  std::memset(g_abBacklogLine, 0, sizeof g_abBacklogLine);
  std::memset(g_abBacklogSave, 0, sizeof g_abBacklogSave);
}
