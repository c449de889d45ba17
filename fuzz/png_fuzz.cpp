// Fuzzing target: the PNG picture reader.
#include "fuzz/picture_decoding.h"
#include "image/png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::decodePicture(loadPngImage, data, size);
}
