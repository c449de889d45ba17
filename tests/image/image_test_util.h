// Helpers of the image tests: the tables built once, generated pictures and file bytes.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "image/blend.h"
#include "image/image.h"

inline void ensureImageTables() {
  static std::once_flag once;
  std::call_once(once, initImageTables);
}

// An image filled with one pixel value.
inline Image* makeFilledImage(int width, int height, int bpp, uint32_t pixel) {
  Image* image = createImage(width, height, bpp);
  for (int i = 0; image && i < image->count; ++i) image->pixels[i] = pixel;
  return image;
}

// A picture with smooth gradients and, at bpp 32, a varying alpha; the same for the same sizes.
inline Image* makePatternImage(int width, int height, int bpp) {
  Image* image = createImage(width, height, bpp);
  if (!image) return nullptr;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint32_t b = uint32_t(x * 255 / (width > 1 ? width - 1 : 1));
      uint32_t g = uint32_t(y * 255 / (height > 1 ? height - 1 : 1));
      uint32_t r = uint32_t((x + y) * 255 / (width + height));
      uint32_t a = bpp == 32 ? uint32_t((x * 7 + y * 13) & 0xFF) : 0xFF;
      image->pixels[size_t(y) * width + x] = a << 24 | r << 16 | g << 8 | b;
    }
  return image;
}

// Pseudo-random pixels (incompressible content).
inline Image* makeNoiseImage(int width, int height, uint32_t seed) {
  Image* image = createImage(width, height, 32);
  if (!image) return nullptr;
  for (int i = 0; i < image->count; ++i) {
    seed = seed * 1664525u + 1013904223u;
    image->pixels[i] = seed;
  }
  return image;
}

struct ImageDeleter {
  void operator()(Image* image) const { freeImage(&image); }
};

inline std::string bytesOf(const void* data, size_t size) { return std::string(static_cast<const char*>(data), size); }
