// Fuzzing target: the memory modules read from an SMBIOS structure table (the firmware's bytes).
#include <cstdint>
#include <vector>

#include "platform/os/memory_modules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<platform::MemoryModule> modules = platform::parseMemoryModules(data, size);
  // Every module is an entry of its own: a 4-byte header at least and the two zeros after it.
  if (modules.size() > size / 6) __builtin_trap();
  return 0;
}
