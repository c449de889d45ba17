// Ogg pages of a stream made at test time: where each whole page and its body lie, and page
// checksums set right after bytes were changed (for damaged-stream fixtures and fuzzing inputs,
// whose changed pages would otherwise be dropped by the page check).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

struct OggPageSpan {
  size_t at = 0;      // the "OggS" capture pattern
  size_t body = 0;    // the first byte of the packet data
  size_t length = 0;  // the whole page
  bool continued = false;  // the page begins with the rest of a packet
};

// Every whole page found in bytes, at any offset (pages cut short by the end are left out).
std::vector<OggPageSpan> oggPages(const std::string& bytes);
// Sets the checksum of every whole page to what its contents give.
void fixOggChecksums(std::string& bytes);
