// A movie stream held in memory, read through the movie plug-in's read and size callbacks.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

struct MemoryMovie {
  std::string bytes;
  static int32_t read(void* context, void* dest, uint32_t position, int32_t count) {
    auto* m = static_cast<MemoryMovie*>(context);
    if (position >= m->bytes.size() || count <= 0) return 0;
    const size_t n = std::min<size_t>(size_t(count), m->bytes.size() - position);
    std::memcpy(dest, m->bytes.data() + position, n);
    return int32_t(n);
  }
  static uint32_t size(void* context) { return uint32_t(static_cast<MemoryMovie*>(context)->bytes.size()); }
};
