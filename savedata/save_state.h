// Save-data state words the main loop reads and writes: play-time start, replay and restore modes
// and the rollback depth (the settings, among them the read-text skip settings, are in the store).
#pragma once
#include <cstdint>
#include <string>

#include "savedata/settings_store.h"

extern uint32_t g_dwStartTime;
extern int32_t g_nRestoreMode;
extern uint64_t g_idReplayScript;
extern int32_t g_nReplayLine;
extern int32_t g_nSaveStackDepth;

// Writes the settings file at g_szSettingPath (the main loop's exit-time write).
void saveSetting();
// Completes a restored state: the position restarts at the slot's line (see the save-state reader).
void restoreAfterLoad();
