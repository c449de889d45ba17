// Facts about the machine for the system report: processor identification, memory, operating
// system, model, memory modules, sound devices and the GL adapter, read from cpuid, /proc, /sys,
// uname and SDL.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/memory_modules.h"

namespace platform {

struct CpuIdentity {
  std::string vendor;  // "GenuineIntel", "AuthenticAMD", ...
  std::string brand;   // 48-byte brand text; empty when the extended leaves are missing
  uint32_t leaf1Ecx = 0, leaf1Edx = 0;
};
CpuIdentity readCpuIdentity();

struct SystemFacts {
  std::string programPath;   // the running program's file
  int64_t programTime = -1;  // its last-write time, seconds since the epoch (-1 unknown)
  std::string manufacturer, model;          // /sys/class/dmi/id
  std::string osName, osVersion, osBuild;   // os-release name, kernel release, kernel version
  bool is64Bit = true;
  int64_t freeMemoryKiB = 0, totalMemoryKiB = 0;
  std::vector<MemoryModule> memoryModules;  // none where the firmware's table cannot be read
  int cpuMHz = 0;
  int physicalCores = 0;        // 0 when unknown
  int logicalProcessors = 0;    // processors this process may run on
  std::vector<std::string> soundDevices;
  std::string soundDriver;
  std::string glRenderer, glVendor, glVersion;  // empty without a current GL context
  int64_t videoMemoryBytes = 0;                 // 0 when the driver does not say
  int modeWidth = 0, modeHeight = 0, modeBits = 0, modeRefresh = 0;
};
SystemFacts readSystemFacts();

// Local calendar time of seconds since the epoch: year, month, day, hour, minute, second.
bool localTimeOf(int64_t seconds, int out[6]);

}  // namespace platform
