// Loading and binding of the Vorbis decoder plug-in, and the per-channel set-up.
#include "sound/vorbis_plugin.h"

#include "platform/os/library.h"
#include "sound/sound_channel.h"
#include "sound/sound_services.h"
#include "sound/sound_settings.h"

#include <cstring>
#include <memory>
#include <string>

// Loads the Vorbis decoder library, fills a table of function pointers from it by name, and
// prepares sound channels to use it. These three globals are the shared state: loadWuvorbis sets
// them, and when a check fails after loading, freeWuvorbis clears them together, so a handle left
// non-null means a complete table. bindWuvorbisPlugin tries two paths through loadWuvorbis. It has
// to succeed before initChannel runs if the CPU type is to be set, because initChannel skips that
// step without a library.
platform::Library* g_hWuvorbis = nullptr;
int (*g_pfnQuerySizeofOggVorbisFile)() = nullptr;
WuvorbisApi g_wuvorbisApi = {};

namespace {

template <typename F>
void bindEntry(F& slot, void* symbol) {
  // Copying the bytes avoids a cast between object and function pointers, which C++ supports only
  // conditionally; it needs both to have the same size.
  static_assert(sizeof(F) == sizeof(void*));
  std::memcpy(&slot, &symbol, sizeof slot);
}

// Entry names in binding order, each with where its pointer goes.
struct EntryBinding {
  const char* name;
  void (*bind)(void* symbol);
};
#define WU_ENTRY(field, name) {name, [](void* s) { bindEntry(g_wuvorbisApi.field, s); }}
const EntryBinding kEntries[] = {
    WU_ENTRY(ov_clear, "wu_ov_clear"),
    WU_ENTRY(ov_open_callbacks, "wu_ov_open_callbacks"),
    WU_ENTRY(ov_test_callbacks, "wu_ov_test_callbacks"),
    WU_ENTRY(ov_test_open, "wu_ov_test_open"),
    WU_ENTRY(ov_bitrate, "wu_ov_bitrate"),
    WU_ENTRY(ov_bitrate_instant, "wu_ov_bitrate_instant"),
    WU_ENTRY(ov_streams, "wu_ov_streams"),
    WU_ENTRY(ov_seekable, "wu_ov_seekable"),
    WU_ENTRY(ov_serialnumber, "wu_ov_serialnumber"),
    WU_ENTRY(ov_raw_total, "wu_ov_raw_total"),
    WU_ENTRY(ov_pcm_total, "wu_ov_pcm_total"),
    WU_ENTRY(ov_time_total, "wu_ov_time_total"),
    WU_ENTRY(ov_raw_seek, "wu_ov_raw_seek"),
    WU_ENTRY(ov_pcm_seek, "wu_ov_pcm_seek"),
    WU_ENTRY(ov_pcm_seek_page, "wu_ov_pcm_seek_page"),
    WU_ENTRY(ov_time_seek, "wu_ov_time_seek"),
    WU_ENTRY(ov_time_seek_page, "wu_ov_time_seek_page"),
    WU_ENTRY(ov_raw_seek_lap, "wu_ov_raw_seek_lap"),
    WU_ENTRY(ov_pcm_seek_lap, "wu_ov_pcm_seek_lap"),
    WU_ENTRY(ov_pcm_seek_page_lap, "wu_ov_pcm_seek_page_lap"),
    WU_ENTRY(ov_time_seek_lap, "wu_ov_time_seek_lap"),
    WU_ENTRY(ov_time_seek_page_lap, "wu_ov_time_seek_page_lap"),
    WU_ENTRY(ov_raw_tell, "wu_ov_raw_tell"),
    WU_ENTRY(ov_pcm_tell, "wu_ov_pcm_tell"),
    WU_ENTRY(ov_time_tell, "wu_ov_time_tell"),
    WU_ENTRY(ov_info, "wu_ov_info"),
    WU_ENTRY(ov_comment, "wu_ov_comment"),
    WU_ENTRY(ov_read_float, "wu_ov_read_float"),
    WU_ENTRY(ov_read, "wu_ov_read"),
    WU_ENTRY(ov_crosslap, "wu_ov_crosslap"),
    WU_ENTRY(ov_halfrate, "wu_ov_halfrate"),
    WU_ENTRY(ov_halfrate_p, "wu_ov_halfrate_p"),
    WU_ENTRY(SetCPUType, "wu_SetCPUType"),
    WU_ENTRY(DetectCPU, "wu_DetectCPU"),
    WU_ENTRY(ScaleOutput, "wu_ScaleOutput"),
};
#undef WU_ENTRY
static_assert(sizeof kEntries / sizeof kEntries[0] == 35);
// Together with the row count above, stops a field being added to the struct without a row here,
// which would leave its pointer null.
static_assert(sizeof(WuvorbisApi) == 35 * sizeof(void*));

}  // namespace

int freeWuvorbis() {
  // The pointers lead into the library, so they are cleared before it goes away; with nothing
  // loaded, deleting null does nothing.
  g_pfnQuerySizeofOggVorbisFile = nullptr;
  g_wuvorbisApi = {};
  delete g_hWuvorbis;  // unloads it
  g_hWuvorbis = nullptr;
  return 0;
}

int loadWuvorbis(const char* path) {
  if (g_hWuvorbis) return 0;
  auto library = std::make_unique<platform::Library>();
  if (!library->load(path ? path : "wuvorbis.dll")) return 1;
  g_hWuvorbis = library.release();
  void* query = g_hWuvorbis->symbol("Query_sizeof_OggVorbis_File");
  if (!query) {
    freeWuvorbis();
    return 2;
  }
  bindEntry(g_pfnQuerySizeofOggVorbisFile, query);
  int size = g_pfnQuerySizeofOggVorbisFile();
  // Channels reserve a fixed block for decoder state: 960 passes, 961 is refused before the
  // decoding entries are bound.
  if (size > kDecoderStateBytes) {
    freeWuvorbis();
    return 3;
  }
  for (const EntryBinding& e : kEntries) {
    void* symbol = g_hWuvorbis->symbol(e.name);
    if (!symbol) {
      freeWuvorbis();
      return 2;
    }
    e.bind(symbol);
  }
  return 0;
}

int bindWuvorbisPlugin() {
  if (loadWuvorbis("plugin/wuvorbis.dll") == 0) return 1;
  if (loadWuvorbis("wuvorbis.dll") == 0) return 1;
  reportSoundError("wuvorbis.dll の読み込みに失敗しました");
  return 0;
}

int initChannel(SoundDevice* device, int index) {
  if (index < 0 || index >= kSoundChannelCount) return 0;
  SoundChannel& ch = g_aSoundChannel[index];
  // The stored device doubles as the done mark: a repeated call changes nothing, not even the CPU
  // type.
  if (ch.device) return 1;
  ch.device = device;
  ch.channelIndex = index;
  if (g_hWuvorbis) {
    int cpu = g_wuvorbisApi.DetectCPU();
    // Each zero setting removes its own bits from the detected value; the three masks share none,
    // so their order is free.
    if (g_nSSE2.load() == 0) cpu &= ~0xA00000;
    if (g_nSSE.load() == 0) cpu &= ~0x4C0000;
    if (g_nMMX.load() == 0) cpu &= ~0x20000;
    g_wuvorbisApi.SetCPUType(cpu);
  }
  ch.memoryReader = soundMemoryReader();
  ch.setFileName("");
  ch.updateVolume();
  return 1;
}
