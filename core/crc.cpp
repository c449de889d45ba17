// CRC-32 through zlib (the same model, and faster than a table loop); CRC-64/WE sliced by eight.
#include "core/crc.h"

#include <zlib.h>

#include <array>
#include <cstring>

namespace {

// Computes the two checksums used as keys. CRC-32 is handed to zlib; CRC-64 runs most significant
// bit first over tables built at compile time, eight bytes a round and then byte by byte, with the
// register inverted at the start and end.
constexpr uint64_t kCrc64Poly = 0x42F0E1EBA9EA3693ull;

using Crc64Tables = std::array<std::array<uint64_t, 256>, 8>;

// tables[k][b]: the effect of byte b followed by k zero bytes.
constexpr Crc64Tables makeCrc64Tables() {
  Crc64Tables t{};
  for (uint64_t b = 0; b < 256; ++b) {
    uint64_t c = b << 56;
    for (int i = 0; i < 8; ++i) c = (c & (1ull << 63)) ? (c << 1) ^ kCrc64Poly : c << 1;
    t[0][b] = c;
  }
  // Each table pushes the one before it through one more zero byte.
  for (int k = 1; k < 8; ++k)
    for (int b = 0; b < 256; ++b) t[k][b] = (t[k - 1][b] << 8) ^ t[0][t[k - 1][b] >> 56];
  return t;
}

constexpr Crc64Tables kCrc64 = makeCrc64Tables();

uint64_t loadBigEndian64(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  // The swap puts the first byte in memory on top, assuming a little-endian machine.
  return __builtin_bswap64(v);
}

}  // namespace

uint32_t crc32_hash2(const void* data, uint32_t size) {
  if (size == 0) return 0;
  return uint32_t(crc32(0, static_cast<const Bytef*>(data), size));
}

uint32_t crc32_hash(const char* text) { return crc32_hash2(text, uint32_t(std::strlen(text))); }

uint64_t crc64Buffer(const void* data, uint32_t size) {
  auto p = static_cast<const unsigned char*>(data);
  uint64_t c = ~0ull;
  for (; size >= 8; size -= 8, p += 8) {
    // The top byte has seven bytes after it in the block, hence table 7; the last has none, hence
    // table 0.
    uint64_t x = c ^ loadBigEndian64(p);
    c = kCrc64[7][x >> 56] ^ kCrc64[6][(x >> 48) & 0xFF] ^ kCrc64[5][(x >> 40) & 0xFF] ^
        kCrc64[4][(x >> 32) & 0xFF] ^ kCrc64[3][(x >> 24) & 0xFF] ^ kCrc64[2][(x >> 16) & 0xFF] ^
        kCrc64[1][(x >> 8) & 0xFF] ^ kCrc64[0][x & 0xFF];
  }
  // The 0 to 7 bytes left over: 19 bytes make two rounds above and three here.
  for (; size > 0; --size, ++p) c = (c << 8) ^ kCrc64[0][((c >> 56) ^ *p) & 0xFF];
  return ~c;
}

uint64_t crc64String(const char* text) { return crc64Buffer(text, uint32_t(std::strlen(text))); }
