// The caller's stream as the plug-in reads it: the read and size callbacks with a cursor, and an
// Ogg page source for one logical stream of the file.
#pragma once
#include <ogg/ogg.h>

#include <algorithm>
#include <cstdint>

#include "sprite/theora_abi.h"

namespace theoralib {

struct StreamSource {
  void* context = nullptr;
  TheoraReadFn read = nullptr;
  TheoraSizeFn size = nullptr;
  uint32_t position = 0;

  bool usable() const { return read && size; }
  uint32_t total() const { return size ? size(context) : 0; }
  // Up to count bytes at the cursor; the bytes read (0 at the end or on an error).
  int32_t next(void* dest, int32_t count) {
    const uint32_t end = total();
    if (!read || position >= end || count <= 0) return 0;
    count = int32_t(std::min<uint64_t>(uint64_t(count), end - position));
    int32_t got = read(context, dest, position, count);
    if (got <= 0) return 0;
    got = std::min(got, count);
    position += uint32_t(got);
    return got;
  }
};

// Feeds Ogg pages from a source into a sync state; false when the source has no more bytes.
inline bool nextPage(StreamSource& source, ogg_sync_state& sync, ogg_page* page) {
  for (;;) {
    const int r = ogg_sync_pageout(&sync, page);
    if (r == 1) return true;
    if (r < 0) continue;  // skipped a run of bytes that was not a page
    constexpr int32_t kBlock = 16384;
    char* buffer = ogg_sync_buffer(&sync, kBlock);
    if (!buffer) return false;
    const int32_t got = source.next(buffer, kBlock);
    if (got <= 0) return false;
    ogg_sync_wrote(&sync, got);
  }
}

}  // namespace theoralib
