// Fuzzing target: the first frame of an animation file as the backlog reads it for its page
// pictures, from a game file.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "fuzz/picture_decoding.h"
#include "sprite/movie_first_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::startFuzzing();
  fuzz::writeScratchFile("movie/a.avi", std::string_view(reinterpret_cast<const char*>(data), size));
  Image* frame = nullptr;
  const int result = loadMovieFirstFrame("movie/a.avi", &frame);
  if (frame) {
    if (result != 1) std::abort();
    fuzz::checkPicture(frame);
    freeImage(&frame);
  }
  fuzz::clearScratchFolder();
  return 0;
}
