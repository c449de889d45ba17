// The 30 sound channels: the channel record, its level arithmetic (volumes, groups, master, pan,
// fades, voice ducking), the sound device, and the streaming of WAVE and Ogg Vorbis files into each
// channel's two-half buffer by one thread per channel.
#pragma once
#include "platform/audio/audio.h"
#include "sound/vorbis_plugin.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

constexpr int kSoundChannelCount = 30;
constexpr int kVoiceChannel = 20;  // the voice whose playing lowers music and effects

// File formats a probe recognises.
enum SoundFormat : int { kSoundPcm = 0, kSoundVorbis = 1, kSoundOpus = 2, kSoundUnsupported = -1 };

struct SoundDevice {
  void* pUnused = nullptr;                               // a slot the engine never fills
  std::shared_ptr<platform::AudioDevice> pDirectSound;  // null until createSoundDevice succeeds
};

// A whole sound file in memory with what the probe took from it (the first fields of a channel).
struct SoundCacheEntry {
  uint8_t* data = nullptr;  // 16-byte aligned file image
  uint32_t dataSize = 0;
  uint32_t readPos = 0;     // memory-reader cursor (Ogg) or byte offset into the samples (WAVE)
  int byteRate = 0;
  int blockAlign = 0;
  int dataLength = 0;       // WAVE sample bytes
  int format = kSoundUnsupported;
  uint64_t pathKey = 0;
  platform::WaveFormat waveFormat;  // WAVE: the 16 bytes at byte 20
};

struct SoundChannel;

// Loop points a script gave (sd_loopTime, sd_loopSample): start, loop start and loop end, in
// sample frames, or in ms while they wait for a file to be opened.
struct ScriptLoopPoints {
  bool set = false;
  bool inMs = false;
  int points[3] = {0, 0, 0};
};

// Per-format operations on a channel (sample = one sample frame).
struct SoundFormatOps {
  void (*seekSample)(SoundChannel& ch, int sample);
  void (*seekTime)(SoundChannel& ch, int ms);
  int (*tellSample)(SoundChannel& ch);
  int (*tellTime)(SoundChannel& ch);
  int (*totalSample)(SoundChannel& ch);
  int (*totalTime)(SoundChannel& ch);
  int (*read)(SoundChannel& ch, uint8_t* dest, int bytes);  // bytes, 0 at the end, < 0 on error
};

struct SoundChannel : SoundCacheEntry {
  alignas(16) unsigned char decoderState[kDecoderStateBytes] = {};
  SoundDevice* device = nullptr;
  int channelIndex = 0;
  WuCallbacks memoryReader = {};
  const SoundFormatOps* formatOps = nullptr;
  int halfBytes = 0;
  int bufferBytes = 0;
  std::thread hThread;                // the streaming thread, started by the first play
  std::atomic<int> runFlag{0};        // 1 run, 0 stop requested, -1 ended
  std::unique_ptr<platform::AudioBuffer> pBuffer8;  // null: the channel is not open
  std::atomic<int> startSample{0}, loopStartSample{0}, loopEndSample{0};
  int sampleRate = 0;
  std::atomic<int> pan{0}, panFadeMs{0}, panTarget{0};
  std::atomic<double> panNow{0.0};
  std::atomic<uint32_t> panFadeStart{0};
  std::atomic<int> volume{100}, volume2{100};
  std::atomic<int> groupVolume{100}, groupFactor{0}, groupMute{1};
  std::atomic<int> volumeFadeMs{0}, volume2FadeMs{0};
  std::atomic<double> volumeNow{100.0}, volume2Now{100.0};
  std::atomic<int> volumeTarget{0}, volume2Target{0};
  std::atomic<uint32_t> volumeFadeStart{0}, volume2FadeStart{0};
  std::atomic<int> stopAfterFade{0};
  std::atomic<int> state{2};         // 0 playing, 1 paused or being stopped, 2 stopped
  std::atomic<int> endCountdown{0};  // silent halves still to write after the data ended
  std::atomic<int> loopsLeft{0};     // passes after the current one; -1 endless
  std::atomic<int> resumeSample{0};  // frame to resume from after a pause or an idle seek; 0 none
  // The loop points the script set for the file now open, or for the file the after-load restore
  // opens (recorded in jump mode on a closed channel): a save carries them and a reopen keeps
  // them. Opening a file forgets them (main thread).
  ScriptLoopPoints scriptLoop;
  // A pause jump mode recorded for the endless sound it recorded on this closed channel: the
  // after-load restore opens that sound paused at its start (main thread).
  bool recordedPause = false;

  SoundChannel() = default;
  ~SoundChannel();
  SoundChannel(const SoundChannel&) = delete;
  SoundChannel& operator=(const SoundChannel&) = delete;

  // Levels (main thread; the streaming threads call them for fades and ducking).
  void setVolume(int percent, int fadeMs);
  void setVolume2(int percent, int fadeMs);
  void setPan(int pan, int fadeMs);
  void setGroupVolume(int value);
  void setGroupMute(int value);
  void updateVolume();
  // The state as scripts read it: 1 also while a fade-out stop sounds, whose thread still refills
  // (state 0) until the fade ends.
  int getStatus() const;
  int nowTime();
  int totalTime();
  int nowSample();
  int totalSample();
  static int calcDsPan(double pan);

  // Streaming (main thread unless said otherwise).
  int openSound(const char* path, int offset, int length);
  void closeSound();
  void playSound(int loops, int fadeMs, int start);
  int pauseSound(int pause);
  int stopSound(int fadeMs);
  void seekSoundTime(int ms);
  void seekSoundSample(int sample);
  // Remembers the points and, on an open channel, makes them the file's loop points (ms taken at
  // its rate).
  void setScriptLoopPoints(const ScriptLoopPoints& loop);
  // An opened channel left as a pause leaves a playing one, at the sample frame: resuming or
  // playing goes on from there.
  void holdPaused(int loops, int sample);
  void startSoundThread();
  void stopSoundThread();
  // Wakes the streaming thread from its idle wait: a play, a stop or a fade needs it at once.
  void wakeSoundThread();
  // Streaming thread: nothing to fill or fade (paused or ended), so it may wait long.
  bool soundThreadIdle() const;
  void waitWhileIdle();
  int fillBuffer(int half);  // streaming thread
  int readLoopComment(char** comments, int count);

  // The open file's path ("" when none); shared with the streaming thread, which clears it.
  std::string getFileName() const;
  void setFileName(const char* name);

  // Internal steps shared by the two halves of the channel code.
  void applyLevel(double a, double b);
  bool stepFades();  // streaming thread; false when a fade-out stop has finished
  void recomputeGroupFactor();

  std::mutex decoderLock;  // the decoder is used by the thread (read) and the main thread (tell, seek)
  // Guards pBuffer8 against being replaced while another channel's thread applies the ducking.
  std::recursive_mutex levelLock;
 private:
  std::mutex idleLock_;
  std::condition_variable idleWake_;
  mutable std::mutex nameLock_;
  char fileName_[256] = {};
};

// Process-wide sound state.
extern SoundDevice g_soundDevice;
extern SoundChannel g_aSoundChannel[kSoundChannelCount];
extern std::atomic<int> g_bVoiceDucked;  // 1 while the ducking is applied

// Where a prefetched voice is wanted: the script (its key) and the line that names it.
struct SoundCachePlace {
  uint64_t script = 0;
  int line = 0;
};

// The bytes of file images the voice prefetch cache keeps at most.
constexpr uint64_t kSoundCacheBudget = 16u << 20;

// Voice prefetch cache: CRC-64 of a path to its file image (main thread only). Voices prefetched
// and never played (a skipped page, jump mode) would stay for the whole run: the prefetch drops
// those of lines the script has passed, and past the byte budget the oldest go first.
class SoundCache {
 public:
  SoundCache() = default;
  SoundCache(const SoundCache&) = delete;
  SoundCache& operator=(const SoundCache&) = delete;
  ~SoundCache() { clear(); }

  bool contains(uint64_t key) const { return entries_.count(key) != 0; }
  // Takes the entry's image over. An entry already held only moves to the new place; an image
  // larger than the whole budget is freed instead of kept.
  void insert(uint64_t key, SoundCacheEntry& entry, const SoundCachePlace& place);
  // Hands the entry and its image to the caller; false when not held.
  bool take(uint64_t key, SoundCacheEntry& out);
  // Frees the entry's image, if held.
  void drop(uint64_t key);
  // Drops every entry wanted in another script or on a line before `now`'s.
  void dropPassed(const SoundCachePlace& now);
  void clear();
  size_t count() const { return entries_.size(); }
  uint64_t bytes() const { return bytes_; }
  // The byte budget (tests lower it).
  uint64_t budget = kSoundCacheBudget;

 private:
  struct Held {
    SoundCacheEntry sound;
    SoundCachePlace place;
    uint64_t order = 0;
  };
  void forget(std::unordered_map<uint64_t, Held>::iterator it);
  std::unordered_map<uint64_t, Held> entries_;
  std::map<uint64_t, uint64_t> byAge_;  // insertion order -> key, oldest first
  uint64_t bytes_ = 0;
  uint64_t nextOrder_ = 0;
};
extern SoundCache g_mapSoundCache;

// Device.
int createSoundDevice(int rate);
platform::AudioDevice** getDirectSound(platform::AudioDevice** out);
std::string getDSErrorName(int32_t result);
// Closes every channel, unbinds them from the device and releases the device (end of run, tests).
void shutdownSound();

// Settings.
void applySoundSettings();
int soundLevelToVolume(double level);  // linear level to hundredths of a decibel
extern "C" {
void getSoundFlag(int** first, int** second);
void getSoundMaster(int** first, int** second);
void getSoundMovie(int** first, int** second);
void getSoundBgm(int** first, int** second);
void getSoundSe(int** first, int** second);
void getSoundSysSe(int** first, int** second);
void getSoundVo(int** first, int** second);
void getSoundSysVo(int** first, int** second);
}

// Voice ducking check, run by every streaming thread at the top of each pass.
void checkVoiceDucking();

// Files.
WuCallbacks soundMemoryReader();  // read, seek, close, tell over a channel's file image
int loadSoundData(const char* path, int offset, int length, SoundCacheEntry& record);
// Reads the file into the voice prefetch cache unless it is there, for the script place given.
void preloadSound(const char* path, const SoundCachePlace& place = {});
void soundThread(SoundChannel* channel);
