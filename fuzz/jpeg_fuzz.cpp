// Fuzzing target: the JPEG reader with its layer record and alpha extension, and the decoders of
// the three alpha-plane encodings (each given the whole input).
#include <climits>
#include <cstdlib>

#include "fuzz/picture_decoding.h"
#include "image/jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::decodePicture(loadJpegImage, data, size);
  if (size > size_t(INT_MAX)) return 0;
  const int length = int(size);
  int width = 0, height = 0;
  std::free(decodeJpegAlpha(data, length, &width, &height));
  std::free(decodePngAlpha(data, length, &width, &height));
  std::free(inflateAlphaPlane(data, length, 64 * 48));
  findJpegApp2(data, size);
  return 0;
}
