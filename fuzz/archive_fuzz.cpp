// Fuzzing target: a game archive "arc0.dat" — its index, then the entries the seeds hold, read
// whole and in part through the engine's file access.
#include <cstdint>
#include <string_view>

#include "core/file_access.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/seed_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::startFuzzing();
  fuzz::writeScratchFile("arc0.dat", std::string_view(reinterpret_cast<const char*>(data), size));
  loadArchiveIndex();
  uint8_t* buffer = nullptr;
  uint32_t capacity = 0;
  for (const char* path : fuzz::kArchiveSeedPaths) {
    for (uint32_t want : {0u, 3u}) {
      uint32_t got = want;
      loadFile(path, &buffer, &got, &capacity);
    }
  }
  freeMemory(buffer);
  clearFileIndexes();
  fuzz::clearScratchFolder();
  return 0;
}
