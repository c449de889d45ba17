// How much physical memory the system can still give out.
#pragma once
#include <cstdint>

namespace platform {

// Bytes of physical memory available (MemAvailable of /proc/meminfo); 0 when unknown.
uint64_t getAvailablePhysicalMemory();

}  // namespace platform
