// Fuzzing target: an animation file (AVI, "MJPG", "THOR") opened as sp_ani opens it, whole and
// header-only as the disk stream reads it, its frame list decoded by the image-list thread run in
// place, and the embedded sound read from its range of the file.
#include <cstdint>
#include <string_view>

#include "display/engine_hooks.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/picture_decoding.h"
#include "fuzz/sound_playing.h"
#include "sprite/anim_sprite.h"
#include "sprite/anim_stream.h"

namespace {

constexpr int kSprite = 7;
constexpr const char* kName = "movie/a.mjpg";

void openAndDecode(int type, int frameRate) {
  AnimStream* s = animStreamFor(kSprite);
  s->reset();
  s->sprite = kSprite;
  s->type = type;
  s->frameRate = frameRate;
  s->repeatCount = 1;
  int width = 0, height = 0, hiRes = 0;
  if (openAnimStream(kSprite, kName, &width, &height, &hiRes)) {
    if (s->soundLength != 0) fuzz::playSoundRange(kName, kOwnHeaderBytes, s->soundLength);
    // The image-list thread decodes every frame once and ends; run here, it needs no clock.
    if (type == 0) {
      s->startTime = getTime();
      bufferThread0(s);
      for (uint32_t i = 0; i < s->frameSlots; ++i)
        if (const Image* frame = s->frameAt(i)) fuzz::checkPicture(frame);
    }
  }
  stopSpriteAnimStream(kSprite);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::startSound();
  fuzz::writeScratchFile(kName, std::string_view(reinterpret_cast<const char*>(data), size));
  openAndDecode(0, 0);
  openAndDecode(2, 24);
  flushAnimReports();
  fuzz::clearScratchFolder();
  return 0;
}
