// The save-state reader: resets what a snapshot describes and rebuilds the engine from its lines.
#include "savedata/save_state.h"

// Takes nothing back until the full reader lands.
void readSaveState(const char*, size_t, int) { g_strSaveSnapshot.clear(); }
