// libpng callbacks over memory, and its error handler that returns to the caller's setjmp.
#include "image/png_memory.h"

#include <cstdlib>
#include <cstring>

#include "platform/os/byte_reader.h"

// Connects libpng's error, read and write callbacks to memory held in a PngSource or PngSink, both
// reached through the io pointer. An error leaves by longjmp, so nothing after png_error runs, and
// openPngSink must have filled the sink before the first write.
void pngErrorJump(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void pngWarningIgnore(png_structp, png_const_charp) {}

void pngReadSource(png_structp png, png_bytep out, size_t count) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  if (count > src->length - src->position) png_error(png, "read past the end of the data");
  std::memcpy(out, src->data + src->position, count);
  src->position += count;
}

void pngWriteSink(png_structp png, png_bytep data, size_t count) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  if (count > sink->capacity - sink->size) {
    size_t capacity = sink->capacity;
    while (count > capacity - sink->size) {
      // Tested before doubling so capacity cannot wrap. With capacity 8, size 6 and count 12, it
      // goes 8, 16, and stops at 32 only if 16 - 6 were too small; here 10 < 12, so 32.
      if (capacity > SIZE_MAX / 2) png_error(png, "output too large");
      capacity *= 2;
    }
    // When realloc fails, sink->data still owns the old block, which the caller must release after
    // the jump.
    auto* grown = static_cast<uint8_t*>(std::realloc(sink->data, capacity));
    if (!grown) png_error(png, "out of memory");
    sink->data = grown;
    sink->capacity = capacity;
  }
  std::memcpy(sink->data + sink->size, data, count);
  sink->size += count;
}

bool openPngSink(PngSink* sink, size_t capacity) {
  if (capacity < 1) capacity = 1;
  sink->data = static_cast<uint8_t*>(std::malloc(capacity));
  sink->size = 0;
  sink->capacity = sink->data ? capacity : 0;
  return sink->data != nullptr;
}

bool pngChunksFitData(const void* data, size_t length) {
  ByteReader in(data, length);
  size_t at = 8;
  while (at < length) {
    // Length, type and CRC around the data.
    uint32_t chunkLength = 0;
    const uint8_t* type = in.at(at + 4, 4);
    if (length - at < 12 || !in.u32be(at, &chunkLength) || !type || chunkLength > length - at - 12) return false;
    if (std::memcmp(type, "IEND", 4) == 0) return true;
    at += 12 + size_t(chunkLength);
  }
  return true;
}
