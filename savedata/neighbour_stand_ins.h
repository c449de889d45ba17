// What the settings store and the settings commands call of the window layer and of sound: the
// frame-period words, the cursor loader, the save-folder dialogs and the sound-settings apply.
#pragma once
#include <string>

#include "display/input.h"         // loadCursorFile
#include "display/startup_dialogs.h"  // chooseSaveFolder, getDocumentsSaveFolder, showInheritDialog
#include "display/screen_modes.h"  // g_nFramePeriodMs, g_nFrameRate
#include "sound/sound_channel.h"  // applySoundSettings
