// The installed memory modules as the firmware lists them: the Memory Device entries (type 17) of
// the SMBIOS structure table, which Linux exposes under /sys/firmware/dmi/tables.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct MemoryModule {
  uint32_t sizeMB = 0;    // 0 when the table says the size is unknown
  uint32_t speedMHz = 0;  // rated speed, else the configured one; 0 when the table gives neither
};

// Where the kernel exposes the structure table (readable by root; missing in many containers).
inline constexpr const char* kSmbiosTablePath = "/sys/firmware/dmi/tables/DMI";

// The installed modules of a structure table in the order it lists them; empty slots are left out.
// The bytes come from outside: a structure that runs past the end, or whose strings do, ends the
// walk, and only the fields inside an entry's own length are read.
std::vector<MemoryModule> parseMemoryModules(const uint8_t* table, size_t length);
// The modules of the table in a file; none when it cannot be read.
std::vector<MemoryModule> readMemoryModules(const std::string& tablePath);

// Where readSystemFacts reads the table; tests point it at a table of their own (empty: the default).
void setSmbiosTablePath(const std::string& path);
const std::string& smbiosTablePath();

}  // namespace platform
