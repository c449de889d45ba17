// PNG reading with every transform to 32-bit BGRA, and writing of grey, RGB and RGBA files, with
// the layer fields in text chunks. Every libpng call runs under setjmp; nothing with a destructor
// lives across it.
#include "image/png.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/inflate_limit.h"
#include "image/blend.h"
#include "image/image_console.h"
#include "image/image_files.h"
#include "image/png_memory.h"
#include "platform/os/atomic_file.h"
#include "platform/os/byte_reader.h"

namespace {

// Text to unsigned 32-bit in the given base, as the engine's number parsers read it: blanks
// skipped, then every byte is a digit (letters by their value, other bytes 0).
uint32_t parseUnsigned(const char* text, uint32_t base, bool sign) {
  while (*text == ' ' || *text == '\t') ++text;
  bool negative = false;
  // Without sign, a leading '-' is an ordinary byte worth 0, so "-5" in base 16 reads as 5.
  if (sign && (*text == '+' || *text == '-')) negative = *text++ == '-';
  uint32_t value = 0;
  for (; *text; ++text) {
    unsigned char c = static_cast<unsigned char>(*text);
    // The digit is not compared with the base: "1G" in base 16 gives 1 * 16 + 16 = 32.
    uint32_t digit = c >= '0' && c <= '9'   ? c - '0'
                     : c >= 'a' && c <= 'z' ? c - 'a' + 10
                     : c >= 'A' && c <= 'Z' ? c - 'A' + 10
                                            : 0;
    // Overflow wraps modulo 2^32, so overlong text keeps its low 32 bits.
    value = value * base + digit;
  }
  return negative ? 0u - value : value;
}

// Copies the known keys into the image and ignores others. When a key occurs twice, the later one
// wins. The strings belong to info, so this has to run before info is destroyed.
void readLayerText(Image* image, png_structp png, png_infop info) {
  png_textp text = nullptr;
  int count = 0;
  png_get_text(png, info, &text, &count);
  for (int i = 0; i < count; ++i) {
    const char* key = text[i].key;
    const char* value = text[i].text ? text[i].text : "";
    if (std::strcmp(key, "Name") == 0) {
      // Long names are cut to 255 bytes, which leaves index 255 for the terminator at most.
      size_t n = strnlen(value, 255);
      std::memcpy(image->name, value, n);
      image->name[n] = 0;
    } else if (std::strcmp(key, "Left") == 0) {
      // Reverses the "%X" of the writer: a left of -10 is stored as FFFFFFF6 and becomes -10 again
      // in the cast.
      image->left = int32_t(parseUnsigned(value, 16, false));
    } else if (std::strcmp(key, "Top") == 0) {
      image->top = int32_t(parseUnsigned(value, 16, false));
    } else if (std::strcmp(key, "Mode") == 0) {
      // The writer stores the mode as a signed decimal, so 0xFFFFFFFF comes in as "-1" and wraps
      // back to the same value.
      image->mode = parseUnsigned(value, 10, true);
    }
  }
}

}  // namespace

Image* loadPngImage(const void* data, int length) {
  // The signature and the whole IHDR chunk must be there before anything is read from it.
  if (!data || length < 33) return nullptr;
  ByteReader in(data, size_t(length));
  // The chunk type follows the 8-byte signature and the 4-byte chunk length. The length test above
  // guarantees that these bytes exist.
  const uint8_t* tag = in.at(12, 4);
  uint32_t width, height, colourType;
  if (std::memcmp(tag, "IHDR", 4) != 0 || !in.u32be(16, &width) || !in.u32be(20, &height) ||
      !in.u8(25, &colourType))
    return nullptr;
  if (width == 0 || height == 0 || width > uint32_t(kMaxImageSide) || height > uint32_t(kMaxImageSide))
    return nullptr;
  // Deflate expands at most about 1032 times and a 1-bit row packs 8 pixels a byte: more pixels
  // than that cannot come from this much data.
  if (uint64_t(width) * height > uint64_t(length) * 8 * 1032 + 65536) return nullptr;
  if (!pngChunksFitData(data, size_t(length))) return nullptr;
  // A first value from the colour type alone; the final one is set once libpng has told whether a
  // tRNS chunk adds transparency.
  int provisional = colourType == 2 ? 24 : colourType == 4 || colourType == 6 ? 32 : 8;

  Image* volatile image = createImage(int(width), int(height), provisional);
  if (!image) return nullptr;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngErrorJump, pngWarningIgnore);
  if (!png) {
    Image* doomed = image;
    freeImage(&doomed);
    return nullptr;
  }
  png_infop volatile info = nullptr;
  png_infop volatile endInfo = nullptr;
  PngSource source = {static_cast<const uint8_t*>(data), size_t(length), 0};
  // Every libpng error from here on lands in this branch, which releases whatever exists so far.
  // The image is copied to a plain variable because freeImage needs the address of a non-volatile
  // pointer.
  if (setjmp(png_jmpbuf(png))) {
    png_infop i = info, e = endInfo;
    png_destroy_read_struct(&png, i ? &i : nullptr, e ? &e : nullptr);
    Image* doomed = image;
    freeImage(&doomed);
    return nullptr;
  }
  info = png_create_info_struct(png);
  // Both structures are requested before either is tested, and the recovery branch copes with a
  // null in each.
  endInfo = png_create_info_struct(png);
  if (!info || !endInfo) png_error(png, "no memory");
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  // No chunk (nor a compressed one unpacked) can hold more than this much data gives: a forged
  // chunk length must not make libpng reserve it.
  png_set_chunk_malloc_max(png, png_alloc_size_t(maxInflatedSize(uint64_t(length))));
  png_set_read_fn(png, &source, pngReadSource);
  png_read_info(png, info);
  int bitDepth = png_get_bit_depth(png, info);
  int type = png_get_color_type(png, info);
  if (bitDepth == 16) png_set_strip_16(png);
  // Grey samples are scaled to the full range, so a 1-bit 1 becomes 255. Packing puts small
  // palette indices into a byte each.
  if (bitDepth < 8) {
    if (type == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(png);
    png_set_packing(png);
  }
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  // Known only after png_read_info, which has read the chunks that precede the pixel data.
  bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (transparency) png_set_tRNS_to_alpha(png);
  bool alpha = (type & PNG_COLOR_MASK_ALPHA) != 0;
  // Opaque images get a fourth byte of 255, so that all kinds end up with 4 bytes per pixel.
  if (!alpha && !transparency) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  image->bpp = alpha || transparency ? 32 : 24;
  int passes = png_set_interlace_handling(png);
  // Applies the requested transforms to info; before this call the row size would still be that of
  // the file.
  png_read_update_info(png, info);
  // Rows go straight into the image's pixels, so their size must be exactly 4 * width before the
  // first one is read.
  if (png_get_image_width(png, info) != width || png_get_image_height(png, info) != height ||
      png_get_rowbytes(png, info) != size_t(width) * 4)
    png_error(png, "unexpected row layout");
  // An interlaced file needs seven passes over the same rows, as each pass fills in some of the
  // pixels; other files need one.
  for (int pass = 0; pass < passes; ++pass)
    for (uint32_t y = 0; y < height; ++y)
      png_read_row(png, reinterpret_cast<png_bytep>(image->pixels + size_t(y) * width), nullptr);
  png_read_end(png, endInfo);
  // Uses info, which holds the text found before the pixel data. Text after it lands in endInfo
  // and is not read.
  readLayerText(image, png, info);
  png_infop i = info, e = endInfo;
  png_destroy_read_struct(&png, &i, &e);
  return image;
}

// May change the image: when text is written, its name gets the "png" extension. The buffer is
// malloc'd and passes to the caller on success; *buffer and *size stay untouched on failure.
int encodePngImage(Image* image, int bits, int level, int interlace, void** buffer, int* size) {
  if (!image || !buffer || !size) return 0;
  if (bits == 0) bits = image->bpp;
  // 8 bits or fewer give 1 byte, 9 to 24 give 3, and more give 4, so 16 is written as RGB.
  int bytesPerPixel = bits > 24 ? 4 : bits > 8 ? 3 : 1;
  int colourType = bytesPerPixel == 4 ? PNG_COLOR_TYPE_RGBA : bytesPerPixel == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY;
  size_t width = size_t(image->width), height = size_t(image->height);
  PngSink sink;
  // A first guess; the sink grows when the content does not compress.
  if (!openPngSink(&sink, width * height * size_t(bytesPerPixel) + 1024)) {
    printImageConsole("PNG: メモリを確保出来ませんでした\n");
    return 0;
  }
  uint8_t* row = nullptr;
  // RGBA rows are written directly from the image; the other formats need a row to pack into.
  if (bytesPerPixel != 4) {
    row = static_cast<uint8_t*>(std::malloc(width * size_t(bytesPerPixel)));
    if (!row) {
      std::free(sink.data);
      printImageConsole("malloc line\n");
      return 0;
    }
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngErrorJump, pngWarningIgnore);
  if (!png) {
    std::free(row);
    std::free(sink.data);
    printImageConsole("png_create_write_struct\n");
    return 0;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::free(row);
    std::free(sink.data);
    printImageConsole("png_create_info_struct\n");
    return 0;
  }
  // The text values live in plain arrays: nothing with a destructor across the jump.
  char leftText[16], topText[16], modeText[16];
  png_text text[4];
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::free(row);
    std::free(sink.data);
    return 0;
  }
  png_set_write_fn(png, &sink, pngWriteSink, nullptr);
  // The pixels are stored blue first, and libpng swaps them to the file's red-first order. Grey
  // rows are not affected.
  png_set_bgr(png);
  png_set_compression_level(png, level < 0 ? -1 : level > 9 ? 9 : level);  // -1: zlib default
  png_set_IHDR(png, info, uint32_t(width), uint32_t(height), 8, colourType,
               interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Without a name and with mode 0 no text is written, so left and top are not kept in that case.
  if (image->name[0] || image->mode != 0) {
    replaceNameExtension(image, "png");
    // Makes sure the name is terminated before strlen runs over it.
    image->name[sizeof image->name - 1] = 0;
    std::snprintf(leftText, sizeof leftText, "%X", uint32_t(image->left));
    std::snprintf(topText, sizeof topText, "%X", uint32_t(image->top));
    std::snprintf(modeText, sizeof modeText, "%d", int32_t(image->mode));
    const char* keys[4] = {"Name", "Left", "Top", "Mode"};
    char* values[4] = {image->name, leftText, topText, modeText};
    std::memset(text, 0, sizeof text);
    for (int i = 0; i < 4; ++i) {
      text[i].compression = PNG_TEXT_COMPRESSION_NONE;
      text[i].key = const_cast<char*>(keys[i]);
      text[i].text = values[i];
      text[i].text_length = std::strlen(values[i]);
    }
    // Must come before png_write_info, which puts the text ahead of the pixel data, where
    // loadPngImage looks for it.
    png_set_text(png, info, text, 4);
  }
  png_write_info(png, info);
  int passes = png_set_interlace_handling(png);
  // libpng takes all the rows in each pass and picks the pixels it needs, so rows are packed again
  // every time.
  for (int pass = 0; pass < passes; ++pass) {
    for (size_t y = 0; y < height; ++y) {
      const uint32_t* src = image->pixels + y * width;
      if (bytesPerPixel == 4) {
        png_write_row(png, reinterpret_cast<png_const_bytep>(src));
        continue;
      }
      uint8_t* p = row;
      for (size_t x = 0; x < width; ++x) {
        if (bytesPerPixel == 1) {
          *p++ = greyOfPixel(src[x]);
        } else {
          *p++ = uint8_t(src[x]);
          *p++ = uint8_t(src[x] >> 8);
          *p++ = uint8_t(src[x] >> 16);
        }
      }
      png_write_row(png, row);
    }
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::free(row);
  // The size is returned as an int, so a larger file is given up instead of being cut to a wrong
  // number.
  if (sink.size > size_t(INT32_MAX)) {
    std::free(sink.data);
    return 0;
  }
  *buffer = sink.data;
  *size = int(sink.size);
  return 1;
}

int savePngImage(const char* path, Image* image, int bits, int level, int interlace) {
  if (!image) {
    printImageConsole("PNG: \"%s\" 画像データが空です\n", path ? path : "");
    return 0;
  }
  void* buffer = nullptr;
  int size = 0;
  if (!encodePngImage(image, bits, level, interlace, &buffer, &size)) return 0;
  // A null path is noticed here, after encoding, and ends in the same message as a failed write.
  const bool ok =
      path && platform::writeFileAtomically(path, std::string_view(static_cast<const char*>(buffer), size_t(size)));
  std::free(buffer);
  if (!ok) {
    printImageConsole("PNG: \"%s\" 画像を保存出来ませんでした\n", path ? path : "");
    return 0;
  }
  return 1;
}
