// Save-data state words. The save-state reader fills in restoreAfterLoad; until it exists,
// restoring only re-enters the script position.
#include "savedata/save_state.h"

#include "core/crc.h"
#include "savedata/settings_file.h"
#include "script_runtime/script_state.h"

uint32_t g_dwStartTime = 0;
int32_t g_nRestoreMode = 0;
uint64_t g_idReplayScript = 0;
int32_t g_nReplayLine = 0;
int32_t g_nSaveStackDepth = 0;

void saveSetting() { saveSettingData(); }

void restoreAfterLoad() {
  g_nRestoreMode = 0;
  g_nStatement = 0;
  g_nEndOfLine = 1;
  g_nScriptRequest = 1;
  uint32_t key = crc32_hash("load_lb");
  if (g_mapLabel.count(key)) g_nPendingLabel = key;
}
