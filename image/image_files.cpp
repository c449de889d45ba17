// loadImage and saveImage: the reader chosen by magic bytes, the writer by format number, and the
// whole-file output used by every writer.
#include "image/image_files.h"

#include <cstring>

#include "image/bmp.h"
#include "image/jpeg.h"
#include "image/png.h"
#include "image/tlg.h"

// Routes image data to a codec in both directions, by signature when loading and by table index
// when saving. The TLG codec is reached through replaceable pointers that are tested at each call,
// so it can be detached. Small wrappers give the writers one signature and drop the arguments a
// format does not take.
Image* (*g_pfnLoadTlgImage)(const void* data, int length) = loadTlgImage;
int (*g_pfnSaveTlgImage)(const char* path, Image* image, int bits, int tlg6) = saveTlgImage;

Image* loadImage(const void* data, int length) {
  if (!data || length < 2) return nullptr;
  const auto* p = static_cast<const uint8_t*>(data);
  // The bytes are joined low byte first: 'B' 0x42 and 'M' 0x4D give 0x4D42.
  switch (uint32_t(p[0]) | uint32_t(p[1]) << 8) {
    case 0x4C54: return g_pfnLoadTlgImage ? g_pfnLoadTlgImage(data, length) : nullptr;  // "TL"
    case 0x4D42: return loadBmpImage(data, length);   // "BM"
    case 0x5089: return loadPngImage(data, length);   // 0x89 "P"
    case 0xD8FF: return loadJpegImage(data, length);  // 0xFF 0xD8
    default: return nullptr;
  }
}

namespace {

int saveBmpEntry(const char* path, Image* image, int a, int, int) { return saveBmpImage(path, image, a); }
int savePngEntry(const char* path, Image* image, int a, int b, int c) { return savePngImage(path, image, a, b, c); }
int saveJpegEntry(const char* path, Image* image, int a, int b, int c) { return saveJpegImage(path, image, a, b, c); }
int saveTlgEntry(const char* path, Image* image, int a, int b, int) {
  return g_pfnSaveTlgImage ? g_pfnSaveTlgImage(path, image, a, b) : 0;
}

using ImageSaver = int (*)(const char*, Image*, int, int, int);
// The order must match ImageFileFormat, whose values index this table.
const ImageSaver kImageSavers[4] = {saveBmpEntry, savePngEntry, saveJpegEntry, saveTlgEntry};

}  // namespace

int saveImage(const char* path, Image* image, int format, int a, int b, int c) {
  if (format < 0 || format > 3 || !path) return 0;
  return kImageSavers[format](path, image, a, b, c);
}

void replaceNameExtension(Image* image, const char* ext) {
  size_t n = strnlen(image->name, sizeof image->name);
  // An unterminated name gives n = 256 and is refused. For "base.bmp" n is 8, so index 4 must be
  // '.' and bytes 5 to 7 are replaced.
  if (n < 4 || n >= sizeof image->name || image->name[n - 4] != '.') return;
  std::memcpy(image->name + n - 3, ext, 3);
}
