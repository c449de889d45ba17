// A bounded reader over bytes from a file: every read is checked against the length.
#pragma once
#include <cstddef>
#include <cstdint>

class ByteReader {
 public:
  ByteReader(const void* data, size_t length) : data_(static_cast<const uint8_t*>(data)), length_(data ? length : 0) {}

  size_t length() const { return length_; }
  // True when n bytes exist at offset.
  bool has(size_t offset, size_t n) const { return offset <= length_ && n <= length_ - offset; }
  // The n bytes at offset, or null when they run past the end.
  const uint8_t* at(size_t offset, size_t n) const { return has(offset, n) ? data_ + offset : nullptr; }

  bool u8(size_t offset, uint32_t* v) const {
    if (!has(offset, 1)) return false;
    *v = data_[offset];
    return true;
  }
  bool u16le(size_t offset, uint32_t* v) const {
    if (!has(offset, 2)) return false;
    *v = uint32_t(data_[offset]) | uint32_t(data_[offset + 1]) << 8;
    return true;
  }
  bool u16be(size_t offset, uint32_t* v) const {
    if (!has(offset, 2)) return false;
    *v = uint32_t(data_[offset]) << 8 | uint32_t(data_[offset + 1]);
    return true;
  }
  bool u32le(size_t offset, uint32_t* v) const {
    if (!has(offset, 4)) return false;
    const uint8_t* p = data_ + offset;
    *v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return true;
  }
  bool u32be(size_t offset, uint32_t* v) const {
    if (!has(offset, 4)) return false;
    const uint8_t* p = data_ + offset;
    *v = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
    return true;
  }

 private:
  const uint8_t* data_;
  size_t length_;
};

// Little-endian stores for the writers' headers.
inline void putU16le(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void putU32le(uint8_t* p, uint32_t v) {
  putU16le(p, v);
  putU16le(p + 2, v >> 16);
}
