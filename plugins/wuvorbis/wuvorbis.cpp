// The Ogg Vorbis decoder plug-in: libvorbisfile's stream decoder under the wu_ names the engine
// binds, with the per-stream state kept in the caller's memory.
#include <vorbis/vorbisfile.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "sound/vorbis_plugin.h"

// Forwards each wu_ov_ call to the libvorbisfile function of the same name, working directly on
// the OggVorbis_File in the memory the caller passes. A stream is opened with the caller's
// callbacks, then read, sought or queried, and at last cleared; results and error codes come back
// unchanged. Compile-time checks guard what the casts rely on: the state's size, the offsets of
// the shared record fields and the type of each entry. The CPU entries stand apart from the
// streams and do not affect decoding.
#define WU_EXPORT extern "C" __attribute__((visibility("default")))

// The engine reserves 960 bytes per stream for this state.
static_assert(sizeof(OggVorbis_File) <= kDecoderStateBytes, "decoder state must fit the engine's reservation");
// The entries take and give the engine's own types (vorbis_plugin.h), so each is called through a
// pointer of exactly its type; the records the engine reads share their leading fields.
static_assert(offsetof(vorbis_info, channels) == offsetof(WuVorbisInfo, channels) &&
              offsetof(vorbis_info, rate) == offsetof(WuVorbisInfo, rate));
// Only these three fields are checked, so they are the ones that may be read through the cast in
// wu_ov_comment.
static_assert(offsetof(vorbis_comment, user_comments) == offsetof(WuVorbisComment, userComments) &&
              offsetof(vorbis_comment, comments) == offsetof(WuVorbisComment, comments) &&
              offsetof(vorbis_comment, vendor) == offsetof(WuVorbisComment, vendor));

namespace {

// Nothing is copied: the library works in the caller's block, which must hold at least the size
// the query entry reports.
OggVorbis_File* stateOf(void* vf) { return static_cast<OggVorbis_File*>(vf); }

// The order is that of ov_callbacks: read, seek, close, tell. Close comes before tell.
ov_callbacks toCallbacks(const WuCallbacks& c) { return ov_callbacks{c.read, c.seek, c.close, c.tell}; }

// Feature bits reported by wu_DetectCPU (MMX 0x20000, SSE 0x4C0000, SSE2 0xA00000); libvorbis picks
// its own code paths, so the chosen set is only remembered.
int g_cpuType = 0;
}  // namespace

#ifdef WU_TEST_OVERSIZE
// One byte more than the 960-byte reservation, whatever the real size, so that a test build can
// report a state that doesn't fit.
WU_EXPORT int Query_sizeof_OggVorbis_File() { return 961; }
#else
WU_EXPORT int Query_sizeof_OggVorbis_File() { return int(sizeof(OggVorbis_File)); }
#endif

// Frees what the library allocated for the stream and calls the close callback if there is one;
// the state block itself stays the caller's.
WU_EXPORT int wu_ov_clear(void* vf) { return ov_clear(stateOf(vf)); }
// The ibytes bytes at initial are data already taken from the source, which the decoder uses
// before its first read. The result is 0 on success and negative on failure.
WU_EXPORT int wu_ov_open_callbacks(void* source, void* vf, const char* initial, long ibytes,
                                   WuCallbacks callbacks) {
  return ov_open_callbacks(source, stateOf(vf), initial, ibytes, toCallbacks(callbacks));
}
// Opens only far enough to tell whether the data is Vorbis. wu_ov_test_open must finish the job
// before decoding, or wu_ov_clear drop it.
WU_EXPORT int wu_ov_test_callbacks(void* source, void* vf, const char* initial, long ibytes,
                                   WuCallbacks callbacks) {
  return ov_test_callbacks(source, stateOf(vf), initial, ibytes, toCallbacks(callbacks));
}
WU_EXPORT int wu_ov_test_open(void* vf) { return ov_test_open(stateOf(vf)); }
// Here and in the totals below, i picks one link of a chained file and -1 means the whole file.
WU_EXPORT long wu_ov_bitrate(void* vf, int i) { return ov_bitrate(stateOf(vf), i); }
// Averages over what was decoded since the previous call, and each call starts a new span.
WU_EXPORT long wu_ov_bitrate_instant(void* vf) { return ov_bitrate_instant(stateOf(vf)); }
WU_EXPORT long wu_ov_streams(void* vf) { return ov_streams(stateOf(vf)); }
WU_EXPORT long wu_ov_seekable(void* vf) { return ov_seekable(stateOf(vf)); }
WU_EXPORT long wu_ov_serialnumber(void* vf, int i) { return ov_serialnumber(stateOf(vf), i); }
// The raw entries count compressed bytes, the pcm entries samples per channel and the time entries
// seconds. Totals need a seekable source and are negative without one.
WU_EXPORT int64_t wu_ov_raw_total(void* vf, int i) { return ov_raw_total(stateOf(vf), i); }
WU_EXPORT int64_t wu_ov_pcm_total(void* vf, int i) { return ov_pcm_total(stateOf(vf), i); }
WU_EXPORT double wu_ov_time_total(void* vf, int i) { return ov_time_total(stateOf(vf), i); }
WU_EXPORT int wu_ov_raw_seek(void* vf, int64_t pos) { return ov_raw_seek(stateOf(vf), pos); }
// Lands on the exact sample, while the page variant stops at a page boundary before it and so does
// less work.
WU_EXPORT int wu_ov_pcm_seek(void* vf, int64_t pos) { return ov_pcm_seek(stateOf(vf), pos); }
WU_EXPORT int wu_ov_pcm_seek_page(void* vf, int64_t pos) { return ov_pcm_seek_page(stateOf(vf), pos); }
WU_EXPORT int wu_ov_time_seek(void* vf, double s) { return ov_time_seek(stateOf(vf), s); }
WU_EXPORT int wu_ov_time_seek_page(void* vf, double s) { return ov_time_seek_page(stateOf(vf), s); }
// The lap variants blend the sound before the seek into the sound after it, which avoids a click
// at the join.
WU_EXPORT int wu_ov_raw_seek_lap(void* vf, int64_t pos) { return ov_raw_seek_lap(stateOf(vf), pos); }
WU_EXPORT int wu_ov_pcm_seek_lap(void* vf, int64_t pos) { return ov_pcm_seek_lap(stateOf(vf), pos); }
WU_EXPORT int wu_ov_pcm_seek_page_lap(void* vf, int64_t pos) {
  return ov_pcm_seek_page_lap(stateOf(vf), pos);
}
WU_EXPORT int wu_ov_time_seek_lap(void* vf, double s) { return ov_time_seek_lap(stateOf(vf), s); }
WU_EXPORT int wu_ov_time_seek_page_lap(void* vf, double s) { return ov_time_seek_page_lap(stateOf(vf), s); }
WU_EXPORT int64_t wu_ov_raw_tell(void* vf) { return ov_raw_tell(stateOf(vf)); }
WU_EXPORT int64_t wu_ov_pcm_tell(void* vf) { return ov_pcm_tell(stateOf(vf)); }
WU_EXPORT double wu_ov_time_tell(void* vf) { return ov_time_tell(stateOf(vf)); }
// The record belongs to the decoder, so the pointer must not be freed or used after wu_ov_clear.
WU_EXPORT WuVorbisInfo* wu_ov_info(void* vf, int link) {
  return reinterpret_cast<WuVorbisInfo*>(ov_info(stateOf(vf), link));
}
WU_EXPORT WuVorbisComment* wu_ov_comment(void* vf, int link) {
  return reinterpret_cast<WuVorbisComment*>(ov_comment(stateOf(vf), link));
}
// Points pcm at the decoder's own buffers, indexed by channel and then sample, which hold only
// until the next read. The result counts samples per channel.
WU_EXPORT long wu_ov_read_float(void* vf, float*** pcm, int samples, int* bitstream) {
  return ov_read_float(stateOf(vf), pcm, samples, bitstream);
}
// Both length and the result are in bytes, and a call may give less than asked. 0 is the end of
// the stream; a negative value reports a gap or an error.
WU_EXPORT long wu_ov_read(void* vf, char* buffer, int length, int bigEndian, int word, int sgned,
                          int* bitstream) {
  return ov_read(stateOf(vf), buffer, length, bigEndian, word, sgned, bitstream);
}
// Blends the end of vf1 into the start of vf2, so both must be open.
WU_EXPORT int wu_ov_crosslap(void* vf1, void* vf2) { return ov_crosslap(stateOf(vf1), stateOf(vf2)); }
WU_EXPORT int wu_ov_halfrate(void* vf, int flag) { return ov_halfrate(stateOf(vf), flag); }
WU_EXPORT int wu_ov_halfrate_p(void* vf) { return ov_halfrate_p(stateOf(vf)); }

WU_EXPORT void wu_SetCPUType(int type) { g_cpuType = type; }
WU_EXPORT int wu_DetectCPU() {
  int bits = 0;
#if defined(__x86_64__) || defined(__i386__)
  // The builtin CPU checks need this first if they can run before the program's constructors have.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("mmx")) bits |= 0x20000;
  if (__builtin_cpu_supports("sse")) bits |= 0x4C0000;
  // The three masks share no bits: a processor with all three sets gives 0xEE0000. Other
  // architectures report 0.
  if (__builtin_cpu_supports("sse2")) bits |= 0xA00000;
#endif
  return bits;
}
#ifndef WU_TEST_PARTIAL
// Scales decoded float samples in place; the engine reads 16-bit words and never calls it.
WU_EXPORT void wu_ScaleOutput(float* samples, int count, float scale) {
  if (!samples) return;
  // count is the number of floats in all, not per channel; zero or less changes nothing.
  for (int i = 0; i < count; ++i) samples[i] *= scale;
}
#endif

// Every entry has exactly the type the engine calls it through.
#define WU_SAME_TYPE(field, entry) \
  static_assert(std::is_same_v<decltype(&entry), decltype(WuvorbisApi::field)>, #entry " differs from the engine's binding")
// A signature that drifts from the engine's binding stops the build here instead of being called
// through a wrong type.
WU_SAME_TYPE(ov_clear, wu_ov_clear);
WU_SAME_TYPE(ov_open_callbacks, wu_ov_open_callbacks);
WU_SAME_TYPE(ov_test_callbacks, wu_ov_test_callbacks);
WU_SAME_TYPE(ov_test_open, wu_ov_test_open);
WU_SAME_TYPE(ov_bitrate, wu_ov_bitrate);
WU_SAME_TYPE(ov_bitrate_instant, wu_ov_bitrate_instant);
WU_SAME_TYPE(ov_streams, wu_ov_streams);
WU_SAME_TYPE(ov_seekable, wu_ov_seekable);
WU_SAME_TYPE(ov_serialnumber, wu_ov_serialnumber);
WU_SAME_TYPE(ov_raw_total, wu_ov_raw_total);
WU_SAME_TYPE(ov_pcm_total, wu_ov_pcm_total);
WU_SAME_TYPE(ov_time_total, wu_ov_time_total);
WU_SAME_TYPE(ov_raw_seek, wu_ov_raw_seek);
WU_SAME_TYPE(ov_pcm_seek, wu_ov_pcm_seek);
WU_SAME_TYPE(ov_pcm_seek_page, wu_ov_pcm_seek_page);
WU_SAME_TYPE(ov_time_seek, wu_ov_time_seek);
WU_SAME_TYPE(ov_time_seek_page, wu_ov_time_seek_page);
WU_SAME_TYPE(ov_raw_seek_lap, wu_ov_raw_seek_lap);
WU_SAME_TYPE(ov_pcm_seek_lap, wu_ov_pcm_seek_lap);
WU_SAME_TYPE(ov_pcm_seek_page_lap, wu_ov_pcm_seek_page_lap);
WU_SAME_TYPE(ov_time_seek_lap, wu_ov_time_seek_lap);
WU_SAME_TYPE(ov_time_seek_page_lap, wu_ov_time_seek_page_lap);
WU_SAME_TYPE(ov_raw_tell, wu_ov_raw_tell);
WU_SAME_TYPE(ov_pcm_tell, wu_ov_pcm_tell);
WU_SAME_TYPE(ov_time_tell, wu_ov_time_tell);
WU_SAME_TYPE(ov_info, wu_ov_info);
WU_SAME_TYPE(ov_comment, wu_ov_comment);
WU_SAME_TYPE(ov_read_float, wu_ov_read_float);
WU_SAME_TYPE(ov_read, wu_ov_read);
WU_SAME_TYPE(ov_crosslap, wu_ov_crosslap);
WU_SAME_TYPE(ov_halfrate, wu_ov_halfrate);
WU_SAME_TYPE(ov_halfrate_p, wu_ov_halfrate_p);
WU_SAME_TYPE(SetCPUType, wu_SetCPUType);
WU_SAME_TYPE(DetectCPU, wu_DetectCPU);
#ifndef WU_TEST_PARTIAL
// Checked under the same condition that defines the entry, since a partial build has no
// wu_ScaleOutput to name.
WU_SAME_TYPE(ScaleOutput, wu_ScaleOutput);
#endif
#undef WU_SAME_TYPE
