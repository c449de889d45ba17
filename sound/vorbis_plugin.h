// Binding of the Ogg Vorbis decoder plug-in "plugin/wuvorbis.dll" by entry name, and the
// per-channel set-up that the sound system runs once for each of the 30 channels.
#pragma once
#include <cstddef>
#include <cstdint>

struct SoundDevice;

// Bytes of decoder state reserved in every channel; the plug-in must not need more.
constexpr int kDecoderStateBytes = 960;

// The plug-in's reader callbacks, passed by value (the layout of the decoder's callback record).
struct WuCallbacks {
  size_t (*read)(void* dest, size_t size, size_t count, void* source);
  int (*seek)(void* source, int64_t offset, int whence);
  int (*close)(void* source);
  long (*tell)(void* source);
};
// The leading fields of the plug-in's stream info and comment records.
struct WuVorbisInfo {
  int version;
  int channels;
  long rate;
};
struct WuVorbisComment {
  char** userComments;  // null-terminated list of "NAME=value" texts
  int* commentLengths;
  int comments;
  char* vendor;
};

// The 35 entries, in binding order. vf is a channel's decoder state.
struct WuvorbisApi {
  int (*ov_clear)(void* vf);
  int (*ov_open_callbacks)(void* source, void* vf, const char* initial, long ibytes, WuCallbacks cb);
  int (*ov_test_callbacks)(void* source, void* vf, const char* initial, long ibytes, WuCallbacks cb);
  int (*ov_test_open)(void* vf);
  long (*ov_bitrate)(void* vf, int link);
  long (*ov_bitrate_instant)(void* vf);
  long (*ov_streams)(void* vf);
  long (*ov_seekable)(void* vf);
  long (*ov_serialnumber)(void* vf, int link);
  int64_t (*ov_raw_total)(void* vf, int link);
  int64_t (*ov_pcm_total)(void* vf, int link);
  double (*ov_time_total)(void* vf, int link);
  int (*ov_raw_seek)(void* vf, int64_t pos);
  int (*ov_pcm_seek)(void* vf, int64_t pos);
  int (*ov_pcm_seek_page)(void* vf, int64_t pos);
  int (*ov_time_seek)(void* vf, double seconds);
  int (*ov_time_seek_page)(void* vf, double seconds);
  int (*ov_raw_seek_lap)(void* vf, int64_t pos);
  int (*ov_pcm_seek_lap)(void* vf, int64_t pos);
  int (*ov_pcm_seek_page_lap)(void* vf, int64_t pos);
  int (*ov_time_seek_lap)(void* vf, double seconds);
  int (*ov_time_seek_page_lap)(void* vf, double seconds);
  int64_t (*ov_raw_tell)(void* vf);
  int64_t (*ov_pcm_tell)(void* vf);
  double (*ov_time_tell)(void* vf);
  WuVorbisInfo* (*ov_info)(void* vf, int link);
  WuVorbisComment* (*ov_comment)(void* vf, int link);
  long (*ov_read_float)(void* vf, float*** pcm, int samples, int* bitstream);
  long (*ov_read)(void* vf, char* buffer, int length, int bigEndian, int word, int sgned, int* bitstream);
  int (*ov_crosslap)(void* vf1, void* vf2);
  int (*ov_halfrate)(void* vf, int flag);
  int (*ov_halfrate_p)(void* vf);
  void (*SetCPUType)(int type);
  int (*DetectCPU)();
  void (*ScaleOutput)(float* samples, int count, float scale);
};

namespace platform {
class Library;
}
extern platform::Library* g_hWuvorbis;          // the library, null when not loaded
extern int (*g_pfnQuerySizeofOggVorbisFile)();  // the size query entry
extern WuvorbisApi g_wuvorbisApi;

// 0 bound (or already), 1 cannot load, 2 an entry is missing, 3 the state needs more than 960 bytes.
// A null path means "wuvorbis.dll". A relative path is looked up in the program folder and its
// plugin folder only, never on the system's search path.
int loadWuvorbis(const char* path);
// Unbinds everything and unloads the library; 0.
int freeWuvorbis();
// The search of the sound set-up: "plugin/wuvorbis.dll", then "wuvorbis.dll" (also in the plugin
// folder); reports "wuvorbis.dll の読み込みに失敗しました" when both fail. 1 when bound.
int bindWuvorbisPlugin();
// Binds channel index to the device once; sets the decoder's CPU type; 1.
int initChannel(SoundDevice* device, int index);
