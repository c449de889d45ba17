// The user settings the window, screen-mode and input code read and change: they live in the
// settings store, which reads and writes the settings file.
#pragma once
#include "savedata/settings_store.h"
