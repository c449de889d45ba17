// Creation and release of image records.
#include "image/image.h"

#include <cstdlib>
#include <cstring>
#include <new>

// Allocates an image as a zeroed record plus a separate aligned pixel block, and releases both
// together, so callers get a complete image or null.
Image* createImage(int width, int height, int bpp) {
  if (width < 1 || height < 1) return nullptr;
  // (w*h + w)*4 + h bytes, computed wide and refused past 32 bits.
  uint64_t bytes = (uint64_t(width) * uint64_t(height) + uint64_t(width)) * 4 + uint64_t(height);
  if (bytes > 0xFFFFFFFFull) return nullptr;
  auto* image = static_cast<Image*>(std::calloc(1, sizeof(Image)));
  if (!image) return nullptr;
  // aligned_alloc wants a multiple of the alignment: 70 bytes become 80.
  size_t rounded = (size_t(bytes) + 15) & ~size_t(15);
  image->pixels = static_cast<uint32_t*>(std::aligned_alloc(16, rounded));
  if (!image->pixels) {
    std::free(image);
    return nullptr;
  }
  image->width = width;
  image->height = height;
  image->bpp = bpp;
  // The 32-bit limit above keeps this product below 2^30, so it fits an int.
  image->count = width * height;
  // Only the spare tail is cleared; the picture's pixels are indeterminate until the caller writes
  // them.
  std::memset(image->pixels + size_t(width) * size_t(height), 0, size_t(width) * 4 + size_t(height));
  return image;
}

void freeImage(Image** image) {
  if (!image || !*image) return;
  std::free((*image)->pixels);
  std::free(*image);
  *image = nullptr;
}
