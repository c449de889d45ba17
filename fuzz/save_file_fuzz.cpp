// Fuzzing target: a slot file as a shared save brings it (the container in the form its first byte
// chooses, the stack of sections, the restored state), then one step back through the stack.
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/backlog_state.h"
#include "commands/sound_commands.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/script_reset.h"
#include "platform/font/font_catalog.h"
#include "savedata/save_files.h"
#include "savedata/save_state.h"
#include "savedata/settings_store.h"
#include "sprite/sprite_slots.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::initFontconfig();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::startFuzzing();
  fuzz::resetScriptRun();
  g_szSaveFolder = fuzz::scratchFolder() + "save/";
  const int compressed = data[0] & 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  fuzz::writeScratchFile(compressed ? "save/save001.dat" : "save/save001.txt", bytes);
  std::string comment;
  loadSaveText(1, compressed, &comment);
  loadSave(1, compressed);
  popSave(-1);
  clearSpriteAll();
  clearPendingSounds();
  clearBacklog();
  g_strSaveComment.clear();
  g_strSaveStack.clear();
  g_strSaveSnapshot.clear();
  fuzz::clearScratchFolder();
  return 0;
}
