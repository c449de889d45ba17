// Fuzzing target: a save-state section as a shared save file brings it, read back into the engine
// (no renderer: sprites stop where their pictures would be made). The first byte's low bit is the
// preference for the "File2" position.

#include <cstdint>

#include "commands/backlog_state.h"
#include "commands/sound_commands.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/script_reset.h"
#include "platform/font/font_catalog.h"
#include "savedata/save_state.h"
#include "sprite/sprite_slots.h"

// Text sprites open fonts: fontconfig starts once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::initFontconfig();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::startFuzzing();
  fuzz::resetScriptRun();
  readSaveState(reinterpret_cast<const char*>(data), size, size > 0 ? data[0] & 1 : 0);
  clearSpriteAll();
  clearPendingSounds();
  clearBacklog();
  g_strSaveComment.clear();
  fuzz::clearScratchFolder();
  return 0;
}
