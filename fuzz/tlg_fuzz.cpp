// Fuzzing target: the TLG0 container or bare TLG5/TLG6 picture reader.
#include "fuzz/picture_decoding.h"
#include "image/tlg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::decodePicture(loadTlgImage, data, size);
}
