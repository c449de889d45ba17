// .cur/.ico and .ani parsing through a bounded reader: every count, offset and size is checked
// against the bytes given, and a file that does not add up is refused.
#include "platform/window/cursor_file.h"

#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// Walks a borrowed byte range and reads little-endian fields from it. The position never exceeds
// the size, so left() cannot wrap below zero. A read, seek or skip that does not fit returns false
// and leaves the position where it was. Copies share the bytes but move independently, and the
// bytes must outlive them all.
class Reader {
 public:
  Reader() : data_(nullptr), size_(0) {}
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t size() const { return size_; }
  size_t pos() const { return pos_; }
  size_t left() const { return size_ - pos_; }
  bool seek(size_t pos) {
    if (pos > size_) return false;
    pos_ = pos;
    return true;
  }
  // Compares n with what is left instead of adding it to the position first, since a huge n from a
  // file could wrap the sum.
  bool skip(size_t n) { return n <= left() ? (pos_ += n, true) : false; }
  bool u8(uint32_t& v) {
    if (left() < 1) return false;
    v = data_[pos_++];
    return true;
  }
  bool u16(uint32_t& v) {
    if (left() < 2) return false;
    v = static_cast<uint32_t>(data_[pos_]) | (static_cast<uint32_t>(data_[pos_ + 1]) << 8);
    pos_ += 2;
    return true;
  }
  bool u32(uint32_t& v) {
    if (left() < 4) return false;
    // Built byte by byte, so neither the address's alignment nor the host's byte order matters: 28
    // 00 00 00 (hex) gives 40.
    v = static_cast<uint32_t>(data_[pos_]) | (static_cast<uint32_t>(data_[pos_ + 1]) << 8) |
        (static_cast<uint32_t>(data_[pos_ + 2]) << 16) | (static_cast<uint32_t>(data_[pos_ + 3]) << 24);
    pos_ += 4;
    return true;
  }
  bool tag(char out[4]) {
    if (left() < 4) return false;
    std::memcpy(out, data_ + pos_, 4);
    pos_ += 4;
    return true;
  }
  // A sub-reader over the next n bytes.
  bool sub(size_t n, Reader& out) {
    // The sub-reader starts at position 0, so offsets inside it count from its own first byte, and
    // it cannot read into what follows it.
    if (n > left()) return false;
    out = Reader(data_ + pos_, n);
    pos_ += n;
    return true;
  }
  // Does no range check: callers prove the range against size() before they use the pointer.
  const uint8_t* at(size_t pos) const { return data_ + pos; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Returns false so that a parser can report and leave in one statement; a null error drops the
// text.
bool fail(std::string* error, const char* text) {
  if (error) *error = text;
  return false;
}

// One device-independent bitmap of an icon entry: colour bitmap then the 1-bit AND mask.
bool readDib(Reader r, CursorImage& out, std::string* error) {
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (r.size() >= 8 && std::memcmp(r.at(0), kPng, 8) == 0) return fail(error, "PNG cursor images are not supported");
  uint32_t headerSize, width, height2, planes, bpp, compression, sizeImage, xppm, yppm, colorsUsed, important;
  // The fields read here take exactly 40 bytes, the least header size accepted. The chain stops at
  // the first failed read, so no field is used unset.
  if (!r.u32(headerSize) || headerSize < 40 || headerSize > r.size() || !r.u32(width) || !r.u32(height2) ||
      !r.u16(planes) || !r.u16(bpp) || !r.u32(compression) || !r.u32(sizeImage) || !r.u32(xppm) ||
      !r.u32(yppm) || !r.u32(colorsUsed) || !r.u32(important))
    return fail(error, "cursor bitmap header is damaged");
  const int32_t w = static_cast<int32_t>(width), h2 = static_cast<int32_t>(height2);
  // The stored height counts the colour rows and the mask rows together, so a 32 x 32 cursor says
  // 64 and an odd value is refused. The limits also keep the size products below small.
  if (w < 1 || w > 256 || h2 < 2 || h2 > 512 || (h2 & 1)) return fail(error, "cursor bitmap size is not valid");
  const int h = h2 / 2;
  if (compression != 0) return fail(error, "compressed cursor bitmaps are not supported");
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return fail(error, "cursor bit depth is not valid");
  // Steps over whatever a header longer than 40 bytes adds; the palette begins right after it.
  if (!r.seek(headerSize)) return fail(error, "cursor bitmap header is damaged");

  // Zero-filled at the full 256 entries, so a pixel index beyond a short palette gives black
  // instead of a read outside the array.
  uint32_t palette[256] = {};
  if (bpp <= 8) {
    const uint32_t maxColors = 1u << bpp;
    const uint32_t count = colorsUsed == 0 ? maxColors : colorsUsed;
    if (count > maxColors) return fail(error, "cursor palette is too large");
    for (uint32_t i = 0; i < count; ++i)
      if (!r.u32(palette[i])) return fail(error, "cursor palette is cut short");
  }
  // Rows are padded to whole 4-byte units: 33 pixels at 1 bit take 8 bytes, 32 pixels at 24 bits
  // take 96.
  const size_t colorStride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
  const size_t maskStride = ((static_cast<size_t>(w) + 31) / 32) * 4;
  const size_t colorStart = r.pos();
  const size_t maskStart = colorStart + colorStride * static_cast<size_t>(h);
  // Testing maskStart first keeps the subtraction from wrapping. Once this passes, every row the
  // loops below take through at() lies inside the data.
  if (maskStart > r.size() || maskStride * static_cast<size_t>(h) > r.size() - maskStart)
    return fail(error, "cursor bitmap is cut short");

  out.width = w;
  out.height = h;
  out.argb.assign(static_cast<size_t>(w) * h, 0);
  bool anyAlpha = false;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = r.at(colorStart + colorStride * static_cast<size_t>(h - 1 - y));  // bottom-up
    const uint8_t* mask = r.at(maskStart + maskStride * static_cast<size_t>(h - 1 - y));
    for (int x = 0; x < w; ++x) {
      uint32_t bgra = 0;
      switch (bpp) {
        // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1. At 4 bits, an even x
        // is the high half of its byte.
        case 1: bgra = palette[(row[x >> 3] >> (7 - (x & 7))) & 1]; break;
        case 4: bgra = palette[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15]; break;
        case 8: bgra = palette[row[x]]; break;
        case 24: bgra = row[x * 3] | (row[x * 3 + 1] << 8) | (static_cast<uint32_t>(row[x * 3 + 2]) << 16); break;
        case 32:
          bgra = row[x * 4] | (row[x * 4 + 1] << 8) | (static_cast<uint32_t>(row[x * 4 + 2]) << 16) |
                 (static_cast<uint32_t>(row[x * 4 + 3]) << 24);
          if (bgra >> 24) anyAlpha = true;
          break;
      }
      const bool transparent = (mask[x >> 3] >> (7 - (x & 7))) & 1;
      // A 32-bit image with alpha carries its own transparency; otherwise the mask decides.
      uint32_t pixel = bgra & 0x00FFFFFF;
      if (bpp == 32) pixel = bgra;
      // Until a nonzero alpha turns up, a 32-bit pixel goes by the mask too, so an image whose
      // alpha is zero throughout still shows.
      if (bpp != 32 || !anyAlpha) pixel = transparent ? 0 : (pixel | 0xFF000000u);
      out.argb[static_cast<size_t>(y) * w + x] = pixel;
    }
  }
  // A 32-bit image found to have alpha only after earlier pixels: redo with alpha throughout.
  if (bpp == 32 && anyAlpha) {
    for (int y = 0; y < h; ++y) {
      const uint8_t* row = r.at(colorStart + colorStride * static_cast<size_t>(h - 1 - y));
      for (int x = 0; x < w; ++x)
        out.argb[static_cast<size_t>(y) * w + x] = row[x * 4] | (row[x * 4 + 1] << 8) |
                                                   (static_cast<uint32_t>(row[x * 4 + 2]) << 16) |
                                                   (static_cast<uint32_t>(row[x * 4 + 3]) << 24);
    }
  }
  return true;
}

// Chooses one entry, decodes it and adds its hot spot. Entry offsets count from the start of this
// reader, which is the whole file or a single animation frame.
bool readIconDirectory(Reader r, CursorImage& out, std::string* error) {
  uint32_t reserved, type, count;
  if (!r.u16(reserved) || !r.u16(type) || !r.u16(count) || reserved != 0 || (type != 1 && type != 2) || count == 0)
    return fail(error, "not a cursor file");
  int best = -1, bestScore = 0;
  uint32_t bestHotX = 0, bestHotY = 0, bestSize = 0, bestOffset = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t w, h, colors, res, hotX, hotY, bytes, offset;
    if (!r.u8(w) || !r.u8(h) || !r.u8(colors) || !r.u8(res) || !r.u16(hotX) || !r.u16(hotY) || !r.u32(bytes) ||
        !r.u32(offset))
      return fail(error, "cursor directory is cut short");
    // One byte cannot hold 256, so the directory writes it as 0.
    if (w == 0) w = 256;
    if (h == 0) h = 256;
    // Nearest to the usual 32 x 32 cursor.
    const int score = std::abs(static_cast<int>(w) - 32) + std::abs(static_cast<int>(h) - 32);
    // A tie keeps the earlier entry: 16 x 16 and 48 x 48 both score 32, so whichever is listed
    // first wins.
    if (best < 0 || score < bestScore) {
      best = static_cast<int>(i);
      bestScore = score;
      // Only type 2, a cursor, stores a hot spot in these two fields; an icon uses them for other
      // data.
      bestHotX = type == 2 ? hotX : 0;
      bestHotY = type == 2 ? hotY : 0;
      bestSize = bytes;
      bestOffset = offset;
    }
  }
  if (bestOffset > r.size() || bestSize > r.size() - bestOffset) return fail(error, "cursor image lies outside the file");
  Reader image(r.at(bestOffset), bestSize);
  if (!readDib(image, out, error)) return false;
  // Checked against the decoded bitmap, not the directory's size. Each axis falls back alone: x =
  // 40 in a 32-pixel image becomes 0 while a valid y stays.
  out.hotX = static_cast<int>(bestHotX) < out.width ? static_cast<int>(bestHotX) : 0;
  out.hotY = static_cast<int>(bestHotY) < out.height ? static_cast<int>(bestHotY) : 0;
  return true;
}

// Collects the frames and the first sequence step in one pass over the chunks, then decodes a
// single frame as an ordinary cursor file.
bool readAnimated(Reader r, CursorImage& out, std::string* error) {
  char tag[4];
  uint32_t riffSize;
  if (!r.tag(tag) || !r.u32(riffSize) || riffSize < 4 || riffSize > r.left()) return fail(error, "animated cursor is cut short");
  Reader body;
  r.sub(riffSize, body);
  if (!body.tag(tag) || std::memcmp(tag, "ACON", 4) != 0) return fail(error, "not an animated cursor");
  std::vector<Reader> frames;
  uint32_t firstStep = 0;
  bool haveSequence = false;
  // A chunk header takes 8 bytes, so the tag and size reads below cannot fail; a shorter tail is
  // ignored.
  while (body.left() >= 8) {
    uint32_t size = 0;
    body.tag(tag);
    body.u32(size);
    Reader chunk;
    if (!body.sub(size, chunk)) return fail(error, "animated cursor chunk is cut short");
    // The size leaves out the padding byte, so a chunk of 5 bytes occupies 6. A missing pad at the
    // very end is tolerated.
    if (size & 1) body.skip(1);  // chunks are padded to an even length
    if (std::memcmp(tag, "seq ", 4) == 0) {
      // Only the first step matters; a chunk too short to hold one leaves frame 0 chosen.
      haveSequence = chunk.u32(firstStep);
    } else if (std::memcmp(tag, "LIST", 4) == 0) {
      char listType[4];
      if (!chunk.tag(listType) || std::memcmp(listType, "fram", 4) != 0) continue;
      while (chunk.left() >= 8) {
        uint32_t frameSize = 0;
        char frameTag[4];
        chunk.tag(frameTag);
        chunk.u32(frameSize);
        Reader frame;
        if (!chunk.sub(frameSize, frame)) return fail(error, "animated cursor frame is cut short");
        if (frameSize & 1) chunk.skip(1);
        if (std::memcmp(frameTag, "icon", 4) == 0) frames.push_back(frame);
      }
    }
  }
  if (frames.empty()) return fail(error, "animated cursor has no frames");
  // Resolved after the loop, so the sequence may stand before or after the frames. A sequence of
  // 2, 0, 1 picks the third frame.
  const uint32_t index = haveSequence ? firstStep : 0;
  if (index >= frames.size()) return fail(error, "animated cursor sequence names a missing frame");
  // SDL cursors are still pictures: the first frame shown stands for the animation.
  return readIconDirectory(frames[index], out, error);
}

}  // namespace

bool readCursorFile(const uint8_t* data, size_t size, CursorImage& out, std::string* error) {
  // Cleared first, and readDib fills it only after its last check, so a refused file leaves an
  // empty image.
  out = CursorImage{};
  if (!data || size < 6) return fail(error, "cursor file is too short");
  if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0) return readAnimated(Reader(data, size), out, error);
  return readIconDirectory(Reader(data, size), out, error);
}

}  // namespace platform
