// Small images for the image-operation tests: built from pixel lists, owned by a holder that
// frees them, and read back as pixel lists.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console_capture.h"
#include "image/image.h"

// Owns an Image* and frees it at the end of the test; &holder gives the Image** the operations take.
class ImageHolder {
 public:
  ImageHolder() = default;
  explicit ImageHolder(Image* image) : image_(image) {}
  ~ImageHolder() { freeImage(&image_); }
  ImageHolder(const ImageHolder&) = delete;
  ImageHolder& operator=(const ImageHolder&) = delete;
  Image** operator&() { return &image_; }
  Image* operator->() const { return image_; }
  Image* get() const { return image_; }
  explicit operator bool() const { return image_ != nullptr; }

 private:
  Image* image_ = nullptr;
};

// An image of width x height with the given pixels in row order (repeated when one is given).
inline Image* makeImage(int width, int height, std::vector<uint32_t> pixels, int bpp = 32) {
  Image* image = createImage(width, height, bpp);
  if (!image) return nullptr;
  for (int i = 0; i < image->count; ++i)
    image->pixels[i] = pixels.size() == 1 ? pixels[0] : pixels.at(size_t(i));
  return image;
}

// Pixels i * step + offset for every pixel: distinct values that show where each pixel went.
inline Image* makeNumbered(int width, int height, uint32_t offset = 0xFF000000u, int bpp = 32) {
  Image* image = createImage(width, height, bpp);
  for (int i = 0; i < image->count; ++i) image->pixels[i] = offset + uint32_t(i);
  return image;
}

inline std::vector<uint32_t> pixelsOf(const Image* image) {
  return std::vector<uint32_t>(image->pixels, image->pixels + image->count);
}

inline uint32_t pixelAt(const Image* image, int x, int y) {
  return image->pixels[size_t(y) * size_t(image->width) + size_t(x)];
}

// Runs f with standard output captured and returns what it printed (see capturedConsole).
template <typename F>
std::string capturedOutput(F f) {
  testing::internal::CaptureStdout();
  f();
  return capturedConsole();
}
