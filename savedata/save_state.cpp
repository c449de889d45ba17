// Save-data state words: play-time start, replay and restore modes and the rollback depth.
#include "savedata/save_state.h"

#include "savedata/settings_file.h"

uint32_t g_dwStartTime = 0;
int32_t g_nRestoreMode = 0;
uint64_t g_idReplayScript = 0;
int32_t g_nReplayLine = 0;
int32_t g_nSaveStackDepth = 0;

bool saveSetting() { return saveSettingData(); }
