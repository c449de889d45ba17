// Channel levels: group factor, volume law, pan law, fades, voice ducking; the sound device and the
// sound-settings exports. The process-wide sound state is defined here.
#include "sound/sound_channel.h"

#include "core/convert.h"
#include "sound/sound_services.h"
#include "sound/sound_settings.h"

#include <climits>
#include <cmath>
#include <cstring>

// Definition order matters at exit: channels close (emptying the cache of their keys) before the
// cache and the device go.
SoundCache g_mapSoundCache;
SoundDevice g_soundDevice;
std::atomic<int> g_bVoiceDucked{0};
SoundChannel g_aSoundChannel[kSoundChannelCount];

namespace {

struct GroupSettings {
  SoundSetting* volume;
  SoundSetting* mute;
};

// The settings pair of a channel's group.
GroupSettings groupOf(int index) {
  if (index == 0) return {&g_nMovieVolume, &g_nMovieMute};
  if (index <= 2) return {&g_nBgmVolume, &g_nBgmMute};
  if (index <= 9) return {&g_nSeVolume, &g_nSeMute};
  if (index <= 14) return {&g_nSysSeVolume, &g_nSysSeMute};
  if (index <= 19) return {&g_nSysVoVolume, &g_nSysVoMute};
  return {&g_nVoVolume, &g_nVoMute};
}

// 32-bit two's-complement result of an integer expression computed wide.
int wrap32(int64_t v) { return int(int32_t(uint32_t(uint64_t(v)))); }

// One linear fade step: the value at elapsed ms of a fade from start to target over fadeMs.
double fadeValue(int start, int target, uint32_t elapsed, int fadeMs) {
  return double(int64_t(target) - start) * double(elapsed) / double(fadeMs) + double(start);
}

}  // namespace

int soundLevelToVolume(double level) {
  if (level < double(0.005f)) return platform::kVolumeMin;
  return truncToInt(2000.0 * std::log10(level));
}

int SoundChannel::calcDsPan(double p) {
  if (p < 0) {
    if (p < double(-99.995f)) return platform::kPanLeft;
    return truncToInt(2000.0 * std::log10((p + 100.0) / 100.0));
  }
  if (p > double(99.995f)) return platform::kPanRight;
  return truncToInt(-2000.0 * std::log10((100.0 - p) / 100.0));
}

void SoundChannel::recomputeGroupFactor() {
  // Settings come from a file and may hold any 32-bit value: wrap as 32-bit arithmetic would.
  int64_t f = wrap32(int64_t(groupMute.load()) * g_nMasterMute.load());
  f = wrap32(f * g_nMasterVolume.load());
  f = wrap32(f * groupVolume.load());
  groupFactor = int(f / 100);
}

void SoundChannel::applyLevel(double a, double b) {
  std::lock_guard<std::recursive_mutex> g(levelLock);
  if (!pBuffer8) return;
  double level = a * b / 100.0 * (groupFactor.load() / 10000.0);
  pBuffer8->setVolume(soundLevelToVolume(level));  // out-of-range values are refused and ignored
}

void SoundChannel::setVolume(int v, int fadeMs) {
  if (!pBuffer8) return;
  if (v == volume.load() && volumeFadeMs.load() == 0) return;
  if (fadeMs > 1 && state.load() == 0) {
    if (volumeFadeMs.load() != 0) volume = truncToInt(volumeNow.load());
    volumeTarget = v;
    volumeFadeStart = soundNowMs();
    stopAfterFade = 0;
    volumeFadeMs = fadeMs;
    return;
  }
  volumeNow = double(v);
  volumeFadeMs = 0;
  volume = v;
  applyLevel(v, volume2.load());
}

void SoundChannel::setVolume2(int v, int fadeMs) {
  std::lock_guard<std::recursive_mutex> g(levelLock);  // also called by other channels' threads
  if (v == volume2.load() && volume2FadeMs.load() == 0) return;
  if (!pBuffer8) {
    // A closed channel takes the value as it stands: a fade left from its last sound is over.
    volume2Now = double(v);
    volume2FadeMs = 0;
    volume2 = v;
    return;
  }
  if (fadeMs > 1 && state.load() == 0) {
    if (volume2FadeMs.load() != 0) volume2 = truncToInt(volume2Now.load());
    volume2Target = v;
    volume2FadeStart = soundNowMs();
    volume2FadeMs = fadeMs;
    return;
  }
  volume2Now = double(v);
  volume2FadeMs = 0;
  volume2 = v;
  applyLevel(volume.load(), v);
}

void SoundChannel::setPan(int p, int fadeMs) {
  if (!pBuffer8 || (p == pan.load() && panFadeMs.load() == 0)) return;
  if (fadeMs > 1 && state.load() == 0) {
    if (panFadeMs.load() != 0) pan = truncToInt(panNow.load());
    panTarget = p;
    panFadeStart = soundNowMs();
    panFadeMs = fadeMs;
    return;
  }
  panFadeMs = 0;
  pan = p;
  pBuffer8->setPan(calcDsPan(p));
}

void SoundChannel::setGroupVolume(int g) {
  if (g != groupVolume.load()) {
    groupVolume = g;
    recomputeGroupFactor();
  }
  applyLevel(volume.load(), volume2.load());
}

void SoundChannel::setGroupMute(int m) {
  if (m != groupMute.load()) {
    groupMute = m;
    recomputeGroupFactor();
  }
  applyLevel(volume.load(), volume2.load());
}

void SoundChannel::updateVolume() {
  recomputeGroupFactor();
  applyLevel(volume.load(), volume2.load());
}

int SoundChannel::getStatus() const {
  // The fade words are read before the state: the thread sets the state before it ends the fade.
  const bool stopping = stopAfterFade.load() == 1 && volumeFadeMs.load() != 0;
  const int s = state.load();
  return s == 0 && stopping ? 1 : s;
}

bool SoundChannel::stepFades() {
  uint32_t now = soundNowMs();
  if (int ms = panFadeMs.load(); ms != 0) {
    uint32_t elapsed = now - panFadeStart.load();
    if (uint32_t(ms) < elapsed) {
      pan = panTarget.load();
      panNow = double(panTarget.load());
      panFadeMs = 0;
    } else {
      panNow = fadeValue(pan.load(), panTarget.load(), elapsed, ms);
    }
    if (pBuffer8) pBuffer8->setPan(calcDsPan(panNow.load()));
  }
  bool stepped = false;
  double a = volume.load(), b = volume2.load();
  auto stepSecond = [&] {
    int ms2 = volume2FadeMs.load();
    uint32_t elapsed = now - volume2FadeStart.load();
    if (uint32_t(ms2) < elapsed) {
      volume2 = volume2Target.load();
      volume2Now = double(volume2Target.load());
      volume2FadeMs = 0;
    } else {
      volume2Now = fadeValue(volume2.load(), volume2Target.load(), elapsed, ms2);
    }
    b = volume2Now.load();
  };
  if (int ms = volumeFadeMs.load(); ms != 0) {
    uint32_t elapsed = now - volumeFadeStart.load();
    if (uint32_t(ms) < elapsed) {
      const bool stopping = stopAfterFade.load() == 1;
      // Stopping before the fade is over: getStatus never sees a playing channel in between.
      if (stopping) state = 1;
      volume = volumeTarget.load();
      volumeNow = double(volumeTarget.load());
      volumeFadeMs = 0;
      if (stopping) return false;
    } else {
      volumeNow = fadeValue(volume.load(), volumeTarget.load(), elapsed, ms);
    }
    a = volumeNow.load();
    if (volume2FadeMs.load() != 0) stepSecond();
    stepped = true;
  } else if (volume2FadeMs.load() != 0) {
    stepSecond();
    stepped = true;
  }
  if (stepped) applyLevel(a, b);
  return true;
}

void checkVoiceDucking() {
  auto fadeOf = [](int64_t ms) { return int(ms > INT_MAX ? INT_MAX : ms < INT_MIN ? INT_MIN : ms); };
  bool voicePlaying = g_aSoundChannel[kVoiceChannel].state.load() == 0;
  int expected = voicePlaying ? 0 : 1;
  // Whichever thread sees the change first applies it, exactly once.
  if (!g_bVoiceDucked.compare_exchange_strong(expected, voicePlaying ? 1 : 0)) return;
  int fade = g_nFadeVolDown.load();
  if (!voicePlaying) {
    int up = fadeOf(int64_t(fade) * 4);
    for (int i = 1; i <= 2; ++i) g_aSoundChannel[i].setVolume2(g_nBgmMax.load(), up);
    for (int i = 3; i <= 9; ++i) g_aSoundChannel[i].setVolume2(g_nSeMax.load(), up);
    return;
  }
  if (g_nBgmVolDown.load() != 0)
    for (int i = 1; i <= 2; ++i) g_aSoundChannel[i].setVolume2(g_nBgmMin.load(), fade);
  if (g_nSeVolDown.load() != 0)
    for (int i = 3; i <= 9; ++i) g_aSoundChannel[i].setVolume2(g_nSeMin.load(), fade);
}

int createSoundDevice(int /*rate*/) {
  if (g_soundDevice.pDirectSound) return 1;
  g_soundDevice.pUnused = nullptr;
  // The platform device never fails: without output hardware it runs silent on the clock. It needs
  // no window, so there is no cooperative level to set.
  g_soundDevice.pDirectSound = platform::AudioDevice::open();
  if (!g_soundDevice.pDirectSound) {
    reportSoundError("DirectSoundCreate8 " + getDSErrorName(platform::kDsErrNoDriver));
    return 0;
  }
  return 1;
}

platform::AudioDevice** getDirectSound(platform::AudioDevice** out) {
  if (out) *out = g_soundDevice.pDirectSound.get();
  return out;
}

void shutdownSound() {
  for (auto& ch : g_aSoundChannel) {
    ch.closeSound();
    ch.device = nullptr;
  }
  g_soundDevice.pDirectSound.reset();
  g_bVoiceDucked = 0;
}

std::string getDSErrorName(int32_t r) {
  using namespace platform;
  switch (r) {
    case kDsOk: return "DS_OK";
    case kDsNoVirtualization: return "DS_NO_VIRTUALIZATION";
    case kDsErrGeneric: return "DSERR_GENERIC";
    case kDsErrNoInterface: return "DSERR_NOINTERFACE";
    case kDsErrUnsupported: return "DSERR_UNSUPPORTED";
    case kDsErrNoAggregation: return "DSERR_NOAGGREGATION";
    case kDsErrInvalidParam: return "DSERR_INVALIDPARAM";
    case kDsErrOutOfMemory: return "DSERR_OUTOFMEMORY";
    case kDsErrAccessDenied: return "DSERR_ACCESSDENIED";
    case kDsErrAllocated: return "DSERR_ALLOCATED";
    case kDsErrControlUnavail: return "DSERR_CONTROLUNAVAIL";
    case kDsErrInvalidCall: return "DSERR_INVALIDCALL";
    case kDsErrPrioLevelNeeded: return "DSERR_PRIOLEVELNEEDED";
    case kDsErrBadFormat: return "DSERR_BADFORMAT";
    case kDsErrNoDriver: return "DSERR_NODRIVER";
    case kDsErrAlreadyInitialized: return "DSERR_ALREADYINITIALIZED";
    case kDsErrBufferLost: return "DSERR_BUFFERLOST";
    case kDsErrOtherAppHasPrio: return "DSERR_OTHERAPPHASPRIO";
    case kDsErrUninitialized: return "DSERR_UNINITIALIZED";
    case kDsErrBufferTooSmall: return "DSERR_BUFFERTOOSMALL";
    case kDsErrDs8Required: return "DSERR_DS8_REQUIRED";
    case kDsErrSendLoop: return "DSERR_SENDLOOP";
    case kDsErrBadSendBufferGuid: return "DSERR_BADSENDBUFFERGUID";
    case kDsErrFxUnavailable: return "DSERR_FXUNAVAILABLE";
    case kDsErrObjectNotFound: return "DSERR_OBJECTNOTFOUND";
  }
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  uint32_t u = uint32_t(r);
  do {
    hex.insert(hex.begin(), digits[u & 15]);
    u >>= 4;
  } while (u);
  return "DSERR_NOTFAUND " + hex;
}

void applySoundSettings() {
  for (auto& ch : g_aSoundChannel) ch.updateVolume();
  for (int i = 0; i < kSoundChannelCount; ++i) {
    SoundChannel& ch = g_aSoundChannel[i];
    GroupSettings g = groupOf(i);
    ch.setGroupVolume(g.volume->load());
    ch.setGroupMute(g.mute->load());
    if (i >= 1 && i <= 2) ch.setVolume2(g_nBgmMax.load(), 0);
    if (i >= 3 && i <= 9) ch.setVolume2(g_nSeMax.load(), 0);
  }
}

namespace {
// A lock-free atomic int has the layout of an int, so plug-ins may read and write it through int*.
int* asInt(SoundSetting& s) { return reinterpret_cast<int*>(&s); }
void storePair(int** first, int** second, SoundSetting& a, SoundSetting& b) {
  if (first) *first = asInt(a);
  if (second) *second = asInt(b);
}
}  // namespace

extern "C" {
void getSoundFlag(int** f, int** s) { storePair(f, s, g_nStreamBufferSize, g_nGlobalFocus); }
void getSoundMaster(int** f, int** s) { storePair(f, s, g_nMasterVolume, g_nMasterMute); }
void getSoundMovie(int** f, int** s) { storePair(f, s, g_nMovieVolume, g_nMovieMute); }
void getSoundBgm(int** f, int** s) { storePair(f, s, g_nBgmVolume, g_nBgmMute); }
void getSoundSe(int** f, int** s) { storePair(f, s, g_nSeVolume, g_nSeMute); }
void getSoundSysSe(int** f, int** s) { storePair(f, s, g_nSysSeVolume, g_nSysSeMute); }
void getSoundVo(int** f, int** s) { storePair(f, s, g_nVoVolume, g_nVoMute); }
void getSoundSysVo(int** f, int** s) { storePair(f, s, g_nSysVoVolume, g_nSysVoMute); }
}
