// SMBIOS structure tables for the memory-module tests and fuzzing seeds.
#include "support/smbios_tables.h"

namespace smbios {
namespace {

// Builds SMBIOS structures as byte strings: a formatted part filled in at fixed offsets, lowest
// byte first, followed by its string set. The string set is added last, since the length byte
// covers the formatted part alone.
void putLe(std::string& bytes, size_t at, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[at + size_t(i)] = char(value >> (8 * i) & 0xFF);
}

// Each string ends in a zero and one more zero closes the set; an empty set is therefore two
// zeros.
std::string withStrings(std::string bytes, const std::vector<std::string>& strings) {
  for (const std::string& s : strings) bytes += s + '\0';
  if (strings.empty()) bytes += '\0';
  return bytes + '\0';
}

}  // namespace

std::string entry(uint8_t type, const std::string& formatted, const std::vector<std::string>& strings) {
  std::string bytes(4, '\0');
  bytes[0] = char(type);
  bytes[1] = char(4 + formatted.size());
  // The handle follows from the type: type 127 gives 0x117F, stored as 7F 11.
  putLe(bytes, 2, 0x1100 + type, 2);  // handle
  return withStrings(bytes + formatted, strings);
}

std::string memoryDevice(const MemoryDevice& d) {
  std::string bytes(0x5C, '\0');
  bytes[0] = 17;
  bytes[1] = char(d.length);
  putLe(bytes, 0x02, 0x1100, 2);  // handle
  putLe(bytes, 0x08, 64, 2);      // total and data width in bits
  putLe(bytes, 0x0A, 64, 2);
  putLe(bytes, 0x0C, d.size, 2);
  bytes[0x0E] = 0x09;  // DIMM
  bytes[0x10] = 1;     // device locator: string 1
  bytes[0x11] = 2;     // bank locator: string 2
  bytes[0x12] = 0x1A;  // DDR4
  putLe(bytes, 0x15, d.speed, 2);
  putLe(bytes, 0x1C, d.extendedSize, 4);
  putLe(bytes, 0x20, d.configuredSpeed, 2);
  putLe(bytes, 0x54, d.extendedSpeed, 4);
  putLe(bytes, 0x58, d.extendedConfiguredSpeed, 4);
  // The fields are written at full size first, then cut: a length of 0x22 keeps the configured
  // speed at 0x20 and drops both extended speeds.
  bytes.resize(d.length);
  return withStrings(bytes, d.strings);
}

std::string endOfTable() { return entry(127, "", {}); }

}  // namespace smbios
