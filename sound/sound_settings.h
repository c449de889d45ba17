// The sound settings (volumes, mutes, ducking, buffering) live in the settings store; they are
// atomic words there because the streaming threads read them while the main thread changes them.
#pragma once
#include "savedata/settings_store.h"
