// Save-data state words. The settings writer and the save-state reader fill in saveSetting and
// restoreAfterLoad; until they exist, restoring only re-enters the script position.
#include "savedata/save_state.h"

#include "core/crc.h"
#include "script_runtime/script_state.h"

std::string g_szSettingPath;
uint32_t g_dwStartTime = 0;
int32_t g_nRestoreMode = 0;
uint64_t g_idReplayScript = 0;
int32_t g_nReplayLine = 0;
int32_t g_nSaveStackDepth = 0;
int32_t g_nAlreadyReadSkip = 0;
int32_t g_nAlreadyReadAutoSkip = 0;

void saveSetting() {}

void restoreAfterLoad() {
  g_nRestoreMode = 0;
  g_nStatement = 0;
  g_nEndOfLine = 1;
  g_nScriptRequest = 1;
  uint32_t key = crc32_hash("load_lb");
  if (g_mapLabel.count(key)) g_nPendingLabel = key;
}
