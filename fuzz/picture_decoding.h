// The body every picture target shares: decode, touch every pixel, release.
#pragma once
#include <cstddef>
#include <cstdint>

#include "image/image.h"

namespace fuzz {

// Aborts on a picture whose size is out of range, and reads every pixel, so a picture whose size
// disagrees with its buffer is caught where it is made.
void checkPicture(const Image* image);
// Runs the reader over the input and reads every pixel of what it gives, so a picture whose size
// disagrees with its buffer is caught where it is made.
int decodePicture(Image* (*reader)(const void* data, int length), const uint8_t* data, size_t size);

}  // namespace fuzz
