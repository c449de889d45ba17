// BMP reading (core and info headers, palette and true-colour rows) and writing.
#include "image/bmp.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "image/blend.h"
#include "image/image_console.h"
#include "image/image_files.h"
#include "platform/os/atomic_file.h"
#include "platform/os/byte_reader.h"

// Bitmap bytes in memory become 32-bit pixels here, and saveBmpImage writes such pixels back to
// disk. The loader settles the header layout, then checks the palette and the whole row area
// against the buffer, and allocates the image only once all of it is present, so a failing exit
// has nothing to free. Both directions flip rows, because a file with positive height starts with
// the bottom row and Image with the top one.
Image* loadBmpImage(const void* data, int length) {
  if (!data || length < 0) return nullptr;
  ByteReader in(data, size_t(length));
  uint32_t headerSize, rowOffset, bitCount, compression = 0;
  int64_t width, height;
  size_t paletteAt, paletteEntry;
  if (!in.u32le(14, &headerSize) || !in.u32le(10, &rowOffset)) return nullptr;
  // The 12-byte core header has unsigned 16-bit sizes and 3-byte palette entries straight after
  // it, at 14 + 12 = 26; the longer headers have signed 32-bit sizes and 4-byte entries.
  if (headerSize <= 12) {
    uint32_t w, h;
    if (!in.u16le(18, &w) || !in.u16le(20, &h) || !in.u16le(24, &bitCount)) return nullptr;
    width = w;
    height = h;
    paletteAt = 26;
    paletteEntry = 3;
  } else {
    uint32_t w, h;
    if (!in.u32le(18, &w) || !in.u32le(22, &h) || !in.u16le(28, &bitCount) || !in.u32le(30, &compression))
      return nullptr;
    if (compression != 0) return nullptr;
    width = int32_t(w);
    height = int32_t(h);
    paletteAt = 14 + size_t(headerSize);
    paletteEntry = 4;
  }
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) return nullptr;
  // Negated in 64 bits, so a height of -2147483648 cannot overflow before it is compared with the
  // limit.
  int64_t rows = height < 0 ? -height : height;
  if (width < 1 || rows < 1 || width > kMaxImageSide || rows > kMaxImageSide) return nullptr;

  uint32_t palette[256] = {};
  if (bitCount <= 8) {
    size_t entries = size_t(1) << bitCount;
    // The full 2, 16 or 256 entries must be present, whatever count the header gives, so no index
    // read from a row can miss the palette.
    const uint8_t* p = in.at(paletteAt, entries * paletteEntry);
    if (!p) return nullptr;
    for (size_t i = 0; i < entries; ++i, p += paletteEntry)
      palette[i] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
  // Rows are padded to whole 32-bit words: 3 pixels of 24 bits give (72 + 31) / 32 = 3 words, 12
  // bytes.
  size_t stride = size_t((width * bitCount + 31) / 32) * 4;
  // This one check covers each row, which is why src in the loop below is used without a null
  // test.
  if (!in.has(rowOffset, stride * size_t(rows))) return nullptr;

  Image* image = createImage(int(width), int(rows), bitCount > 24 ? 32 : 24);
  if (!image) return nullptr;
  for (int64_t y = 0; y < rows; ++y) {
    int64_t fileRow = height > 0 ? rows - 1 - y : y;
    const uint8_t* src = in.at(rowOffset + size_t(fileRow) * stride, stride);
    uint32_t* dst = image->pixels + size_t(y) * size_t(width);
    for (int64_t x = 0; x < width; ++x) {
      switch (bitCount) {
        // The leftmost pixel sits in the highest bit: x = 0 shifts by 7, x = 7 by 0. Likewise at 4
        // bits an even x takes the upper half of the byte.
        case 1: dst[x] = palette[(src[x >> 3] >> (7 - (x & 7))) & 1]; break;
        case 4: dst[x] = palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15]; break;
        case 8: dst[x] = palette[src[x]]; break;
        case 24: {
          const uint8_t* p = src + x * 3;
          dst[x] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
          break;
        }
        default: {
          const uint8_t* p = src + x * 4;
          dst[x] = uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
          break;
        }
      }
    }
  }
  return image;
}

int saveBmpImage(const char* path, Image* image, int bits) {
  if (!image) {
    printImageConsole("BMP: \"%s\" 画像データが空です\n", path ? path : "");
    return 0;
  }
  if (bits == 0) bits = image->bpp;
  if (bits != 8 && bits != 24 && bits != 32) return 0;
  int bytesPerPixel = bits / 8;
  uint64_t stride = (uint64_t(image->width) * bytesPerPixel + 3) & ~uint64_t(3);
  uint64_t imageBytes = stride * uint64_t(image->height);
  uint32_t paletteBytes = bits == 8 ? 1024 : 0;
  platform::AtomicFile out;
  // A size the 32-bit header fields cannot hold is refused like an unwritable file.
  if (imageBytes + paletteBytes + 54 > 0xFFFFFFFFull || !path || !out.open(path)) {
    printImageConsole("BMP: \"%s\" 画像を保存出来ませんでした\n", path ? path : "");
    return 0;
  }
  uint8_t header[54] = {'B', 'M'};
  putU32le(header + 2, uint32_t(paletteBytes + imageBytes + 54));
  // Pixel data starts after the headers, 14 + 40 = 54 bytes, and after the palette if there is
  // one: 1078 at 8 bits.
  putU32le(header + 10, paletteBytes + 54);
  putU32le(header + 14, 40);
  putU32le(header + 18, uint32_t(image->width));
  putU32le(header + 22, uint32_t(image->height));
  putU16le(header + 26, 1);
  putU16le(header + 28, uint32_t(bits));
  putU32le(header + 34, uint32_t(imageBytes));
  out.write(header, sizeof header);
  if (bits == 8) {
    uint8_t palette[1024];
    for (int i = 0; i < 256; ++i) {
      // Entry i is grey i, so the row bytes written below can be the grey values themselves.
      palette[i * 4] = palette[i * 4 + 1] = palette[i * 4 + 2] = uint8_t(i);
      palette[i * 4 + 3] = 0;
    }
    out.write(palette, sizeof palette);
  }
  // One zeroed row buffer, so that the padding bytes are always 0.
  std::unique_ptr<uint8_t, decltype(&std::free)> row(static_cast<uint8_t*>(std::calloc(stride, 1)), &std::free);
  if (!row) {
    printImageConsole("BMP: \"%s\" 画像を保存出来ませんでした\n", path ? path : "");
    return 0;
  }
  // The height was written positive, so the rows have to go out bottom first.
  for (int y = image->height - 1; y >= 0; --y) {
    const uint32_t* src = image->pixels + size_t(y) * size_t(image->width);
    uint8_t* p = row.get();
    for (int x = 0; x < image->width; ++x) {
      uint32_t v = src[x];
      if (bits == 8) {
        *p++ = greyOfPixel(v);
        continue;
      }
      *p++ = uint8_t(v);
      *p++ = uint8_t(v >> 8);
      *p++ = uint8_t(v >> 16);
      if (bits == 32) *p++ = uint8_t(v >> 24);
    }
    if (!out.write(row.get(), stride)) break;
  }
  // Any failed write or close fails the save (the file is then not left behind).
  if (!out.commit()) {
    printImageConsole("BMP: \"%s\" 画像を保存出来ませんでした\n", path ? path : "");
    return 0;
  }
  return 1;
}
