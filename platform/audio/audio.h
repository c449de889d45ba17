// Audio output shaped like DirectSound: one device and streaming buffers with a PCM format, a ring
// that is locked and unlocked, play/stop, volume, pan, frequency and play/write cursors.
#pragma once
#include <cstdint>
#include <memory>

namespace platform {

// Result codes keep their Windows values, since they appear in reports.
enum : int32_t {
  kDsOk = 0,
  kDsNoVirtualization = 0x0878000A,
  kDsErrGeneric = int32_t(0x80004005),
  kDsErrNoInterface = int32_t(0x80004002),
  kDsErrUnsupported = int32_t(0x80004001),
  kDsErrNoAggregation = int32_t(0x80040110),
  kDsErrInvalidParam = int32_t(0x80070057),
  kDsErrOutOfMemory = int32_t(0x8007000E),
  kDsErrAccessDenied = int32_t(0x80070005),
  kDsErrAllocated = int32_t(0x8878000A),
  kDsErrControlUnavail = int32_t(0x8878001E),
  kDsErrInvalidCall = int32_t(0x88780032),
  kDsErrPrioLevelNeeded = int32_t(0x88780046),
  kDsErrBadFormat = int32_t(0x88780064),
  kDsErrNoDriver = int32_t(0x88780078),
  kDsErrAlreadyInitialized = int32_t(0x88780082),
  kDsErrBufferLost = int32_t(0x88780096),
  kDsErrOtherAppHasPrio = int32_t(0x887800A0),
  kDsErrUninitialized = int32_t(0x887800AA),
  kDsErrBufferTooSmall = int32_t(0x887800B4),
  kDsErrDs8Required = int32_t(0x887800BE),
  kDsErrSendLoop = int32_t(0x887800C8),
  kDsErrBadSendBufferGuid = int32_t(0x887800D2),
  kDsErrFxUnavailable = int32_t(0x887800DC),
  kDsErrObjectNotFound = int32_t(0x88781161),
};

// Buffer description flags (Windows values).
enum : uint32_t {
  kBufferStatic = 0x2,
  kBufferCtrlFrequency = 0x20,
  kBufferCtrlPan = 0x40,
  kBufferCtrlVolume = 0x80,
  kBufferCtrlPositionNotify = 0x100,
  kBufferGetCurrentPosition2 = 0x10000,
  kBufferGlobalFocus = 0x8000,
  kBufferLocHardware = 0x40000,
  kBufferLocSoftware = 0x80000,
};

enum : int32_t {
  kVolumeMin = -10000, kVolumeMax = 0,       // hundredths of a decibel
  kPanLeft = -10000, kPanRight = 10000,
  kFrequencyMin = 100, kFrequencyMax = 200000,
};

// The 16 bytes of a PCM wave format as stored in a WAVE file.
struct WaveFormat {
  uint16_t formatTag = 1;
  uint16_t channels = 2;
  uint32_t samplesPerSec = 44100;
  uint32_t avgBytesPerSec = 176400;
  uint16_t blockAlign = 4;
  uint16_t bitsPerSample = 16;
};

struct AudioMixer;  // the mixing state shared by a device and its buffers

// One streaming buffer. All methods may be called from any thread.
class AudioBuffer {
 public:
  ~AudioBuffer();
  AudioBuffer(const AudioBuffer&) = delete;
  AudioBuffer& operator=(const AudioBuffer&) = delete;

  // Gives one or two pointers covering bytes from offset (the second when the range wraps). Until
  // unlock those bytes are the caller's to write from any thread, and the mix plays silence there.
  int32_t lock(uint32_t offset, uint32_t bytes, void** p1, uint32_t* n1, void** p2, uint32_t* n2);
  int32_t unlock(void* p1, uint32_t n1, void* p2, uint32_t n2);
  int32_t play(bool looping);
  int32_t stop();
  int32_t setVolume(int32_t hundredthsDb);  // -10000..0, else kDsErrInvalidParam and no change
  int32_t getVolume(int32_t* out) const;
  int32_t setPan(int32_t pan);              // -10000..10000
  int32_t getPan(int32_t* out) const;
  int32_t setFrequency(uint32_t hz);        // 0 restores the format's rate
  int32_t getFrequency(uint32_t* out) const;
  int32_t getCurrentPosition(uint32_t* play, uint32_t* write) const;
  int32_t setCurrentPosition(uint32_t offset);
  bool isPlaying() const;
  bool hasLockedBytes() const;  // bytes handed out by lock and not yet unlocked
  uint32_t size() const;

 private:
  friend class AudioDevice;
  friend struct AudioMixer;
  AudioBuffer() = default;
  std::shared_ptr<AudioMixer> mixer_;
  int slot_ = -1;
};

// The output device: SDL audio, or a silent clock-driven mixer when no device opens.
class AudioDevice {
 public:
  // Never fails: without an audio device the result runs silent and positions advance by the clock.
  static std::shared_ptr<AudioDevice> open();
  // A device without output that mixes only when render is called (benchmarks, offline mixing).
  static std::shared_ptr<AudioDevice> openManual(int rate);
  ~AudioDevice();

  // Mixes the next frames of every playing buffer into out (interleaved stereo), advancing cursors.
  void render(int16_t* out, int frames);

  int32_t createBuffer(uint32_t flags, uint32_t bytes, const WaveFormat& format,
                       std::unique_ptr<AudioBuffer>* out);
  bool isSilent() const;
  int outputRate() const;      // frames per second of the mix
  int outputChannels() const;  // 2

 private:
  AudioDevice() = default;
  std::shared_ptr<AudioMixer> mixer_;
};

// The engine window's focus: buffers without kBufferGlobalFocus are silent while it is not focused.
void setAudioWindowFocus(bool focused);

// For tests: the SDL driver (and the file the disk driver writes) used by the next AudioDevice::open.
void selectAudioDriver(const char* driver, const char* diskFile);

}  // namespace platform
