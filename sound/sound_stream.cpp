// Channel streaming: file images and their probe (WAVE PCM, Ogg Vorbis, Ogg Opus), the memory reader
// handed to the decoder, loop points from the Ogg comment, the two-half buffer refilled by one
// thread per channel, pause, seek, stops and the voice prefetch cache.
#include "core/convert.h"
#include "core/crc.h"
#include "platform/os/thread_start.h"
#include "sound/sound_channel.h"
#include "sound/sound_services.h"
#include "sound/sound_settings.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Turns a file image into sound. openSound takes the image from the prefetch cache or reads it,
// probes its format, picks the table of format operations and creates the device buffer. The first
// play starts a thread that decodes into one buffer half while the other is heard. Main thread and
// streaming thread meet through the channel's atomics, with decoderLock around the decoder. A
// restart joins the old thread before it moves the decoder and starts a new one, and closing joins
// it before the buffer and image are freed.
constexpr uint32_t kWaveHeaderBytes = 44;

// Little-endian fields of a file image, read only where the image is long enough.
uint16_t readU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t readU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

int clampToInt(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }
// Wraps where clampToInt saturates: 2147483648 becomes -2147483648 here and 2147483647 there.
int low32(int64_t v) { return int(int32_t(uint32_t(uint64_t(v)))); }

// Decides the format from the first bytes; a WAVE header whose fields cannot describe the image is
// refused rather than trusted.
void probeSoundFormat(SoundCacheEntry& e) {
  e.format = kSoundUnsupported;
  const uint8_t* d = e.data;
  uint32_t n = e.dataSize;
  if (n >= 4 && std::memcmp(d, "RIFF", 4) == 0) {
    // The length test comes first because the fields read below reach up to byte 43.
    if (n < kWaveHeaderBytes || std::memcmp(d + 8, "WAVE", 4) != 0 || readU16(d + 20) != 1) return;
    platform::WaveFormat f;
    f.formatTag = readU16(d + 20);
    f.channels = readU16(d + 22);
    f.samplesPerSec = readU32(d + 24);
    f.avgBytesPerSec = readU32(d + 28);
    f.blockAlign = readU16(d + 32);
    f.bitsPerSample = readU16(d + 34);
    uint32_t length = readU32(d + 40);
    // blockAlign and byteRate are divisors in the PCM operations, so zeros are refused here, and
    // the INT_MAX limits keep the casts to int positive. The image holds at least 44 bytes by now,
    // so the subtraction cannot wrap.
    if (f.channels == 0 || f.blockAlign == 0 || f.avgBytesPerSec == 0 || f.samplesPerSec == 0 ||
        f.avgBytesPerSec > uint32_t(INT_MAX) || f.samplesPerSec > uint32_t(INT_MAX) ||
        length > n - kWaveHeaderBytes)
      return;
    e.waveFormat = f;
    e.byteRate = int(f.avgBytesPerSec);
    e.blockAlign = f.blockAlign;
    e.dataLength = int(length);
    e.format = kSoundPcm;
    return;
  }
  if (n >= 27 && std::memcmp(d, "OggS", 4) == 0) {
    // The first packet follows the 27-byte page header and its segment table, whose length is byte
    // 26. With one segment the packet starts at byte 28 and the image must hold 36 bytes. Opus is
    // told apart here, but openSound refuses it as unsupported.
    uint32_t packet = 27u + d[26];
    if (n < packet + 8) return;
    if (std::memcmp(d + packet, "\x01vorbis\x00", 8) == 0) e.format = kSoundVorbis;
    else if (std::memcmp(d + packet, "OpusHead", 8) == 0) e.format = kSoundOpus;
  }
}

// The memory reader over a channel's file image.
size_t memRead(void* dest, size_t size, size_t count, void* src) {
  auto* ch = static_cast<SoundChannel*>(src);
  if (!ch || size == 0 || !dest) return 0;
  size_t avail = ch->dataSize - ch->readPos;
  // Whole items only, by division so that no product can overflow: with 10 bytes left and items of
  // 4, two items (8 bytes) are copied.
  if (count > avail / size) count = avail / size;
  size_t n = count * size;
  std::memcpy(dest, ch->data + ch->readPos, n);
  ch->readPos += uint32_t(n);
  return count;
}

// A target outside the image leaves the cursor at the nearer end and returns -1. In an image of
// 1000 bytes with the cursor at 900, a relative seek by 200 stops at 1000 and fails.
int memSeek(void* src, int64_t offset, int whence) {
  auto* ch = static_cast<SoundChannel*>(src);
  if (!ch) return -1;
  int64_t base;
  switch (whence) {
    case 0: base = 0; break;
    case 1: base = ch->readPos; break;
    case 2: base = ch->dataSize; break;
    default: return -1;
  }
  // The offset is compared before it is added, so a huge value from the decoder cannot overflow
  // the sum.
  if (offset < -base) {
    ch->readPos = 0;
    return -1;
  }
  if (offset > int64_t(ch->dataSize) - base) {
    ch->readPos = ch->dataSize;
    return -1;
  }
  ch->readPos = uint32_t(base + offset);
  return 0;
}

// Frees nothing: the image belongs to the channel, and closeSound frees it after the decoder is
// cleared.
int memClose(void* src) { return src ? 0 : -1; }
long memTell(void* src) { return src ? long(static_cast<SoundChannel*>(src)->readPos) : -1; }

// PCM WAVE operations: readPos is the byte offset into the sample data.
void pcmSetPos(SoundChannel& ch, int64_t bytes) { ch.readPos = uint32_t(std::clamp<int64_t>(bytes, 0, ch.dataLength)); }
void pcmSeekSample(SoundChannel& ch, int n) { pcmSetPos(ch, int64_t(n) * ch.blockAlign); }
void pcmSeekTime(SoundChannel& ch, int ms) {
  // With 176400 bytes per second and 4-byte frames, 5 ms gives 882 bytes, cut to 880, which is
  // frame 220.
  int64_t bytes = int64_t(ms) * ch.byteRate / 1000;
  pcmSetPos(ch, bytes - bytes % ch.blockAlign);  // a whole sample frame, never inside one
}
int pcmTellSample(SoundChannel& ch) { return int(ch.readPos / uint32_t(ch.blockAlign)); }
int pcmTellTime(SoundChannel& ch) { return clampToInt(int64_t(ch.readPos) * 1000 / ch.byteRate); }
int pcmTotalSample(SoundChannel& ch) { return ch.dataLength / ch.blockAlign; }
int pcmTotalTime(SoundChannel& ch) { return clampToInt(int64_t(ch.dataLength) * 1000 / ch.byteRate); }
int pcmRead(SoundChannel& ch, uint8_t* dest, int n) {
  // Bounded by the sample bytes rather than the image size, so chunks that follow the samples are
  // not played as sound.
  int count = std::min(n, ch.dataLength - int(ch.readPos));
  if (count <= 0) return 0;
  std::memcpy(dest, ch.data + kWaveHeaderBytes + ch.readPos, size_t(count));
  ch.readPos += uint32_t(count);
  return count;
}
const SoundFormatOps kPcmOps = {pcmSeekSample, pcmSeekTime, pcmTellSample, pcmTellTime,
                                pcmTotalSample, pcmTotalTime, pcmRead};

// Ogg Vorbis operations through the decoder plug-in.
void vorbisSeekSample(SoundChannel& ch, int n) { g_wuvorbisApi.ov_pcm_seek(ch.decoderState, int64_t(n)); }
void vorbisSeekTime(SoundChannel& ch, int ms) { g_wuvorbisApi.ov_time_seek(ch.decoderState, ms / 1000.0); }
int vorbisTellSample(SoundChannel& ch) { return low32(g_wuvorbisApi.ov_pcm_tell(ch.decoderState)); }
int vorbisTellTime(SoundChannel& ch) { return truncToInt(g_wuvorbisApi.ov_time_tell(ch.decoderState) * 1000.0); }
int vorbisTotalSample(SoundChannel& ch) { return low32(g_wuvorbisApi.ov_pcm_total(ch.decoderState, -1)); }
int vorbisTotalTime(SoundChannel& ch) { return truncToInt(g_wuvorbisApi.ov_time_total(ch.decoderState, -1) * 1000.0); }
int vorbisRead(SoundChannel& ch, uint8_t* dest, int n) {
  int bitstream = -1;
  // Asks for little-endian, 2-byte, signed samples, which is the format openSound writes into
  // waveFormat. A call may deliver fewer bytes than requested, so fillBuffer keeps reading until
  // its half is full.
  return int(g_wuvorbisApi.ov_read(ch.decoderState, reinterpret_cast<char*>(dest), n, 0, 2, 1, &bitstream));
}
const SoundFormatOps kVorbisOps = {vorbisSeekSample, vorbisSeekTime, vorbisTellSample, vorbisTellTime,
                                   vorbisTotalSample, vorbisTotalTime, vorbisRead};

// Text helpers for the loop tag.
bool isTrimmed(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
std::string_view trimText(std::string_view s) {
  while (!s.empty() && isTrimmed(s.front())) s.remove_prefix(1);
  while (!s.empty() && isTrimmed(s.back())) s.remove_suffix(1);
  return s;
}
bool isLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
// Pieces between commas outside quotes, each trimmed (Shift-JIS double-byte characters whole).
std::vector<std::string> splitCommaArgs(std::string_view s) {
  std::vector<std::string> out;
  std::string cur;
  char quote = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    // The second byte of a pair is copied unexamined. A lead byte that ends the text has no
    // partner and is handled as an ordinary character.
    if (isLeadByte(static_cast<unsigned char>(c)) && i + 1 < s.size()) {
      cur += c;
      cur += s[++i];
      continue;
    }
    if (quote) {
      // Only the kind of quote that opened the text closes it. The quotes stay in the piece, and
      // an unclosed one takes in the commas that follow.
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ',') {
      out.emplace_back(trimText(cur));
      cur.clear();
      continue;
    }
    cur += c;
  }
  // The last piece is added even when empty, so an empty text yields one piece and "1,2," yields
  // three.
  out.emplace_back(trimText(cur));
  return out;
}
// Signed decimal where every character counts as a digit (letters A-V as 10-31, others 0).
int64_t parseLoopNumber(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // Unsigned, so that too many digits wrap instead of overflowing a signed value.
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    // Letters keep their value but the base stays 10: "1A" gives 1 * 10 + 10 = 20, and "12x" gives
    // 120.
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'V' ? c - 'A' + 10 : c >= 'a' && c <= 'v' ? c - 'a' + 10 : 0;
    v = v * 10u + uint64_t(d);
  }
  return int64_t(negative ? uint64_t(0) - v : v);
}

int clampStreamKiB(int kib) { return std::clamp(kib, 32, 128); }

}  // namespace

// The callbacks cast their source pointer to SoundChannel, so the decoder must be opened with the
// channel itself as source, as openSound does.
WuCallbacks soundMemoryReader() { return {memRead, memSeek, memClose, memTell}; }

// Keeps the byte total, the age order and the entries in step but does not free the image: take
// has handed it on, and drop has already freed it. The iterator is erased last because the lines
// before still read from it.
void SoundCache::forget(std::unordered_map<uint64_t, Held>::iterator it) {
  bytes_ -= it->second.sound.dataSize;
  byAge_.erase(it->second.order);
  entries_.erase(it);
}

void SoundCache::insert(uint64_t key, SoundCacheEntry& entry, const SoundCachePlace& place) {
  auto held = entries_.find(key);
  // preloadSound relies on this branch: for a path already held it passes an entry without an
  // image, just to move the place. The entry keeps its old age.
  if (held != entries_.end()) {
    held->second.place = place;
    freeSoundBytes(entry.data);
    return;
  }
  // Tested before the eviction loop, which would otherwise empty the cache for an image that
  // cannot fit. With a budget of 16 MiB and two images of 6 held, one of 5 pushes out the older
  // and leaves 11.
  if (entry.dataSize > budget) {
    freeSoundBytes(entry.data);
    return;
  }
  while (bytes_ + entry.dataSize > budget && !byAge_.empty()) drop(byAge_.begin()->second);
  const uint64_t order = nextOrder_++;
  entries_.emplace(key, Held{entry, place, order});
  byAge_.emplace(order, key);
  bytes_ += entry.dataSize;
  // The cache owns the image from here on; clearing the pointer keeps the caller from freeing it
  // as well.
  entry.data = nullptr;
}

bool SoundCache::take(uint64_t key, SoundCacheEntry& out) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return false;
  // Overwrites every field of out, its data pointer included, without freeing an image out may
  // hold. That is why openSound closes the channel before it takes an entry.
  out = it->second.sound;
  forget(it);
  return true;
}

void SoundCache::drop(uint64_t key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return;
  freeSoundBytes(it->second.sound.data);
  forget(it);
}

void SoundCache::dropPassed(const SoundCachePlace& now) {
  std::vector<uint64_t> passed;
  for (const auto& [key, held] : entries_)
    if (held.place.script != now.script || held.place.line < now.line) passed.push_back(key);
  for (uint64_t key : passed) drop(key);
}

void SoundCache::clear() {
  for (auto& [key, held] : entries_) freeSoundBytes(held.sound.data);
  entries_.clear();
  byAge_.clear();
  bytes_ = 0;
}

int loadSoundData(const char* path, int offset, int length, SoundCacheEntry& record) {
  SoundBytes bytes;
  // Negative values count as 0, and a length of 0 reads the whole file.
  if (!readSoundFile(path, uint32_t(std::max(offset, 0)), uint32_t(std::max(length, 0)), bytes)) return 0;
  record.data = bytes.data;
  record.dataSize = bytes.size;
  record.readPos = 0;
  // An unrecognised format still returns 1, which only says that the file was read; openSound
  // checks the format and reports it.
  probeSoundFormat(record);
  return 1;
}

void preloadSound(const char* path, const SoundCachePlace& place) {
  uint64_t key = crc64String(path);
  SoundCacheEntry e;
  if (!g_mapSoundCache.contains(key)) {
    if (!loadSoundData(path, 0, 0, e)) return;
    // take copies this field over the channel's own pathKey, which closeSound later uses as cache
    // key.
    e.pathKey = key;
  }
  g_mapSoundCache.insert(key, e, place);
}

std::string SoundChannel::getFileName() const {
  std::lock_guard<std::mutex> g(nameLock_);
  return fileName_;
}

void SoundChannel::setFileName(const char* name) {
  std::lock_guard<std::mutex> g(nameLock_);
  std::memset(fileName_, 0, sizeof fileName_);
  // Longer paths are cut to 255 bytes so the terminator set by the memset stays. The cache key is
  // not affected, as it comes from the full path.
  if (name) std::strncpy(fileName_, name, sizeof fileName_ - 1);
}

SoundChannel::~SoundChannel() { closeSound(); }

// The position is the decoder's, which runs ahead of what is heard by the data already buffered.
// decoderLock is not recursive, so code that holds it calls formatOps directly instead of this
// method or its siblings.
int SoundChannel::nowTime() {
  std::lock_guard<std::mutex> g(decoderLock);
  return formatOps ? std::max(formatOps->tellTime(*this), 0) : 0;
}
int SoundChannel::totalTime() {
  std::lock_guard<std::mutex> g(decoderLock);
  return formatOps ? std::max(formatOps->totalTime(*this), 0) : 0;
}
int SoundChannel::nowSample() {
  std::lock_guard<std::mutex> g(decoderLock);
  return formatOps ? std::max(formatOps->tellSample(*this), 0) : 0;
}
int SoundChannel::totalSample() {
  std::lock_guard<std::mutex> g(decoderLock);
  return formatOps ? std::max(formatOps->totalSample(*this), 0) : 0;
}

// Sets the loop points from a tag such as "COMMENT=setSample 0,44100,882000": start, loop start
// and loop end in frames. "setTime 0,1000,20000" gives the same points at 44100 Hz, so sampleRate
// must be set before the call. Returns 0 when no usable tag is found, and openSound then takes the
// whole file. The first comment containing the word decides, and later ones are not tried.
int SoundChannel::readLoopComment(char** comments, int count) {
  if (!comments) return 0;
  const char* tag = nullptr;
  for (int i = 0; i < count && comments[i]; ++i)
    if (std::strstr(comments[i], "COMMENT")) {
      tag = comments[i];
      break;
    }
  if (!tag) return 0;
  std::string_view text(tag);
  size_t eq = text.find('=');
  if (eq == std::string_view::npos) return 0;
  std::string_view value = text.substr(eq + 1);
  // A second '=' ends the value; without one the rest of the text is taken.
  value = trimText(value.substr(0, value.find('=')));
  if (value.empty()) return 0;
  size_t k = 0;
  while (k < value.size() && ((value[k] >= 'A' && value[k] <= 'Z') || (value[k] >= 'a' && value[k] <= 'z'))) ++k;
  std::string_view keyword = value.substr(0, k);
  bool inMs = keyword == "setTime";
  if (!inMs && keyword != "setSample") return 0;
  std::vector<std::string> pieces = splitCommaArgs(value.substr(k));
  if (pieces.size() != 3) {
    reportSoundError(getFileName() + ": 再生情報の引数の数が不正です");
    return 0;
  }
  int points[3];
  for (int i = 0; i < 3; ++i) {
    int64_t v = parseLoopNumber(pieces[i]);
    // Wide arithmetic, kept to the low 32 bits like every sample position.
    points[i] = low32(inMs ? int64_t(uint64_t(v) * uint64_t(int64_t(sampleRate))) / 1000 : v);
  }
  // Stored only after all three numbers are read, so a refused tag leaves the points untouched.
  startSample = points[0];
  loopStartSample = points[1];
  loopEndSample = points[2];
  return 1;
}

int SoundChannel::openSound(const char* path, int offset, int length) {
  uint64_t key = crc64String(path);
  if (!device) {
    // Without a device the voice cannot be played, so its prefetched image is released.
    g_mapSoundCache.drop(key);
    return 0;
  }
  // Must come before the name is set and the image loaded: closing clears the name, and loading
  // overwrites the data pointer without freeing it.
  closeSound();
  setFileName(path);
  pathKey = key;
  if (g_mapSoundCache.take(key, *this)) {
    readPos = 0;
  } else if (!loadSoundData(path, offset, length, *this)) {
    return 0;
  }
  // For failures before formatOps is set. closeSound clears the decoder only when formatOps is the
  // Vorbis table, so a failure after the decoder was opened has to call ov_clear itself.
  auto dropImage = [this] {
    freeSoundBytes(data);
    dataSize = 0;
  };
  scriptLoop = ScriptLoopPoints{};
  recordedPause = false;
  if (format == kSoundPcm) {
    sampleRate = int(waveFormat.samplesPerSec);
    startSample = 0;
    loopStartSample = 0;
    loopEndSample = dataLength / blockAlign;
    formatOps = &kPcmOps;
  } else if (format == kSoundVorbis) {
    if (!g_hWuvorbis || g_wuvorbisApi.ov_open_callbacks(this, decoderState, nullptr, 0, memoryReader) < 0) {
      dropImage();
      reportSoundError(std::string(path) + " コールバックが作成出来ませんでした");
      return 0;
    }
    WuVorbisInfo* info = g_wuvorbisApi.ov_info(decoderState, -1);
    if (!info || info->channels <= 0 || info->channels > 0xFFFF || info->rate <= 0 || info->rate > INT_MAX / 4) {
      g_wuvorbisApi.ov_clear(decoderState);
      dropImage();
      reportSoundError(std::string(path) + " 情報が取得出来ませんでした");
      return 0;
    }
    // Describes the decoder's output rather than the file: stereo at 44100 Hz gives 4-byte frames
    // and 176400 bytes per second.
    waveFormat.formatTag = 1;
    waveFormat.channels = uint16_t(info->channels);
    waveFormat.samplesPerSec = uint32_t(info->rate);
    waveFormat.bitsPerSample = 16;
    waveFormat.blockAlign = uint16_t(info->channels * 2);
    waveFormat.avgBytesPerSec = uint32_t(info->channels * 2 * info->rate);
    sampleRate = int(info->rate);
    formatOps = &kVorbisOps;
    WuVorbisComment* comment = g_wuvorbisApi.ov_comment(decoderState, -1);
    if (!comment || !readLoopComment(comment->userComments, comment->comments)) {
      startSample = 0;
      loopStartSample = 0;
      loopEndSample = low32(g_wuvorbisApi.ov_pcm_total(decoderState, -1));
    }
  } else {
    dropImage();
    reportSoundError(std::string(path) + " 未対応の形式です");
    return 0;
  }
  // The volume and pan start afresh with a new file, while volume2 and the group levels are left
  // as they were.
  volume = 100;
  volumeNow = 100.0;
  resumeSample = 0;
  pan = 0;
  // Buffer sizes outside the settings tool's range would starve or exhaust the stream.
  halfBytes = clampStreamKiB(g_nStreamBufferSize.load()) * 1024;
  // At 176400 bytes per second a half of 64 KiB lasts about 371 ms, far longer than the 10 ms
  // between two looks of the streaming thread.
  bufferBytes = 2 * halfBytes;

  uint32_t flags = platform::kBufferGetCurrentPosition2 | platform::kBufferCtrlPositionNotify |
                   platform::kBufferCtrlVolume | platform::kBufferCtrlPan;
  if (g_nGlobalFocus.load() != 0) flags |= platform::kBufferGlobalFocus;
  uint32_t placement = g_nHardwareSound.load() != 0 ? platform::kBufferLocHardware | platform::kBufferStatic
                                                    : platform::kBufferLocSoftware;
  platform::AudioDevice* dev = device->pDirectSound.get();
  std::unique_ptr<platform::AudioBuffer> buffer;
  int32_t r = dev ? dev->createBuffer(flags | placement, uint32_t(bufferBytes), waveFormat, &buffer)
                  : platform::kDsErrUninitialized;
  if (r != platform::kDsOk && g_nHardwareSound.load() != 0) {
    reportSoundError("DirectSoundBuffer を HardWare で作成出来ませんでした\nSoftWare で作成します");
    // Changes the setting itself, so later opens ask for a software buffer at once.
    g_nHardwareSound = 0;
    r = dev ? dev->createBuffer(flags | platform::kBufferLocSoftware, uint32_t(bufferBytes), waveFormat, &buffer)
            : platform::kDsErrUninitialized;
    if (r != platform::kDsOk) {
      closeSound();
      reportSoundError(std::string(path) + " CreateSoundBuffer HardWare " + getDSErrorName(r));
      return 0;
    }
  } else if (r != platform::kDsOk) {
    closeSound();
    reportSoundError(std::string(path) + " CreateSoundBuffer SoftWare " + getDSErrorName(r));
    return 0;
  }
  {
    std::lock_guard<std::recursive_mutex> g(levelLock);
    pBuffer8 = std::move(buffer);
  }
  pBuffer8->setVolume(0);
  pBuffer8->setPan(0);
  // The thread starts with the first play, so a channel that never plays holds no thread.
  runFlag = 1;
  return 1;
}

void SoundChannel::closeSound() {
  resumeSample = 0;
  volumeFadeMs = 0;
  panFadeMs = 0;
  state = 2;
  endCountdown = 0;
  // The thread uses the buffer, the decoder and the image, so it has to be gone before they are
  // freed below. For the same reason closeSound must not run on the streaming thread, which would
  // wait for its own end.
  stopSoundThread();
  {
    std::lock_guard<std::recursive_mutex> g(levelLock);
    if (pBuffer8) pBuffer8->stop();
    pBuffer8.reset();
  }
  if (data) {
    // Cleared while the image still exists, since the decoder reads through it.
    if (formatOps == &kVorbisOps) g_wuvorbisApi.ov_clear(decoderState);
    freeSoundBytes(data);
    dataSize = 0;
    g_mapSoundCache.drop(pathKey);
  }
  formatOps = nullptr;
  setFileName("");
}

// Positions the decoder at sample and starts a fresh thread that fills half 0 once and plays.
static void restartChannelAt(SoundChannel& ch, int sample, bool inTime) {
  // Joining the thread first leaves buffer and decoder to the caller. The new thread fills half 0
  // from the new position, so the play cursor must be back at 0.
  ch.stopSoundThread();
  ch.pBuffer8->stop();
  ch.pBuffer8->setCurrentPosition(0);
  {
    std::lock_guard<std::mutex> g(ch.decoderLock);
    if (inTime) ch.formatOps->seekTime(ch, std::max(sample, 0));
    else ch.formatOps->seekSample(ch, std::max(sample, 0));
  }
  ch.startSoundThread();
}

void SoundChannel::playSound(int loops, int fadeMs, int start) {
  if (!pBuffer8) return;
  // Counts the passes after the first: 1 gives 0, 3 gives 2, and 0 gives -1, which is endless.
  // INT_MIN is set apart because subtracting 1 would overflow.
  loopsLeft = loops == INT_MIN ? INT_MAX : loops - 1;
  if (fadeMs > 1) {
    volumeFadeStart = soundNowMs();
    volumeTarget = volume.load();
    volume = 0;
    pBuffer8->setVolume(platform::kVolumeMin);
    stopAfterFade = 0;
    // Set last, because a nonzero length marks the fade as running; its start time and target are
    // in place by then.
    volumeFadeMs = fadeMs;
  } else {
    volumeFadeMs = 0;
    applyLevel(volume.load(), volume2.load());
  }
  // A pause or an idle seek left a resume point: continue there.
  if (int resume = resumeSample.exchange(0); resume != 0) {
    // The resume point wins over the start argument, and that over the file's own start sample. In
    // each of them 0 means none.
    restartChannelAt(*this, resume, false);
  } else if (start != 0) {
    restartChannelAt(*this, start, false);
  } else if (int s = startSample.load(); s != 0) {
    restartChannelAt(*this, s, false);
  } else {
    // The decoder is not moved here, so a running thread goes on from where it stands with the new
    // loop count. A thread is started if there is none or the last one has ended.
    state = 0;
    if (!hThread.joinable() || runFlag.load() == -1) startSoundThread();
    else wakeSoundThread();
  }
}

int SoundChannel::pauseSound(int pause) {
  if (!pBuffer8) return -1;
  if (pause == 1) {
    // A second pause keeps the resume point of the first.
    if (resumeSample.load() != 0) return 0;
    // Set before the position is read, so that later passes of the thread stop refilling;
    // decoderLock then waits for a refill that is already decoding.
    state = 1;
    int at;
    {
      std::lock_guard<std::mutex> g(decoderLock);
      at = formatOps->tellSample(*this);
    }
    pBuffer8->stop();
    // At least 1, since 0 stands for no resume point.
    resumeSample = std::max(at, 1);
  } else if (pause == 0) {
    int resume = resumeSample.exchange(0);
    if (resume == 0) return 0;
    restartChannelAt(*this, resume, false);
  }
  return 0;
}

int SoundChannel::stopSound(int fadeMs) {
  if (!pBuffer8) {
    setFileName("");
    return -1;
  }
  if (fadeMs > 1) {
    // During a fade volume holds the start level, so the fade-out has to begin at the level
    // reached. Stopped halfway through a fade-in from 0 to 100, it starts at 50 instead of 0.
    if (volumeFadeMs.load() != 0) volume = truncToInt(volumeNow.load());
    volumeFadeStart = soundNowMs();
    volumeTarget = 0;
    stopAfterFade = 1;
    volumeFadeMs = fadeMs;
    wakeSoundThread();  // a channel whose sound has ended still runs the fade to its close
    return 0;
  }
  // Silences the buffer at once, since closing first waits for the thread to end.
  pBuffer8->setVolume(platform::kVolumeMin);
  closeSound();
  return 0;
}

void SoundChannel::seekSoundTime(int ms) {
  if (!pBuffer8) return;
  if (state.load() != 0) {
    // Only noted, for the next play or resume to pick up: 1500 ms at 44100 Hz is frame 66150.
    resumeSample = std::max(clampToInt(int64_t(ms) * sampleRate / 1000), 1);
    return;
  }
  // The thread is stopped before the decoder moves, so it never reads while the seek runs.
  restartChannelAt(*this, ms, true);
}

void SoundChannel::seekSoundSample(int sample) {
  if (!pBuffer8) return;
  if (state.load() != 0) {
    resumeSample = std::max(sample, 1);
    return;
  }
  restartChannelAt(*this, sample, false);
}

void SoundChannel::setScriptLoopPoints(const ScriptLoopPoints& loop) {
  scriptLoop = loop;
  if (!pBuffer8) return;
  if (loop.inMs) {
    for (int& point : scriptLoop.points) {
      const double v = double(point) * (double(sampleRate) / 1000.0);
      // v == v fails for NaN. Converting NaN or a value out of range to int is undefined, so such
      // points become 0.
      point = v == v && v < 2147483647.0 && v > -2147483648.0 ? int(v) : 0;
    }
    scriptLoop.inMs = false;
  }
  startSample = scriptLoop.points[0];
  loopStartSample = scriptLoop.points[1];
  loopEndSample = scriptLoop.points[2];
}

void SoundChannel::holdPaused(int loops, int sample) {
  if (!pBuffer8) return;
  loopsLeft = loops == INT_MIN ? INT_MAX : loops - 1;
  {
    std::lock_guard<std::mutex> g(decoderLock);
    // Moves the decoder as well, so that nowTime and nowSample report the held position before a
    // resume.
    formatOps->seekSample(*this, std::max(sample, 0));
  }
  resumeSample = std::max(sample, 1);
  state = 1;
  // No play applies the level to the new buffer: a resume would be heard at full volume.
  applyLevel(volume.load(), volume2.load());
}

void SoundChannel::startSoundThread() {
  if (hThread.joinable()) stopSoundThread();
  // Set before the thread exists: it reads both flags from its start, and a nonzero state would
  // make its first fill silence.
  runFlag = 1;
  state = 0;
  endCountdown = 0;
  if (platform::startThread(hThread, [this] { soundThread(this); })) return;
  // Told before the close, which forgets the path.
  reportSoundErrorAtLine(getFileName() + " スレッドを作成出来ませんでした");
  closeSound();
}

void SoundChannel::stopSoundThread() {
  if (!hThread.joinable()) return;
  state = 1;
  endCountdown = 0;
  int running = 1;
  // Only 1 may turn into 0. A thread that ended by itself has left -1, and overwriting that would
  // make the loop below wait forever.
  runFlag.compare_exchange_strong(running, 0);
  wakeSoundThread();
  // Reported when the thread has not ended in time. It is then still waited for, not detached: a
  // detached thread would go on using the buffer and the file image that closing frees.
  uint32_t begin = soundNowMs();
  bool reported = false;
  while (runFlag.load() != -1) {
    // The unsigned difference stays right when the millisecond clock wraps round.
    if (!reported && soundNowMs() - begin > 1000) {
      reportSoundError("音スレッドが正常に終了出来ませんでした");
      reported = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  hThread.join();
}

// A channel that has ended or is paused keeps its thread until it is closed; polling it every 10 ms
// cost a waiting page about a percent of a core per such channel. It waits for a wake instead, and
// looks again at this pace in case a change came without one.
constexpr auto kIdleLookMs = std::chrono::milliseconds(250);

bool SoundChannel::soundThreadIdle() const {
  // runFlag has to be 1, so a stop request ends the wait. Code that changes one of these values
  // for a waiting thread should call wakeSoundThread, or the change may go unseen for up to 250
  // ms.
  return state.load() != 0 && endCountdown.load() == 0 && volumeFadeMs.load() == 0 &&
         volume2FadeMs.load() == 0 && panFadeMs.load() == 0 && runFlag.load() == 1;
}

void SoundChannel::waitWhileIdle() {
  std::unique_lock lock(idleLock_);
  idleWake_.wait_for(lock, kIdleLookMs, [this] { return !soundThreadIdle(); });
}

void SoundChannel::wakeSoundThread() {
  // Taking the lock orders the change before the thread's next look: no wake is lost between its
  // test and its wait.
  { std::lock_guard lock(idleLock_); }
  idleWake_.notify_all();
}

// Writes one half with decoded sound, or with silence when the channel is not playing. If the
// buffer cannot be locked it returns 0 and asks the thread to end.
int SoundChannel::fillBuffer(int half) {
  void *p1 = nullptr, *p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  if (!pBuffer8 || pBuffer8->lock(uint32_t(half * halfBytes), uint32_t(halfBytes), &p1, &n1, &p2, &n2) != platform::kDsOk) {
    int running = 1;
    runFlag.compare_exchange_strong(running, 0);
    return 0;
  }
  auto* dest = static_cast<uint8_t*>(p1);
  // A half lies wholly inside the buffer and does not wrap, so the first region is all there is to
  // fill.
  int want = int(n1);
  // 8-bit WAVE samples are unsigned with their middle at 0x80; wider ones rest at 0.
  uint8_t silence = waveFormat.bitsPerSample == 8 ? 0x80 : 0;
  if (state.load() != 0 || endCountdown.load() != 0) {
    // Counts the silent halves after the data ended. If the last sound lies in half 1, half 0 is
    // silenced when half 1 begins to play, and half 1 when half 0 does. By then the tail has been
    // heard, so state becomes 2 no earlier.
    if (endCountdown.load() != 0 && --endCountdown == 0) {
      state = 2;
      setFileName("");
    }
    std::memset(dest, silence, size_t(want));
  } else {
    std::lock_guard<std::mutex> g(decoderLock);
    int filled = 0;
    int sinceJump = 1;  // bytes decoded since the last jump; a jump that follows none ends the looping
    int frameBytes = std::max<int>(waveFormat.blockAlign, 1);
    while (filled < want) {
      int request = want - filled;
      int loops = loopsLeft.load();
      // The loop end counts only while passes remain. With three passes the sound jumps back
      // twice, and the last pass runs on past the loop end to the end of the data.
      if (loops != 0) {
        int at = formatOps->tellSample(*this);
        int end = loopEndSample.load();
        if (at >= end) {
          if (sinceJump == 0) {
            loopsLeft = 0;  // an empty loop part would jump forever
            continue;
          }
          if (loops > 0) loopsLeft = loops - 1;
          formatOps->seekSample(*this, loopStartSample.load());
          sinceJump = 0;
          continue;
        }
        // Stop the read exactly at the loop end so the jump lands on its sample.
        int64_t toEnd = (int64_t(end) - at) * frameBytes;
        // With 100 frames of 4 bytes left to the loop end, the request shrinks to 400 bytes.
        if (toEnd < request) request = int(toEnd);
      }
      int n = formatOps->read(*this, dest + filled, request);
      if (n < 0) {
        state = 2;
        break;
      }
      if (n == 0) {
        // The data is over on the last pass, or a jump was followed by no data at all, which would
        // repeat without end.
        if (loopsLeft.load() == 0 || sinceJump == 0) {
          loopsLeft = 0;
          std::memset(dest + filled, silence, size_t(want - filled));
          endCountdown = 2;
          break;
        }
        if (loopsLeft.load() > 0) --loopsLeft;
        // The data ran out before the loop end was reached, so the next pass begins at the start
        // sample, not at the loop start.
        formatOps->seekSample(*this, startSample.load());
        sinceJump = 0;
        continue;
      }
      filled += n;
      sinceJump += n;
    }
  }
  pBuffer8->unlock(p1, n1, p2, n2);
  return 1;
}

// Half 0 is filled before playing starts. After that, when the play cursor enters the half filled
// last, the other half has been heard and is filled next.
void soundThread(SoundChannel* ch) {
  ch->fillBuffer(0);
  ch->pBuffer8->play(true);
  int lastFilled = 0;
  while (ch->runFlag.load() != 0) {
    checkVoiceDucking();
    // A finished fade-out stop ends the thread, but the buffer and the image stay until the main
    // thread closes the channel.
    if (!ch->stepFades()) break;
    uint32_t play = 0;
    ch->pBuffer8->getCurrentPosition(&play, nullptr);
    if (ch->state.load() == 0) {
      int half = play < uint32_t(ch->halfBytes) ? 0 : 1;
      if (half == lastFilled) {
        lastFilled = 1 - half;
        ch->fillBuffer(lastFilled);
      }
    }
    if (ch->soundThreadIdle()) ch->waitWhileIdle();
    else std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ch->pBuffer8->stop();
  ch->state = 2;
  // The last access to the channel's flags: stopSoundThread waits for -1 before joining, and
  // playSound takes it as a sign to start a new thread.
  ch->runFlag = -1;
}
