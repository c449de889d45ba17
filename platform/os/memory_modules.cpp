// Memory modules from the SMBIOS structure table: the walk over its entries, the size and speed
// encodings of a Memory Device entry, and the table file the kernel exposes.
#include "platform/os/memory_modules.h"

#include <fstream>
#include <optional>

#include "platform/os/byte_reader.h"

namespace platform {
namespace {

constexpr uint32_t kMemoryDevice = 17;
constexpr uint32_t kEndOfTable = 127;
constexpr uint32_t kHeaderBytes = 4;  // type, length, handle
// Real tables hold a few KiB; a larger file is read only this far.
constexpr size_t kMaxTableBytes = size_t{1} << 20;

// Fields of a Memory Device entry; older firmware writes shorter entries without the later ones.
constexpr size_t kSize = 0x0C;
constexpr size_t kSpeed = 0x15;
constexpr size_t kExtendedSize = 0x1C;
constexpr size_t kConfiguredSpeed = 0x20;
constexpr size_t kExtendedSpeed = 0x54;
constexpr size_t kExtendedConfiguredSpeed = 0x58;

std::string g_tablePath;

// The offset after an entry's strings, which end with two zero bytes (two also when there are none).
std::optional<size_t> afterStrings(const ByteReader& table, size_t at) {
  uint32_t a = 0, b = 0;
  for (; table.u8(at, &a) && table.u8(at + 1, &b); ++at)
    if (a == 0 && b == 0) return at + 2;
  return std::nullopt;
}

// The size field: 0 is an empty slot, 0xFFFF unknown, 0x7FFF "see the 32-bit extended size" (in
// MB), and bit 15 counts the rest in KB instead of MB. Nothing for an empty slot.
std::optional<uint32_t> moduleSizeMB(const ByteReader& entry) {
  uint32_t size = 0;
  if (!entry.u16le(kSize, &size) || (size & 0x7FFF) == 0) return std::nullopt;
  if (size == 0xFFFF) return 0;
  uint32_t extended = 0;
  if (size == 0x7FFF && entry.u32le(kExtendedSize, &extended)) return extended & 0x7FFFFFFF;
  if (size & 0x8000) return (size & 0x7FFF) / 1024;
  return size;
}

// A 16-bit speed (MT/s, which the report calls MHz): 0 unknown, 0xFFFF "see the 32-bit field".
uint32_t speedField(const ByteReader& entry, size_t at, size_t extendedAt) {
  uint32_t speed = 0, extended = 0;
  if (!entry.u16le(at, &speed)) return 0;
  if (speed != 0xFFFF) return speed;
  return entry.u32le(extendedAt, &extended) ? extended & 0x7FFFFFFF : 0;
}

void addModule(const ByteReader& entry, std::vector<MemoryModule>& modules) {
  const std::optional<uint32_t> size = moduleSizeMB(entry);
  if (!size) return;
  MemoryModule m;
  m.sizeMB = *size;
  // The module's rated speed, as Windows reports it; the speed it was set to where that is missing.
  m.speedMHz = speedField(entry, kSpeed, kExtendedSpeed);
  if (m.speedMHz == 0) m.speedMHz = speedField(entry, kConfiguredSpeed, kExtendedConfiguredSpeed);
  modules.push_back(m);
}

}  // namespace

std::vector<MemoryModule> parseMemoryModules(const uint8_t* table, size_t length) {
  const ByteReader in(table, length);
  std::vector<MemoryModule> modules;
  size_t at = 0;
  uint32_t type = 0, formatted = 0;
  while (in.u8(at, &type) && in.u8(at + 1, &formatted)) {
    // A length below the header's is no entry; a cut entry has no end of its strings either.
    if (formatted < kHeaderBytes) break;
    const std::optional<size_t> next = afterStrings(in, at + formatted);
    if (!next) break;
    if (type == kMemoryDevice) addModule(ByteReader(in.at(at, formatted), formatted), modules);
    if (type == kEndOfTable) break;
    at = *next;
  }
  return modules;
}

std::vector<MemoryModule> readMemoryModules(const std::string& tablePath) {
  std::ifstream in(tablePath, std::ios::binary);
  if (!in) return {};
  std::vector<uint8_t> bytes(kMaxTableBytes);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return parseMemoryModules(bytes.data(), bytes.size());
}

void setSmbiosTablePath(const std::string& path) { g_tablePath = path; }

const std::string& smbiosTablePath() {
  static const std::string kDefault = kSmbiosTablePath;
  return g_tablePath.empty() ? kDefault : g_tablePath;
}

}  // namespace platform
