// Decodes one input with a picture reader and checks the picture it gives.
#include "fuzz/picture_decoding.h"

#include <climits>
#include <cstdlib>

#include "image/image_files.h"

namespace fuzz {

// Where the pixel sum goes, so the reads are not left out.
volatile uint32_t g_pixelSum;

void checkPicture(const Image* image) {
  if (image->width <= 0 || image->height <= 0 || image->width > kMaxImageSide || image->height > kMaxImageSide)
    std::abort();
  uint32_t sum = 0;
  const size_t count = size_t(image->width) * size_t(image->height);
  for (size_t i = 0; i < count; ++i) sum += image->pixels[i];
  g_pixelSum = sum;
}

int decodePicture(Image* (*reader)(const void* data, int length), const uint8_t* data, size_t size) {
  if (size > size_t(INT_MAX)) return 0;
  Image* image = reader(data, int(size));
  if (!image) return 0;
  checkPicture(image);
  freeImage(&image);
  return 0;
}

}  // namespace fuzz
