// Fuzzing target: the BMP picture reader.
#include "fuzz/picture_decoding.h"
#include "image/bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::decodePicture(loadBmpImage, data, size);
}
