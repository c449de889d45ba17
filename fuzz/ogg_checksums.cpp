// The Ogg page checksum (CRC-32, polynomial 0x04C11DB7, not reflected, no final inversion) over
// each page with its checksum field taken as zero.
#include "fuzz/ogg_checksums.h"

#include <array>
#include <cstdint>

namespace fuzz {
namespace {

constexpr size_t kHeaderBytes = 27, kChecksumAt = 22, kSegmentsAt = 26;

const std::array<uint32_t, 256>& table() {
  static const std::array<uint32_t, 256> t = [] {
    std::array<uint32_t, 256> out{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int bit = 0; bit < 8; ++bit) r = r & 0x80000000u ? (r << 1) ^ 0x04C11DB7u : r << 1;
      out[i] = r;
    }
    return out;
  }();
  return t;
}

uint32_t pageChecksum(const std::string& bytes, size_t at, size_t length) {
  uint32_t crc = 0;
  for (size_t i = 0; i < length; ++i) {
    const bool field = i >= kChecksumAt && i < kChecksumAt + 4;
    const uint8_t byte = field ? 0 : uint8_t(bytes[at + i]);
    crc = (crc << 8) ^ table()[((crc >> 24) ^ byte) & 0xFF];
  }
  return crc;
}

// The page's whole length, or 0 when it passes the end.
size_t pageLength(const std::string& bytes, size_t at) {
  if (bytes.size() - at < kHeaderBytes) return 0;
  const size_t segments = uint8_t(bytes[at + kSegmentsAt]);
  size_t length = kHeaderBytes + segments;
  if (bytes.size() - at < length) return 0;
  for (size_t i = 0; i < segments; ++i) length += uint8_t(bytes[at + kHeaderBytes + i]);
  return bytes.size() - at < length ? 0 : length;
}

}  // namespace

void fixOggChecksums(std::string& bytes) {
  for (size_t at = bytes.find("OggS"); at != std::string::npos; at = bytes.find("OggS", at + 1)) {
    const size_t length = pageLength(bytes, at);
    if (length == 0) continue;
    const uint32_t crc = pageChecksum(bytes, at, length);
    for (int i = 0; i < 4; ++i) bytes[at + kChecksumAt + size_t(i)] = char(crc >> (8 * i));
  }
}

}  // namespace fuzz
