// SMBIOS structure tables made at test time: Memory Device entries with the size and speed
// encodings firmware writes, other entries around them, and the end-of-table entry.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace smbios {

// A Memory Device entry (type 17); length is the formatted part's (0x5C: every field below).
struct MemoryDevice {
  uint16_t size = 0;  // 0 empty slot, 0xFFFF unknown, 0x7FFF extended, bit 15 KB
  uint16_t speed = 0;
  uint32_t extendedSize = 0;
  uint16_t configuredSpeed = 0;
  uint32_t extendedSpeed = 0, extendedConfiguredSpeed = 0;
  uint8_t length = 0x5C;
  std::vector<std::string> strings = {"DIMM 0", "BANK 0"};
};
std::string memoryDevice(const MemoryDevice& device);
// Any entry: its formatted part after the 4-byte header, then its strings.
std::string entry(uint8_t type, const std::string& formatted, const std::vector<std::string>& strings);
// The end-of-table entry (type 127).
std::string endOfTable();

}  // namespace smbios
