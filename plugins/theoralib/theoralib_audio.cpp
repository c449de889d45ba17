// The movie plug-in's audio half: the first Vorbis stream of the file (other streams, such as the
// Theora video, are skipped by libvorbisfile) decoded to 16-bit interleaved samples.
#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <cstdio>
#include <new>

#include "plugins/theoralib/stream_source.h"
#include "sprite/theora_abi.h"

// Each handle is one Audio that holds the caller's byte source and a libvorbisfile decoder that
// reads it through callbacks. A load must succeed first; until then the playback and query calls
// answer 0 or null. Decoding and seeking share the source's single cursor, so a handle has one
// play position, and nothing here locks it.
#define THEORA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using theoralib::StreamSource;

struct Audio {
  StreamSource source;
  OggVorbis_File file{};
  bool open = false;

  ~Audio() { close(); }
  void close() {
    // The flag keeps ov_clear off a decoder that never opened or was already cleared.
    if (open) ov_clear(&file);
    open = false;
  }
};

size_t readAudio(void* dest, size_t size, size_t count, void* data) {
  if (size == 0) return 0;
  Audio* a = static_cast<Audio*>(data);
  const uint64_t want = uint64_t(size) * count;
  // next() takes a signed 32-bit count, so a larger request is cut and comes back as a short read.
  const int32_t got = a->source.next(dest, int32_t(want > INT32_MAX ? INT32_MAX : want));
  return size_t(got) / size;
}

int seekAudio(void* data, ogg_int64_t offset, int whence) {
  Audio* a = static_cast<Audio*>(data);
  const int64_t end = a->source.total();
  int64_t base = whence == SEEK_CUR ? int64_t(a->source.position) : whence == SEEK_END ? end : 0;
  const int64_t target = base + offset;
  // The end itself is a valid target. With 1000 bytes, SEEK_END and -100 gives 900, while SEEK_END
  // and 1 returns -1 and leaves the cursor alone.
  if (target < 0 || target > end) return -1;
  a->source.position = uint32_t(target);
  return 0;
}

long tellAudio(void* data) { return long(static_cast<Audio*>(data)->source.position); }

Audio* audioOf(void* handle) { return static_cast<Audio*>(handle); }

bool openAudio(Audio* a) {
  a->close();
  a->source.position = 0;
  // Without a close callback, ov_clear leaves the caller's context alone.
  const ov_callbacks callbacks{readAudio, seekAudio, nullptr, tellAudio};
  a->open = ov_open_callbacks(a, &a->file, nullptr, 0, callbacks) == 0;
  return a->open;
}

}  // namespace

THEORA_EXPORT void* theoralib_w_create(void) { return new (std::nothrow) Audio; }

THEORA_EXPORT void theoralib_w_free(void* handle) { delete audioOf(handle); }

THEORA_EXPORT int32_t theoralib_w_init(void* handle) {
  Audio* a = audioOf(handle);
  if (!a || !a->open) return 0;
  return ov_pcm_seek(&a->file, 0) == 0 ? 1 : 0;
}

THEORA_EXPORT int32_t theoralib_w_load(void* handle, void* context, TheoraReadFn read, TheoraSizeFn size) {
  Audio* a = audioOf(handle);
  if (!a || !read || !size) return 0;
  a->close();
  a->source = StreamSource{context, read, size, 0};
  return openAudio(a) ? 1 : 0;
}

THEORA_EXPORT int32_t theoralib_w_exists(void* handle) {
  Audio* a = audioOf(handle);
  return a && a->open ? 1 : 0;
}

THEORA_EXPORT int32_t theoralib_w_decodesample(void* handle, int16_t* dest, int32_t frames) {
  Audio* a = audioOf(handle);
  if (!a || !a->open || !dest || frames <= 0) return 0;
  vorbis_info* info = ov_info(&a->file, -1);
  if (!info || info->channels <= 0) return 0;
  // A frame is one 16-bit sample per channel: stereo takes 4 bytes, so 1024 frames need 4096 bytes
  // in dest.
  const int64_t frameBytes = int64_t(info->channels) * 2;
  int64_t wanted = int64_t(frames) * frameBytes, done = 0;
  char* out = reinterpret_cast<char*>(dest);
  while (done < wanted) {
    int bitstream = 0;
    const int64_t left = wanted - done;
    // ov_read often gives less than asked, hence the loop; 0, 2, 1 mean little-endian, 16-bit,
    // signed.
    const long got = ov_read(&a->file, out + done, int(left > 65536 ? 65536 : left), 0, 2, 1, &bitstream);
    // The end of the stream and an error both stop here, and the frames already decoded still
    // count.
    if (got <= 0) break;
    done += got;
  }
  return int32_t(done / frameBytes);
}

THEORA_EXPORT int64_t theoralib_w_nowsample(void* handle) {
  Audio* a = audioOf(handle);
  return a && a->open ? ov_pcm_tell(&a->file) : 0;
}

THEORA_EXPORT int64_t theoralib_w_totalsample(void* handle) {
  Audio* a = audioOf(handle);
  if (!a || !a->open) return 0;
  const ogg_int64_t total = ov_pcm_total(&a->file, -1);
  // The library answers with a negative code when it can't tell the length.
  return total < 0 ? 0 : total;
}

THEORA_EXPORT int32_t theoralib_w_totaltime(void* handle) {
  Audio* a = audioOf(handle);
  if (!a || !a->open) return 0;
  const double seconds = ov_time_total(&a->file, -1);
  // Rounded to the nearest millisecond: 1.2346 s gives 1235.
  return seconds > 0 ? int32_t(seconds * 1000.0 + 0.5) : 0;
}

THEORA_EXPORT int32_t theoralib_w_info(void* handle, TheoraAudioInfo* out) {
  Audio* a = audioOf(handle);
  if (!a || !a->open || !out) return 0;
  vorbis_info* info = ov_info(&a->file, -1);
  if (!info) return 0;
  out->channels = info->channels;
  out->rate = int32_t(info->rate);
  return 1;
}

THEORA_EXPORT const char* theoralib_w_comment(void* handle, int32_t index) {
  Audio* a = audioOf(handle);
  if (!a || !a->open) return nullptr;
  vorbis_comment* c = ov_comment(&a->file, -1);
  if (!c) return nullptr;
  if (index == -1) return c->vendor;
  if (index < 0 || index >= c->comments) return nullptr;
  // The string belongs to the decoder and is gone after the next load or free.
  return c->user_comments[index];
}
