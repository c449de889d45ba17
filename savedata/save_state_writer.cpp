// The save-state text: one snapshot of the engine as key=value lines.
#include "savedata/save_state.h"

std::string g_strSaveSnapshot;

// Holds only the script position until the full writer lands.
void makeSave() {
  if (!g_strSaveSnapshot.empty()) return;
  g_strSaveSnapshot = "File=0,0\n";
}
