// The movie plug-in "plugin/TheoraLib.dll" bound by entry name into g_TheoraLib, the callbacks the
// engine hands it (file reads, the stream size, image rows, the colour conversion) and the movie
// context they read.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "sprite/theora_abi.h"

struct Image;
namespace platform {
class Library;
}

// What the callbacks read: the movie's file, where its Theora stream lies and the frame target.
struct MovieContext {
  std::FILE* file = nullptr;
  uint32_t dataLength = 0;    // the stream's size (kept inside what the file holds)
  uint32_t baseOffset = 0;    // 44 + the embedded sound's length
  int64_t lastPosition = -1;  // stream position the file stands at after the last read
  Image* target = nullptr;    // 32-bit, the sprite's size rounded up to multiples of 32
  void* handle = nullptr;     // the plug-in's stream
  int64_t fileStart = 0;      // where the file's bytes begin in what was opened (an archive entry)
  // A scrambled archive entry: its path as the script named it (the key of the scramble) and its
  // whole size, so each read is unscrambled by where it lies; an empty path for plain bytes.
  std::string scrambledPath;
  uint32_t entrySize = 0;
};

struct uTheoraLib {
  std::unique_ptr<platform::Library> module;
  TheoraMCreateFn theoralib_m_create = nullptr;
  TheoraMFreeFn theoralib_m_free = nullptr;
  TheoraMInitFn theoralib_m_init = nullptr;
  TheoraMLoadFn theoralib_m_load = nullptr;
  TheoraMExistsFn theoralib_m_exists = nullptr;
  TheoraMDecodeFrameFn theoralib_m_decodeframe = nullptr;
  TheoraMSetVReversFn theoralib_m_setvrevers = nullptr;
  TheoraMSetDecodeModeFn theoralib_m_setdecodemode = nullptr;
  TheoraMNowFrameFn theoralib_m_nowframe = nullptr;
  TheoraMTotalFrameFn theoralib_m_totalframe = nullptr;
  TheoraMTotalTimeFn theoralib_m_totaltime = nullptr;
  TheoraMInfoFn theoralib_m_info = nullptr;
  TheoraMCommentFn theoralib_m_comment = nullptr;
  TheoraWCreateFn theoralib_w_create = nullptr;
  TheoraWFreeFn theoralib_w_free = nullptr;
  TheoraWInitFn theoralib_w_init = nullptr;
  TheoraWLoadFn theoralib_w_load = nullptr;
  TheoraWExistsFn theoralib_w_exists = nullptr;
  TheoraWDecodeSampleFn theoralib_w_decodesample = nullptr;
  TheoraWNowSampleFn theoralib_w_nowsample = nullptr;
  TheoraWTotalSampleFn theoralib_w_totalsample = nullptr;
  TheoraWTotalTimeFn theoralib_w_totaltime = nullptr;
  TheoraWInfoFn theoralib_w_info = nullptr;
  TheoraWCommentFn theoralib_w_comment = nullptr;

  uTheoraLib();
  ~uTheoraLib();
  // 1 when the library is (already) loaded, else 0. A name with a folder is taken from the program
  // folder; a bare name only from the program's plugin folder. Every name is bound; one missing
  // leaves its pointer null.
  int loadTheoraLib(const char* path);
  bool loaded() const;
  // Unbinds and unloads (tests; the engine keeps the library for the whole run).
  void unload();
  // Opens the context's movie in its stream handle; reports "uTheoraLib::load" when it cannot.
  // Then the rows are asked for top row first. The plug-in's result.
  int load(MovieContext* context);
};
extern uTheoraLib g_TheoraLib;

// The OS path a library name is loaded from for loadTheoraLib; empty when there is none.
std::string theoraLibraryPath(const char* name);
// The plug-in search of theora_create: "plugin/TheoraLib.dll", then "TheoraLib.dll"; when both fail
// "TheoraLib.dll の読み込みに失敗しました" goes to the error box. 1 when loaded.
int createTheoraLib();

// The callbacks. Reads stay inside the stream (and inside an archive entry holding the file), and
// the bytes of a scrambled entry reach the plug-in unscrambled.
int32_t readTheoraFile(void* context, void* dest, uint32_t position, int32_t count);
uint32_t getTheoraFileSize(void* context);
uint32_t* getTheoraFrameRow(void* image, int32_t row);
// Converts the frame's picture, cut to the target's size, into the target through g_pfnYuvToRgb.
int32_t convertTheoraFrame(void* image, void* reserved, const TheoraFrameRecord* frame);

// Releases the plug-in stream, the target image and the file of a context, whichever it holds.
void closeMovieContext(MovieContext* context);
