// Fuzzing target: a WAVE file opened, read and sought on a sound channel.
#include "fuzz/sound_playing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::playSoundInput("se.wav", data, size);
}
