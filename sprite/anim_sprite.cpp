// sp_ani's engine work and the opening of a movie for the plug-in.
#include "sprite/anim_sprite.h"

#include <algorithm>
#include <climits>
#include <string>

#include "core/file_access.h"
#include "display/engine_hooks.h"
#include "image/image.h"
#include "savedata/save_state.h"
#include "sound/sound_channel.h"
#include "sprite/anim_stream.h"
#include "sprite/image_cache.h"
#include "sprite/sprite_slots.h"

namespace {

// Starts an animation on a sprite and, for streams with the movie bit set, opens the file that the
// plug-in decodes. playSpriteAnimation ends what the sprite was playing, fills its stream record,
// opens the file, makes a texture of the picture's size and records the path in the slot; movie,
// sound and thread follow in that order. openMovieSprite and startEmbeddedSound take the file name
// from the slot, so they depend on those earlier steps. The thread starts last, once the stream's
// start time is set.
int roundUp32(int v) { return v > INT_MAX - 31 ? v : (v + 31) & ~31; }

bool scrambledEntry(uint64_t key) {
  auto it = g_mapArchive.find(key);
  return it != g_mapArchive.end() && it->second.scrambled;
}

// Plays the container's sound file on the movie channel once, at full volume.
bool startEmbeddedSound(const SpriteSlot& slot, int soundLength) {
  SoundChannel& channel = g_aSoundChannel[kMovieSoundChannel];
  if (!channel.openSound(slot.name, kOwnHeaderBytes, soundLength)) {
    reportError(std::string(slot.name) + " が開けませんでした", 1);
    return false;
  }
  channel.setVolume(100, 0);
  channel.playSound(1, 0, 0);
  return true;
}

}  // namespace

int openMovieSprite(AnimStream* stream, Sprite* sprite, SpriteSlot* slot) {
  if (!stream || !sprite || !slot) return 0;
  MovieContext& m = stream->movie;
  // The context holds a raw file pointer, so it is closed before the assignment below would lose
  // it.
  closeMovieContext(&m);
  m = MovieContext{};
  const std::string name = getHiResName(slot->name, nullptr);
  uint32_t size = 0;
  uint64_t key = 0;
  FilePtr file = openFile(name.c_str(), &size, &key);
  if (!file) {
    reportError(name + "が開けませんでした", 1);
    return 0;
  }
  const uint64_t base = uint64_t(kOwnHeaderBytes) + uint64_t(uint32_t(stream->soundLength));
  const long start = std::ftell(file.get());
  // The frames must begin within the file; this also keeps size minus base, the upper limit for
  // dataLength, from wrapping.
  if (start < 0 || base > size) {
    reportError(name + "が開けませんでした", 1);
    return 0;
  }
  m.fileStart = start;
  m.baseOffset = uint32_t(base);
  // The plug-in reads at its own positions: a scrambled entry is unscrambled read by read.
  if (key != 0 && scrambledEntry(key)) {
    m.scrambledPath = name;
    m.entrySize = size;
  }
  // The stream ends with the file (or the archive entry) whatever the header says.
  m.dataLength = std::min<uint32_t>(stream->dataLength < 0 ? 0u : uint32_t(stream->dataLength), size - uint32_t(base));
  m.lastPosition = -1;
  m.handle = g_TheoraLib.theoralib_m_create ? g_TheoraLib.theoralib_m_create() : nullptr;
  // Sides are rounded up to multiples of 32, so a 321 by 240 sprite gets a 352 by 256 target.
  m.target = createImage(roundUp32(sprite->width), roundUp32(sprite->height), 32);
  // Ownership leaves FilePtr here, so a failure from now on has to go through closeMovieContext.
  m.file = file.release();
  if (!m.target || !g_TheoraLib.load(&m)) {
    closeMovieContext(&m);
    return 0;
  }
  return 1;
}

int playSpriteAnimation(int n, const char* path, int kind, int repeatCount, int streamType, int frameRate,
                        int delayMs) {
  if (n < 0 || n >= kSpriteCount || !path) return 0;
  SpriteSlot& slot = g_aSpriteSlot[n];
  if (slot.deleteAtEnd) {
    slot.changeFlags = kChangeDelete;
    applySpriteChangeNow(&n, &slot);
  }
  // The old playback has to stop before the stream's fields are reset for the new one.
  if (AnimStream* old = findAnimStream(n)) stopAnimStream(old);
  AnimStream* s = animStreamFor(n);
  s->reset();
  s->sprite = n;
  s->repeatCount = repeatCount;
  s->type = streamType;
  s->frameRate = frameRate;
  s->path = path;
  s->effects = slotLoadSettings(slot);
  Sprite** back = backSprite(n);
  Sprite** front = frontSprite(n);
  // While restoring, the animation is not opened: a 1 by 1 sprite takes its place, and the slot
  // gets the path and source kind.
  if (g_nRestoreMode != 0) {
    if (allocSprite(back, 1, 1, 0)) {
      setSpriteImage(back, front, &slot, &n, kind);
      copySlotText(slot.name, sizeof slot.name, path);
      setSourceKind(slot, kSourceAnimation);
    }
    return 1;
  }
  int width = 0, height = 0, hiRes = 0;
  if (!openAnimStream(n, path, &width, &height, &hiRes)) {
    stopAnimStream(s);
    slot.changeFlags = kChangeDelete;
    return 0;
  }
  if (!createSpriteTextured(back, width, height, 2)) {
    reportError(std::to_string(n) + " テクスチャが作れませんでした", 1);
    return 0;
  }
  (*back)->scaleMode = hiRes;
  setSpriteImage(back, front, &slot, &n, kind);
  copySlotText(slot.name, sizeof slot.name, path);
  setSourceKind(slot, kSourceAnimation);
  if (s->type & 4) openMovieSprite(s, *back, &slot);
  if (s->soundLength != 0 && !startEmbeddedSound(slot, s->soundLength)) return 0;
  // A delay of 500 puts the start ahead of the clock, where dueFrame gives 0. The unsigned sum
  // wraps, so -200 moves the start 200 earlier.
  s->startTime = getTime() + uint32_t(delayMs);
  startAnimThread(s);
  return 1;
}
