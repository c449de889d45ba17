// The byte stream the TLG codecs read from and write into: a bounded reader over borrowed bytes,
// or a writer over a buffer of its own that grows as needed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class MemoryStream {
 public:
  enum Origin { FROM_START, FROM_POSITION, FROM_END };

  // A reader over `length` bytes owned by the caller.
  MemoryStream(const void* data, size_t length);
  // A writer; its buffer grows on every write, so nothing is ever cut.
  MemoryStream();

  // Copies up to n bytes; gives the count copied (less at the end of the data).
  size_t read(void* out, size_t n);
  // Reads a little-endian u32; false (and nothing consumed) when fewer than 4 bytes remain.
  bool readU32(uint32_t* value);
  // Writers append or overwrite at the position; bad_alloc escapes to the codec's entry.
  size_t write(const void* data, size_t n);
  void writeU32(uint32_t value);
  void writeU8(uint8_t value) { write(&value, 1); }
  // A target outside the data stops at the nearer end and gives false.
  bool seek(int64_t offset, Origin origin);
  size_t tell() const { return position_; }
  void setPosition(size_t position) { position_ = position < length_ ? position : length_; }
  size_t size() const { return length_; }
  size_t remaining() const { return length_ - position_; }
  // Appends bytes [from, from + n) of another stream's content (clamped to its size).
  void append(const MemoryStream& other, size_t from, size_t n);
  void append(const MemoryStream& other) { append(other, 0, other.size()); }
  const uint8_t* data() const { return data_; }

 private:
  const uint8_t* data_;
  size_t length_;
  size_t position_ = 0;
  bool writable_;
  std::vector<uint8_t> owned_;
};
