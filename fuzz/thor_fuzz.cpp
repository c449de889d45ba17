// Fuzzing target: a "THOR" movie opened as sp_ani opens it: the container's header, the stream's
// range handed to the movie plug-in through the engine's read callbacks, the plug-in's page walk
// and header read, a few frames decoded and converted (backwards too) and the stream's figures.
// The Ogg page checksums are set right first, so changed pages reach the stream's readers.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_support.h"
#include "sprite/anim_sprite.h"
#include "sprite/anim_stream.h"
#include "sprite/sprite_object.h"
#include "sprite/sprite_slots.h"
#include "sprite/theora_binding.h"
#include "support/ogg_pages.h"

namespace {

constexpr int kSprite = 9;
constexpr const char* kName = "movie/a.thor";
// The engine makes the sprite at the header's size before it opens the movie, and the frame target
// is as large; pictures beyond this are the sprite code's concern, not the movie reader's.
constexpr int kMaxSide = 2048;

void playFrames(void* handle) {
  const uTheoraLib& t = g_TheoraLib;
  const int32_t total = t.theoralib_m_totalframe(handle);
  const uint32_t last = uint32_t(std::clamp(total, 0, 6));
  for (uint32_t frame = 0; frame <= last; ++frame) t.theoralib_m_decodeframe(handle, frame);
  t.theoralib_m_decodeframe(handle, 0);  // back to the start: the stream is opened again
  t.theoralib_m_decodeframe(handle, 2);
  t.theoralib_m_nowframe(handle);
  t.theoralib_m_totaltime(handle);
  TheoraMovieInfo info;
  t.theoralib_m_info(handle, &info);
  for (int32_t i = -1; const char* text = t.theoralib_m_comment(handle, i); ++i) std::fputs(text, stdout);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::loadMoviePlugin();
  std::string file(reinterpret_cast<const char*>(data), size);
  fixOggChecksums(file);
  fuzz::writeScratchFile(kName, file);
  AnimStream* s = animStreamFor(kSprite);
  s->reset();
  s->sprite = kSprite;
  s->type = 2;  // header only: the movie is read through its own file
  int width = 0, height = 0, hiRes = 0;
  if (openAnimStream(kSprite, kName, &width, &height, &hiRes) && (s->type & 4) && width <= kMaxSide &&
      height <= kMaxSide) {
    static Sprite sprite{};
    sprite.width = width;
    sprite.height = height;
    SpriteSlot& slot = g_aSpriteSlot[kSprite];
    std::snprintf(slot.name, sizeof slot.name, "%s", kName);
    if (openMovieSprite(s, &sprite, &slot)) playFrames(s->movie.handle);
  }
  stopSpriteAnimStream(kSprite);
  flushAnimReports();
  fuzz::clearScratchFolder();
  return 0;
}
