// What the settings store and the settings commands call of the window layer and of sound: the
// frame-period words, the cursor loader, the save-folder dialogs and the sound-settings apply.
// neighbour_stand_ins.cpp gives stand-ins for those not merged yet.
#pragma once
#include <string>

#include "display/input.h"         // loadCursorFile
#include "display/screen_modes.h"  // g_nFramePeriodMs, g_nFrameRate
#include "sound/sound_channel.h"  // applySoundSettings
// g_szSaveDir := the Documents folder, '\', folder1, '\', folder2, '\'.
void getDocumentsSaveFolder(const char* folder1, const char* folder2);
// The first-run question: chooses the base folder and writes "save.dat" in the program folder;
// Cancel sets g_bEndScript and writes nothing.
void chooseSaveFolder(const char* folder1, const char* folder2);
// Lets the user pick another game below the parent folder whose settings to take over; the chosen
// folder (relative to the parent) goes into out, which stays empty when none is taken.
void showInheritDialog(char out[256], const char* parentFolder);
