// Fuzzing target: the data-file container of the engine's own files, read in both of its forms
// into the shared buffer and into a buffer of the caller's.
#include <cstdint>
#include <string_view>

#include "core/file_access.h"
#include "fuzz/fuzz_support.h"
#include "savedata/data_container.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::startFuzzing();
  const std::string path =
      fuzz::writeScratchFile("save/data.dat", std::string_view(reinterpret_cast<const char*>(data), size));
  for (int compressed : {1, 0}) {
    uint32_t length = 0;
    if (loadDataZlib(path.c_str(), compressed, &g_pFileMemory, &length) == 0 && g_pFileMemory[length] != 0)
      __builtin_trap();
    uint8_t* own = nullptr;
    if (loadDataZlib(path.c_str(), compressed, &own, &length) == 0) {
      if (own[length] != 0) __builtin_trap();
      freeMemory(own);
    }
  }
  fuzz::clearScratchFolder();
  return 0;
}
