// Save-data state words the main loop reads and writes: play-time start, replay and restore modes
// and the rollback depth (the settings, among them the read-text skip settings, are in the store).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "savedata/settings_store.h"

extern uint32_t g_dwStartTime;
extern int32_t g_nRestoreMode;
extern uint64_t g_idReplayScript;
extern int32_t g_nReplayLine;
extern int32_t g_nSaveStackDepth;

// The save-state text of the moment makeSave took (empty when none is held).
extern std::string g_strSaveSnapshot;
// The comment stored with the next saved state ("Comment=" line).
extern std::string g_strSaveComment;
// The rollback stack: snapshot sections joined by a back quote and LF, oldest first.
extern std::string g_strSaveStack;

// Takes the save-state text of this moment into g_strSaveSnapshot unless it already holds one.
void makeSave();
// Rebuilds the engine from one save-state section; preferFile2 1 takes the "File2" position.
void readSaveState(const char* text, size_t length, int preferFile2);

// Writes the settings file at g_szSettingPath (the main loop's exit-time write); false after a
// reported failure.
bool saveSetting();
// Ends a jump or a rollback replay: the sprites' pictures and the endless sounds come back and the
// script goes to "load_lb" (savedata/after_load.cpp).
void restoreAfterLoad();
