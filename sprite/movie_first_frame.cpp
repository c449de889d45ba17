// The first frame of an animation file: the container's header tells where the frame chunks
// begin (after the 44-byte header and its embedded sound, or at 2048 for AVI), and the first chunk
// must be a frame whose data lies inside the file.
#include "sprite/movie_first_frame.h"

#include <vector>

#include "core/error_report.h"
#include "display/engine_hooks.h"
#include "image/byte_reader.h"
#include "image/image.h"
#include "image/jpeg.h"
#include "image/png.h"

namespace {

constexpr uint32_t word(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}

bool startsJpeg(const ByteReader& r, size_t at) {
  const uint8_t* p = r.at(at, 2);
  return p && p[0] == 0xFF && p[1] == 0xD8;
}

bool startsPng(const ByteReader& r, size_t at) {
  const uint8_t* p = r.at(at, 2);
  return p && p[0] == 0x89 && p[1] == 0x50;
}

// Where the frame chunks begin; false after a report.
bool firstChunkOffset(const ByteReader& r, uint32_t magic, size_t* offset) {
  if (magic == word("RIFF")) {
    *offset = 2048;
    return true;
  }
  uint32_t sound = 0;
  if (magic == word("MJPG") && r.u32le(40, &sound)) {
    *offset = 44 + size_t(sound);
    return true;
  }
  reportError("HEADER FORMAT ERROR", 1);
  return false;
}

}  // namespace

int decodeMovieFirstFrame(const uint8_t* data, size_t size, Image** out) {
  *out = nullptr;
  const ByteReader r(data, size);
  uint32_t magic = 0;
  if (!r.u32le(0, &magic)) {
    reportError("HEADER FORMAT ERROR", 1);
    return 0;
  }
  if (magic == word("THOR")) return 1;  // a Theora movie has no still frame to show
  size_t chunk = 0;
  if (!firstChunkOffset(r, magic, &chunk)) return 0;
  uint32_t id = 0;
  if (r.u32le(chunk, &id) && id == word("EOF ")) return 1;
  if (!r.has(chunk, 8) || id != word("00dc")) {
    reportError("CHUNK READ ERROR", 1);
    return 0;
  }
  // The chunk header is 8 bytes (id, size) or 12 (id, 4 skipped bytes, size).
  size_t dataAt = 0, sizeAt = 0;
  if (startsJpeg(r, chunk + 12)) {
    dataAt = chunk + 12;
    sizeAt = chunk + 8;
  } else if (startsJpeg(r, chunk + 8) || startsPng(r, chunk + 8)) {
    dataAt = chunk + 8;
    sizeAt = chunk + 4;
  } else {
    errord("CHUNK READ ERROR JPEG", 1);
    return 0;
  }
  uint32_t length = 0;
  if (!r.u32le(sizeAt, &length) || length == 0 || length > 0x7FFFFFFF || !r.has(dataAt, length)) {
    reportError("CHUNK READ ERROR", 1);
    return 0;
  }
  const uint8_t* frame = r.at(dataAt, length);
  *out = startsPng(r, dataAt) ? loadPngImage(frame, int(length)) : loadJpegImage(frame, int(length));
  if (!*out) {
    reportError("jpeg デコード出来ませんでした", 1);
    return 0;
  }
  return 1;
}

int loadMovieFirstFrame(const char* path, Image** out) {
  if (!out) return 0;
  *out = nullptr;
  std::vector<uint8_t> file;
  if (!readGameFile(path, file)) return 0;  // reported by the loader
  return decodeMovieFirstFrame(file.data(), file.size(), out);
}
