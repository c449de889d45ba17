// DirectSound-shaped device and buffers on SDL audio: every playing buffer is resampled to the
// device rate and mixed in the SDL callback; without a device a clock thread advances the cursors
// (or, when no thread can be had, each read of a cursor does).
#include "platform/audio/audio.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/thread_start.h"

namespace platform {

namespace {

std::atomic<bool> g_windowFocused{true};

double gainOf(int32_t hundredthsDb) { return std::pow(10.0, hundredthsDb / 2000.0); }

// One buffer's ring and playback state; owned by the mixer, addressed by slot.
struct Voice {
  std::vector<uint8_t> ring;
  WaveFormat format;
  uint32_t flags = 0;
  uint32_t frames = 0;
  bool playing = false;
  bool looping = false;
  uint64_t position = 0;  // frames in 32.32 fixed point
  int32_t volume = 0;
  int32_t pan = 0;
  uint32_t frequency = 0;
  float gainLeft = 1.0f, gainRight = 1.0f;
  // The bytes handed out by lock and not yet unlocked: their writer owns them, so the mix plays
  // silence there rather than read them while they are written.
  bool locked = false;
  uint32_t lockedFrom = 0, lockedBytes = 0;

  void updateGains() {
    double g = gainOf(volume);
    double left = g, right = g;
    if (pan < 0) right *= gainOf(pan);
    if (pan > 0) left *= gainOf(-pan);
    gainLeft = float(left);
    gainRight = float(right);
  }

  bool isLocked(uint32_t frame) const {
    if (!locked) return false;
    // Distance past the start of the locked range, around the ring.
    const size_t at = size_t(frame) * format.blockAlign, size = ring.size();
    const size_t past = (at + size - lockedFrom) % size;
    return past < lockedBytes;
  }

  // One sample of channel c at frame i as a float in -32768..32767 (0 past the end of a one-shot).
  float sampleAt(uint32_t i, int c) const {
    if (i >= frames) {
      if (!looping) return 0.0f;
      i %= frames;
    }
    if (isLocked(i)) return 0.0f;
    const uint8_t* p = ring.data() + size_t(i) * format.blockAlign;
    int ch = format.channels == 1 ? 0 : c;
    if (format.bitsPerSample == 8) return (float(p[ch]) - 128.0f) * 256.0f;
    int16_t v;
    std::memcpy(&v, p + ch * 2, 2);
    return float(v);
  }
};

}  // namespace

struct AudioMixer {
  std::mutex lock;
  std::vector<std::unique_ptr<Voice>> voices;
  int rate = 44100;
  SDL_AudioDeviceID device = 0;
  bool sdlStarted = false;
  std::thread clock;
  std::atomic<bool> clockRun{false};
  bool clockOnReads = false;  // set before any buffer exists
  static constexpr int kClockFrames = 1024;
  std::mutex clockLock;
  std::chrono::steady_clock::time_point clockStart = std::chrono::steady_clock::now();
  uint64_t clockDone = 0;
  std::vector<int16_t> clockScratch = std::vector<int16_t>(2 * kClockFrames);
  std::vector<float> mixBuffer;

  // Adds frames of every playing voice into out (interleaved stereo floats, zeroed by the caller).
  void mixInto(float* out, int frameCount) {
    bool focused = g_windowFocused.load(std::memory_order_relaxed);
    for (auto& vp : voices) {
      if (!vp || !vp->playing || vp->frames == 0) continue;
      Voice& v = *vp;
      uint32_t hz = v.frequency ? v.frequency : v.format.samplesPerSec;
      uint64_t step = (uint64_t(hz) << 32) / uint64_t(rate);
      bool audible = focused || (v.flags & kBufferGlobalFocus);
      float gl = audible ? v.gainLeft : 0.0f, gr = audible ? v.gainRight : 0.0f;
      uint64_t end = uint64_t(v.frames) << 32;
      for (int f = 0; f < frameCount; ++f) {
        uint32_t i = uint32_t(v.position >> 32);
        if (gl != 0.0f || gr != 0.0f) {
          uint32_t frac = uint32_t(v.position);
          float l = v.sampleAt(i, 0), r = v.sampleAt(i, 1);
          if (frac != 0) {
            float t = float(double(frac) / 4294967296.0);
            l += (v.sampleAt(i + 1, 0) - l) * t;
            r += (v.sampleAt(i + 1, 1) - r) * t;
          }
          out[2 * f] += l * gl;
          out[2 * f + 1] += r * gr;
        }
        v.position += step;
        if (v.position >= end) {
          if (v.looping) {
            v.position %= end;
          } else {
            v.playing = false;
            v.position = 0;
            break;
          }
        }
      }
    }
  }

  void render(int16_t* out, int frameCount) {
    if (mixBuffer.size() < size_t(frameCount) * 2) mixBuffer.resize(size_t(frameCount) * 2);
    std::fill(mixBuffer.begin(), mixBuffer.begin() + size_t(frameCount) * 2, 0.0f);
    {
      std::lock_guard<std::mutex> g(lock);
      mixInto(mixBuffer.data(), frameCount);
    }
    for (int i = 0; i < frameCount * 2; ++i) {
      float s = std::clamp(mixBuffer[i], -32768.0f, 32767.0f);
      out[i] = int16_t(std::lrint(s));
    }
  }

  static void callback(void* self, Uint8* stream, int len) {
    static_cast<AudioMixer*>(self)->render(reinterpret_cast<int16_t*>(stream), len / 4);
  }

  // Silent run: advances every voice by the frames the clock says have passed since the start.
  void advanceClock() {
    std::lock_guard<std::mutex> g(clockLock);
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - clockStart).count();
    uint64_t target = uint64_t(us) * uint64_t(rate) / 1000000u;
    while (clockDone < target) {
      int n = int(std::min<uint64_t>(target - clockDone, kClockFrames));
      render(clockScratch.data(), n);
      clockDone += uint64_t(n);
    }
  }

  void runClock() {
    while (clockRun.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      advanceClock();
    }
  }

  // Without a clock thread to be had, each read of a position first catches up with the clock.
  void catchUpIfClockless() {
    if (clockOnReads) advanceClock();
  }

  ~AudioMixer() {
    if (device) SDL_CloseAudioDevice(device);
    if (sdlStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  Voice* voice(int slot) { return slot >= 0 && size_t(slot) < voices.size() ? voices[slot].get() : nullptr; }
};

void setAudioWindowFocus(bool focused) { g_windowFocused.store(focused); }

void selectAudioDriver(const char* driver, const char* diskFile) {
  // Environment rather than hints: SDL lets an exported SDL_AUDIODRIVER override a hint.
  if (driver) setenv("SDL_AUDIODRIVER", driver, 1);
  if (diskFile) setenv("SDL_DISKAUDIOFILE", diskFile, 1);
}

std::shared_ptr<AudioDevice> AudioDevice::open() {
  std::shared_ptr<AudioDevice> dev(new AudioDevice);
  auto mixer = std::make_shared<AudioMixer>();
  dev->mixer_ = mixer;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    mixer->sdlStarted = true;
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &AudioMixer::callback;
    want.userdata = mixer.get();
    mixer->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (mixer->device) {
      mixer->rate = have.freq > 0 ? have.freq : 44100;
      SDL_PauseAudioDevice(mixer->device, 0);
      return dev;
    }
    std::fprintf(stderr, "audio: no output device (%s); running silent\n", SDL_GetError());
  }
  // Silent: positions still advance with the clock so streaming behaves the same.
  mixer->clockRun = true;
  mixer->clockStart = std::chrono::steady_clock::now();
  mixer->clockOnReads = !startThread(mixer->clock, [m = mixer.get()] { m->runClock(); });
  return dev;
}

std::shared_ptr<AudioDevice> AudioDevice::openManual(int rate) {
  std::shared_ptr<AudioDevice> dev(new AudioDevice);
  dev->mixer_ = std::make_shared<AudioMixer>();
  dev->mixer_->rate = rate > 0 ? rate : 44100;
  return dev;
}

void AudioDevice::render(int16_t* out, int frames) {
  if (out && frames > 0) mixer_->render(out, frames);
}

AudioDevice::~AudioDevice() {
  if (mixer_ && mixer_->clock.joinable()) {
    mixer_->clockRun = false;
    mixer_->clock.join();
  }
  if (mixer_ && mixer_->device) {
    // Stop calling back now; the mixer itself lives on while buffers still hold it.
    SDL_PauseAudioDevice(mixer_->device, 1);
  }
}

bool AudioDevice::isSilent() const { return mixer_->device == 0; }
int AudioDevice::outputRate() const { return mixer_->rate; }
int AudioDevice::outputChannels() const { return 2; }

int32_t AudioDevice::createBuffer(uint32_t flags, uint32_t bytes, const WaveFormat& f,
                                  std::unique_ptr<AudioBuffer>* out) {
  if (!out) return kDsErrInvalidParam;
  out->reset();
  if (f.formatTag != 1) return kDsErrBadFormat;
  if (f.channels < 1 || f.channels > 2 || (f.bitsPerSample != 8 && f.bitsPerSample != 16) ||
      f.blockAlign != f.channels * f.bitsPerSample / 8 || f.samplesPerSec < uint32_t(kFrequencyMin) ||
      f.samplesPerSec > uint32_t(kFrequencyMax))
    return kDsErrBadFormat;
  if (bytes < 4 || bytes > 0x0FFFFFFF || bytes % f.blockAlign != 0) return kDsErrInvalidParam;
  auto v = std::make_unique<Voice>();
  try {
    v->ring.assign(bytes, f.bitsPerSample == 8 ? 0x80 : 0);
  } catch (const std::bad_alloc&) {
    return kDsErrOutOfMemory;
  }
  v->format = f;
  v->flags = flags;
  v->frames = bytes / f.blockAlign;
  std::unique_ptr<AudioBuffer> b(new AudioBuffer);
  b->mixer_ = mixer_;
  std::lock_guard<std::mutex> g(mixer_->lock);
  auto& vs = mixer_->voices;
  auto freeSlot = std::find(vs.begin(), vs.end(), nullptr);
  if (freeSlot == vs.end()) {
    vs.push_back(std::move(v));
    b->slot_ = int(vs.size() - 1);
  } else {
    *freeSlot = std::move(v);
    b->slot_ = int(freeSlot - vs.begin());
  }
  *out = std::move(b);
  return kDsOk;
}

AudioBuffer::~AudioBuffer() {
  std::lock_guard<std::mutex> g(mixer_->lock);
  mixer_->voices[slot_].reset();
}

int32_t AudioBuffer::lock(uint32_t offset, uint32_t bytes, void** p1, uint32_t* n1, void** p2,
                          uint32_t* n2) {
  std::lock_guard<std::mutex> g(mixer_->lock);
  Voice* v = mixer_->voice(slot_);
  uint32_t total = uint32_t(v->ring.size());
  if (!p1 || !n1 || offset >= total || bytes == 0 || bytes > total) return kDsErrInvalidParam;
  uint32_t first = std::min(bytes, total - offset);
  if (first < bytes && !p2) return kDsErrInvalidParam;
  *p1 = v->ring.data() + offset;
  *n1 = first;
  if (p2) *p2 = first < bytes ? v->ring.data() : nullptr;
  if (n2) *n2 = bytes - first;
  // The ring is written in place, by a thread of the caller's while the mix goes on elsewhere.
  v->locked = true;
  v->lockedFrom = offset;
  v->lockedBytes = bytes;
  return kDsOk;
}

int32_t AudioBuffer::unlock(void* p1, uint32_t n1, void*, uint32_t) {
  std::lock_guard<std::mutex> g(mixer_->lock);
  Voice* v = mixer_->voice(slot_);
  auto* p = static_cast<uint8_t*>(p1);
  if (!p || p < v->ring.data() || p + n1 > v->ring.data() + v->ring.size()) return kDsErrInvalidParam;
  v->locked = false;
  return kDsOk;
}

int32_t AudioBuffer::play(bool looping) {
  mixer_->catchUpIfClockless();  // the time before the change counts as it was
  std::lock_guard<std::mutex> g(mixer_->lock);
  Voice* v = mixer_->voice(slot_);
  v->looping = looping;
  v->playing = true;
  return kDsOk;
}

int32_t AudioBuffer::stop() {
  mixer_->catchUpIfClockless();  // the time before the change counts as it was
  std::lock_guard<std::mutex> g(mixer_->lock);
  mixer_->voice(slot_)->playing = false;
  return kDsOk;
}

int32_t AudioBuffer::setVolume(int32_t hundredthsDb) {
  if (hundredthsDb < kVolumeMin || hundredthsDb > kVolumeMax) return kDsErrInvalidParam;
  std::lock_guard<std::mutex> g(mixer_->lock);
  Voice* v = mixer_->voice(slot_);
  if (!(v->flags & kBufferCtrlVolume)) return kDsErrControlUnavail;
  v->volume = hundredthsDb;
  v->updateGains();
  return kDsOk;
}

int32_t AudioBuffer::getVolume(int32_t* out) const {
  if (!out) return kDsErrInvalidParam;
  std::lock_guard<std::mutex> g(mixer_->lock);
  *out = mixer_->voice(slot_)->volume;
  return kDsOk;
}

int32_t AudioBuffer::setPan(int32_t pan) {
  if (pan < kPanLeft || pan > kPanRight) return kDsErrInvalidParam;
  std::lock_guard<std::mutex> g(mixer_->lock);
  Voice* v = mixer_->voice(slot_);
  if (!(v->flags & kBufferCtrlPan)) return kDsErrControlUnavail;
  v->pan = pan;
  v->updateGains();
  return kDsOk;
}

int32_t AudioBuffer::getPan(int32_t* out) const {
  if (!out) return kDsErrInvalidParam;
  std::lock_guard<std::mutex> g(mixer_->lock);
  *out = mixer_->voice(slot_)->pan;
  return kDsOk;
}

int32_t AudioBuffer::setFrequency(uint32_t hz) {
  if (hz != 0 && (hz < uint32_t(kFrequencyMin) || hz > uint32_t(kFrequencyMax))) return kDsErrInvalidParam;
  std::lock_guard<std::mutex> g(mixer_->lock);
  Voice* v = mixer_->voice(slot_);
  if (!(v->flags & kBufferCtrlFrequency)) return kDsErrControlUnavail;
  v->frequency = hz;
  return kDsOk;
}

int32_t AudioBuffer::getFrequency(uint32_t* out) const {
  if (!out) return kDsErrInvalidParam;
  std::lock_guard<std::mutex> g(mixer_->lock);
  Voice* v = mixer_->voice(slot_);
  *out = v->frequency ? v->frequency : v->format.samplesPerSec;
  return kDsOk;
}

int32_t AudioBuffer::getCurrentPosition(uint32_t* play, uint32_t* write) const {
  mixer_->catchUpIfClockless();
  std::lock_guard<std::mutex> g(mixer_->lock);
  Voice* v = mixer_->voice(slot_);
  uint32_t frame = uint32_t(v->position >> 32);
  uint32_t bytes = uint32_t(v->ring.size());
  uint32_t playByte = frame * v->format.blockAlign;
  if (play) *play = playByte;
  if (write) {
    // The mixer reads ahead by about one device period (~15 ms).
    uint32_t hz = v->frequency ? v->frequency : v->format.samplesPerSec;
    uint64_t ahead = v->playing ? uint64_t(hz) * 15 / 1000 * v->format.blockAlign : 0;
    *write = uint32_t((uint64_t(playByte) + ahead) % bytes);
  }
  return kDsOk;
}

int32_t AudioBuffer::setCurrentPosition(uint32_t offset) {
  mixer_->catchUpIfClockless();  // the time before the change counts as it was
  std::lock_guard<std::mutex> g(mixer_->lock);
  Voice* v = mixer_->voice(slot_);
  if (offset >= v->ring.size()) return kDsErrInvalidParam;
  v->position = uint64_t(offset / v->format.blockAlign) << 32;
  return kDsOk;
}

bool AudioBuffer::isPlaying() const {
  mixer_->catchUpIfClockless();
  std::lock_guard<std::mutex> g(mixer_->lock);
  return mixer_->voice(slot_)->playing;
}

bool AudioBuffer::hasLockedBytes() const {
  std::lock_guard<std::mutex> g(mixer_->lock);
  return mixer_->voice(slot_)->locked;
}

uint32_t AudioBuffer::size() const {
  std::lock_guard<std::mutex> g(mixer_->lock);
  return uint32_t(mixer_->voice(slot_)->ring.size());
}

}  // namespace platform
