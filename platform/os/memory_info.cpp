// Available physical memory from /proc/meminfo.
#include "platform/os/memory_info.h"

#include <cstdio>
#include <cstring>

namespace platform {

uint64_t getAvailablePhysicalMemory() {
  std::FILE* f = std::fopen("/proc/meminfo", "r");
  if (!f) return 0;
  char line[256];
  unsigned long long kib = 0;
  bool found = false;
  // The loop stops at the first line where both the label and the number match; a value of 2048 kB
  // is returned as 2097152 bytes.
  while (!found && std::fgets(line, sizeof line, f))
    found = std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1;
  std::fclose(f);
  return found ? static_cast<uint64_t>(kib) * 1024 : 0;
}

}  // namespace platform
