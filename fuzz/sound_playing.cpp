// Opens, reads and seeks one sound input on a channel without playing it.
#include "fuzz/sound_playing.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "savedata/settings_store.h"
#include "sound/sound_channel.h"
#include "sound/sound_services.h"

namespace fuzz {
namespace {

// A file of a few kilobytes decodes to at most some megabytes: reading stops after this many
// halves even where the decoder would go on.
constexpr int kMaxHalves = 64;

void readHalves(SoundChannel& ch, std::vector<uint8_t>& half) {
  for (int i = 0; i < kMaxHalves; ++i) {
    int got = ch.formatOps->read(ch, half.data(), int(half.size()));
    if (got <= 0) break;
    if (got > int(half.size())) std::abort();
  }
}

}  // namespace

void startSound() {
  static bool started = false;
  if (started) return;
  started = true;
  loadPlugins();
  resetSettings();
  createSoundDevice(44100);
  for (int i = 0; i < kSoundChannelCount; ++i) initChannel(&g_soundDevice, i);
}

void playSoundRange(const char* name, int offset, int length) {
  startSound();
  SoundChannel& ch = g_aSoundChannel[0];
  if (ch.openSound(name, offset, length)) {
    std::vector<uint8_t> half(size_t(ch.halfBytes));
    readHalves(ch, half);
    ch.totalSample();
    ch.totalTime();
    ch.formatOps->seekSample(ch, std::max(ch.loopStartSample.load(), 0));
    readHalves(ch, half);
    ch.formatOps->seekTime(ch, 1);
    ch.nowTime();
    ch.nowSample();
    ch.closeSound();
  }
  takeSoundReports();
}

int playSoundInput(const char* name, const uint8_t* data, size_t size) {
  startSound();
  writeScratchFile(name, std::string_view(reinterpret_cast<const char*>(data), size));
  playSoundRange(name, 0, 0);
  clearScratchFolder();
  return 0;
}

}  // namespace fuzz
