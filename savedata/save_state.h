// Save-data state words the main loop reads and writes: the settings path, play-time start, replay
// and restore modes, the rollback depth, and the read-text skip settings.
#pragma once
#include <cstdint>
#include <string>

extern std::string g_szSettingPath;  // empty until loadSetting chose the base folder
extern uint32_t g_dwStartTime;
extern int32_t g_nRestoreMode;
extern uint64_t g_idReplayScript;
extern int32_t g_nReplayLine;
extern int32_t g_nSaveStackDepth;
extern int32_t g_nAlreadyReadSkip;
extern int32_t g_nAlreadyReadAutoSkip;

// Writes the settings file at g_szSettingPath.
void saveSetting();
// Completes a restored state: the position restarts at the slot's line (see the save-state reader).
void restoreAfterLoad();
