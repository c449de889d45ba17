// The Ogg page layout and its checksum (CRC-32, polynomial 0x04C11DB7, not reflected, no final
// inversion) over each page with its checksum field taken as zero.
#include "support/ogg_pages.h"

#include <array>
#include <cstdint>

namespace {

constexpr size_t kHeaderBytes = 27, kTypeAt = 5, kChecksumAt = 22, kSegmentsAt = 26;

// Entry i is what eight shifts leave of byte i placed in the top bits. For i = 1, seven shifts
// give 0x80000000 and the eighth drops that bit and leaves 0x04C11DB7.
const std::array<uint32_t, 256>& crcTable() {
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

uint32_t pageChecksum(const std::string& bytes, const OggPageSpan& page) {
  uint32_t crc = 0;
  for (size_t i = 0; i < page.length; ++i) {
    // Bytes 22 to 25 count as zero, so the result does not depend on the checksum already stored
    // there.
    const bool field = i >= kChecksumAt && i < kChecksumAt + 4;
    const uint8_t byte = field ? 0 : uint8_t(bytes[page.at + i]);
    crc = (crc << 8) ^ crcTable()[((crc >> 24) ^ byte) & 0xFF];
  }
  return crc;
}

// The page at `at`, or false when it passes the end.
bool pageAt(const std::string& bytes, size_t at, OggPageSpan* page) {
  if (bytes.size() - at < kHeaderBytes) return false;
  const size_t segments = uint8_t(bytes[at + kSegmentsAt]);
  size_t length = kHeaderBytes + segments;
  if (bytes.size() - at < length) return false;
  // The body is as long as the segment table's bytes add up to: two segments of 255 and 10 give 27
  // + 2 + 265 = 294. The check above makes sure the whole table can be read.
  for (size_t i = 0; i < segments; ++i) length += uint8_t(bytes[at + kHeaderBytes + i]);
  if (bytes.size() - at < length) return false;
  *page = {at, at + kHeaderBytes + segments, length, (uint8_t(bytes[at + kTypeAt]) & 1) != 0};
  return true;
}

}  // namespace

std::vector<OggPageSpan> oggPages(const std::string& bytes) {
  std::vector<OggPageSpan> pages;
  // The search goes on one byte after each match, so a pattern inside a page's body is tried too.
  for (size_t at = bytes.find("OggS"); at != std::string::npos; at = bytes.find("OggS", at + 1)) {
    OggPageSpan page;
    if (pageAt(bytes, at, &page)) pages.push_back(page);
  }
  return pages;
}

void fixOggChecksums(std::string& bytes) {
  for (const OggPageSpan& page : oggPages(bytes)) {
    const uint32_t crc = pageChecksum(bytes, page);
    // Lowest byte first: 0x04C11DB7 is stored as B7 1D C1 04.
    for (int i = 0; i < 4; ++i) bytes[page.at + kChecksumAt + size_t(i)] = char(crc >> (8 * i));
  }
}
