// Fuzzing target: the text of the settings file, taken as the game's own file (settings, save
// protection and the script's variables) and written back.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "fuzz/script_reset.h"
#include "savedata/settings_file.h"
#include "savedata/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::startFuzzing();
  resetSettings();
  applySettingText(reinterpret_cast<const char*>(data), size, true);
  composeSettingText();
  // Another game's file takes only the settings.
  applySettingText(reinterpret_cast<const char*>(data), size, false);
  resetSettings();
  fuzz::resetScriptRun();
  fuzz::clearScratchFolder();
  return 0;
}
