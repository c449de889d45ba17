// Pictures generated for the TLG tests: gradients with noise, flat areas and varying alpha.
#pragma once
#include <cstdint>
#include <memory>
#include <random>

#include "image/image.h"
#include "tests/image/image_test_util.h"

using ImagePtr = std::unique_ptr<Image, ImageDeleter>;

// A gradient with noise in its lower half, a flat band in its upper part, and alpha varying.
inline ImagePtr makeTestPicture(int width, int height, unsigned seed) {
  ImagePtr image(createImage(width, height, 32));
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint32_t noise = y >= height / 2 ? random() : 0;
      uint8_t b = uint8_t(x * 255 / width + (noise & 7));
      uint8_t g = uint8_t(y * 255 / height + (noise >> 3 & 15));
      uint8_t r = uint8_t((x + y) * 3 + (noise >> 7 & 3));
      uint8_t a = uint8_t(y < height / 4 ? 255 : x * 7 + (noise >> 9 & 1));
      if (y < height / 3 && x < width / 2) b = g = r = 0x40;  // a flat area
      image->pixels[size_t(y) * width + x] = uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    }
  return image;
}

// A picture of random bytes, which no coder can compress.
inline ImagePtr makeNoisePicture(int width, int height, unsigned seed) {
  ImagePtr image(createImage(width, height, 32));
  std::mt19937 random(seed);
  for (int i = 0; i < width * height; ++i) image->pixels[i] = random();
  return image;
}

// What a pixel reads back as after a save at `bits`: grey from blue at 8, opaque at 24.
inline uint32_t expectedAfterSave(uint32_t pixel, int bits) {
  if (bits == 8) return 0xFF000000u | (pixel & 0xFF) * 0x010101u;
  if (bits == 24) return pixel | 0xFF000000u;
  return pixel;
}
