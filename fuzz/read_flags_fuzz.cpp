// Fuzzing target: the text of the read-text flags file, applied to three loaded scripts.
#include <cstdint>

#include "core/crc.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/seed_names.h"
#include "savedata/read_flags.h"
#include "script_runtime/script_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::startFuzzing();
  fuzz::loadFlagScripts();
  applyAlreadyText(reinterpret_cast<const char*>(data), size);
  composeAlreadyText();
  g_mapScriptInfo.clear();
  fuzz::clearScratchFolder();
  return 0;
}
