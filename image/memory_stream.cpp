// Bounded reading and growable writing of the TLG codecs' byte stream.
#include "image/memory_stream.h"

#include <cstring>

// Keeps one position over a block of bytes, either borrowed for reading or held in owned_ for
// writing. The position stays between 0 and length_, which remaining() relies on for its unsigned
// subtraction. Reads stop at the end, writes extend it, and seeks outside are clamped. A borrowed
// block must outlive its reader.
MemoryStream::MemoryStream(const void* data, size_t length)
    : data_(static_cast<const uint8_t*>(data)), length_(data ? length : 0), writable_(false) {}

MemoryStream::MemoryStream() : data_(nullptr), length_(0), writable_(true) {}

size_t MemoryStream::read(void* out, size_t n) {
  size_t count = n < remaining() ? n : remaining();
  if (count) std::memcpy(out, data_ + position_, count);
  position_ += count;
  return count;
}

bool MemoryStream::readU32(uint32_t* value) {
  if (remaining() < 4) return false;
  const uint8_t* p = data_ + position_;
  *value = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  position_ += 4;
  return true;
}

size_t MemoryStream::write(const void* data, size_t n) {
  if (!writable_ || n == 0) return 0;
  // Writing 4 bytes at position 8 of a 10-byte buffer overwrites 2 and adds 2.
  if (position_ + n > owned_.size()) owned_.resize(position_ + n);
  std::memcpy(owned_.data() + position_, data, n);
  position_ += n;
  // Resizing may have moved the buffer, so the pointer used for reading is taken again.
  data_ = owned_.data();
  if (position_ > length_) length_ = position_;
  return n;
}

void MemoryStream::writeU32(uint32_t value) {
  uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  write(bytes, 4);
}

bool MemoryStream::seek(int64_t offset, Origin origin) {
  int64_t base = origin == FROM_START ? 0 : origin == FROM_POSITION ? int64_t(position_) : int64_t(length_);
  // Offsets come from files: keep the sum from overflowing before it is compared.
  if (offset > int64_t(length_) || offset < -int64_t(length_)) {
    position_ = offset < 0 ? 0 : length_;
    return false;
  }
  int64_t target = base + offset;
  if (target < 0) {
    position_ = 0;
    return false;
  }
  // With length 10 and position 8, an offset of 5 from the position gives 13: the position becomes
  // 10 and the result is false.
  if (target > int64_t(length_)) {
    position_ = length_;
    return false;
  }
  position_ = size_t(target);
  return true;
}

void MemoryStream::append(const MemoryStream& other, size_t from, size_t n) {
  if (from >= other.size()) return;
  // Compared by subtraction, because from + n could wrap round.
  if (n > other.size() - from) n = other.size() - from;
  // Copy first: `other` may be this stream, whose buffer moves when it grows.
  std::vector<uint8_t> bytes(other.data() + from, other.data() + from + n);
  write(bytes.data(), bytes.size());
}
