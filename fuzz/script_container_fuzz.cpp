// Fuzzing target: the script container "script.dat" — its index, every script unpacked and cut
// into lines and statements, and the scan for labels and text blocks.
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "fuzz/script_reset.h"
#include "script_runtime/script_container.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::startFuzzing();
  fuzz::writeScratchFile("script.dat", std::string_view(reinterpret_cast<const char*>(data), size));
  loadLabel();
  fuzz::resetScriptRun();
  fuzz::clearScratchFolder();
  return 0;
}
