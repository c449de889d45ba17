// The Ogg Vorbis decoder plug-in: libvorbisfile's stream decoder under the wu_ names the engine
// binds, with the per-stream state kept in the caller's memory.
#include <vorbis/vorbisfile.h>

#include <cstdint>

#define WU_EXPORT extern "C" __attribute__((visibility("default")))

// The engine reserves 960 bytes per stream for this state.
static_assert(sizeof(OggVorbis_File) <= 960, "decoder state must fit the engine's reservation");

namespace {
// Feature bits reported by wu_DetectCPU (MMX 0x20000, SSE 0x4C0000, SSE2 0xA00000); libvorbis picks
// its own code paths, so the chosen set is only remembered.
int g_cpuType = 0;
}  // namespace

#ifdef WU_TEST_OVERSIZE
WU_EXPORT int Query_sizeof_OggVorbis_File() { return 961; }
#else
WU_EXPORT int Query_sizeof_OggVorbis_File() { return int(sizeof(OggVorbis_File)); }
#endif

WU_EXPORT int wu_ov_clear(OggVorbis_File* vf) { return ov_clear(vf); }
WU_EXPORT int wu_ov_open_callbacks(void* source, OggVorbis_File* vf, const char* initial, long ibytes,
                                   ov_callbacks callbacks) {
  return ov_open_callbacks(source, vf, initial, ibytes, callbacks);
}
WU_EXPORT int wu_ov_test_callbacks(void* source, OggVorbis_File* vf, const char* initial, long ibytes,
                                   ov_callbacks callbacks) {
  return ov_test_callbacks(source, vf, initial, ibytes, callbacks);
}
WU_EXPORT int wu_ov_test_open(OggVorbis_File* vf) { return ov_test_open(vf); }
WU_EXPORT long wu_ov_bitrate(OggVorbis_File* vf, int i) { return ov_bitrate(vf, i); }
WU_EXPORT long wu_ov_bitrate_instant(OggVorbis_File* vf) { return ov_bitrate_instant(vf); }
WU_EXPORT long wu_ov_streams(OggVorbis_File* vf) { return ov_streams(vf); }
WU_EXPORT long wu_ov_seekable(OggVorbis_File* vf) { return ov_seekable(vf); }
WU_EXPORT long wu_ov_serialnumber(OggVorbis_File* vf, int i) { return ov_serialnumber(vf, i); }
WU_EXPORT ogg_int64_t wu_ov_raw_total(OggVorbis_File* vf, int i) { return ov_raw_total(vf, i); }
WU_EXPORT ogg_int64_t wu_ov_pcm_total(OggVorbis_File* vf, int i) { return ov_pcm_total(vf, i); }
WU_EXPORT double wu_ov_time_total(OggVorbis_File* vf, int i) { return ov_time_total(vf, i); }
WU_EXPORT int wu_ov_raw_seek(OggVorbis_File* vf, ogg_int64_t pos) { return ov_raw_seek(vf, pos); }
WU_EXPORT int wu_ov_pcm_seek(OggVorbis_File* vf, ogg_int64_t pos) { return ov_pcm_seek(vf, pos); }
WU_EXPORT int wu_ov_pcm_seek_page(OggVorbis_File* vf, ogg_int64_t pos) { return ov_pcm_seek_page(vf, pos); }
WU_EXPORT int wu_ov_time_seek(OggVorbis_File* vf, double s) { return ov_time_seek(vf, s); }
WU_EXPORT int wu_ov_time_seek_page(OggVorbis_File* vf, double s) { return ov_time_seek_page(vf, s); }
WU_EXPORT int wu_ov_raw_seek_lap(OggVorbis_File* vf, ogg_int64_t pos) { return ov_raw_seek_lap(vf, pos); }
WU_EXPORT int wu_ov_pcm_seek_lap(OggVorbis_File* vf, ogg_int64_t pos) { return ov_pcm_seek_lap(vf, pos); }
WU_EXPORT int wu_ov_pcm_seek_page_lap(OggVorbis_File* vf, ogg_int64_t pos) {
  return ov_pcm_seek_page_lap(vf, pos);
}
WU_EXPORT int wu_ov_time_seek_lap(OggVorbis_File* vf, double s) { return ov_time_seek_lap(vf, s); }
WU_EXPORT int wu_ov_time_seek_page_lap(OggVorbis_File* vf, double s) { return ov_time_seek_page_lap(vf, s); }
WU_EXPORT ogg_int64_t wu_ov_raw_tell(OggVorbis_File* vf) { return ov_raw_tell(vf); }
WU_EXPORT ogg_int64_t wu_ov_pcm_tell(OggVorbis_File* vf) { return ov_pcm_tell(vf); }
WU_EXPORT double wu_ov_time_tell(OggVorbis_File* vf) { return ov_time_tell(vf); }
WU_EXPORT vorbis_info* wu_ov_info(OggVorbis_File* vf, int link) { return ov_info(vf, link); }
WU_EXPORT vorbis_comment* wu_ov_comment(OggVorbis_File* vf, int link) { return ov_comment(vf, link); }
WU_EXPORT long wu_ov_read_float(OggVorbis_File* vf, float*** pcm, int samples, int* bitstream) {
  return ov_read_float(vf, pcm, samples, bitstream);
}
WU_EXPORT long wu_ov_read(OggVorbis_File* vf, char* buffer, int length, int bigEndian, int word, int sgned,
                          int* bitstream) {
  return ov_read(vf, buffer, length, bigEndian, word, sgned, bitstream);
}
WU_EXPORT int wu_ov_crosslap(OggVorbis_File* vf1, OggVorbis_File* vf2) { return ov_crosslap(vf1, vf2); }
WU_EXPORT int wu_ov_halfrate(OggVorbis_File* vf, int flag) { return ov_halfrate(vf, flag); }
WU_EXPORT int wu_ov_halfrate_p(OggVorbis_File* vf) { return ov_halfrate_p(vf); }

WU_EXPORT void wu_SetCPUType(int type) { g_cpuType = type; }
WU_EXPORT int wu_DetectCPU() {
  int bits = 0;
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("mmx")) bits |= 0x20000;
  if (__builtin_cpu_supports("sse")) bits |= 0x4C0000;
  if (__builtin_cpu_supports("sse2")) bits |= 0xA00000;
#endif
  return bits;
}
#ifndef WU_TEST_PARTIAL
// Scales decoded float samples in place; the engine reads 16-bit words and never calls it.
WU_EXPORT void wu_ScaleOutput(float* samples, int count, float scale) {
  if (!samples) return;
  for (int i = 0; i < count; ++i) samples[i] *= scale;
}
#endif
