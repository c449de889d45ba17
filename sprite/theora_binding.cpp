// Loading and binding of the movie plug-in, and the callbacks through which it reads the movie and
// delivers each frame into the engine's image.
#include "sprite/theora_binding.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "core/error_report.h"
#include "core/file_access.h"
#include "core/sjis.h"
#include "core/yuv.h"
#include "display/engine_hooks.h"
#include "image/image.h"
#include "platform/os/library.h"
#include "platform/os/path.h"

uTheoraLib g_TheoraLib;

namespace {

// The 24 entries in binding order.
#define THEORA_ENTRIES(X)                                                                                      \
  X(theoralib_m_create)                                                                                        \
  X(theoralib_m_free) X(theoralib_m_init) X(theoralib_m_load) X(theoralib_m_exists) X(theoralib_m_decodeframe) \
      X(theoralib_m_setvrevers) X(theoralib_m_setdecodemode) X(theoralib_m_nowframe) X(theoralib_m_totalframe) \
          X(theoralib_m_totaltime) X(theoralib_m_info) X(theoralib_m_comment) X(theoralib_w_create)            \
              X(theoralib_w_free) X(theoralib_w_init) X(theoralib_w_load) X(theoralib_w_exists)                \
                  X(theoralib_w_decodesample) X(theoralib_w_nowsample) X(theoralib_w_totalsample)              \
                      X(theoralib_w_totaltime) X(theoralib_w_info) X(theoralib_w_comment)

template <typename F>
void bindEntry(F& slot, void* symbol) {
  static_assert(sizeof(F) == sizeof(void*));
  std::memcpy(&slot, &symbol, sizeof slot);
}

bool hasFolder(const char* path) {
  for (const char* p = path; *p; ++p) {
    if (isSjisLead(*p) && p[1])
      ++p;
    else if (*p == '/' || *p == '\\')
      return true;
  }
  return false;
}

// The name as Library::load takes it: a bare name is pinned to the program's plugin folder, so the
// fallback never reaches a library lying elsewhere.
std::string libraryName(const char* path) {
  if (hasFolder(path) || platform::isAbsolutePath(path)) return path;
  const std::string folder = platform::programFolder();
  return folder.empty() ? std::string() : folder + "plugin/" + path;
}

void ignoreFrameDone(void*, uint32_t) {}

}  // namespace

uTheoraLib::uTheoraLib() = default;
uTheoraLib::~uTheoraLib() = default;

bool uTheoraLib::loaded() const { return module && module->loaded(); }

void uTheoraLib::unload() {
#define CLEAR_ENTRY(name) name = nullptr;
  THEORA_ENTRIES(CLEAR_ENTRY)
#undef CLEAR_ENTRY
  module.reset();
}

int uTheoraLib::loadTheoraLib(const char* path) {
  if (loaded()) return 1;
  if (!path || !*path) return 0;
  const std::string name = libraryName(path);
  if (name.empty()) return 0;
  auto library = std::make_unique<platform::Library>();
  if (!library->load(name)) return 0;
#define BIND_ENTRY(name) bindEntry(name, library->symbol(#name));
  THEORA_ENTRIES(BIND_ENTRY)
#undef BIND_ENTRY
  module = std::move(library);
  // The library stays in the process to its end, whoever unloads it, as the GL driver does: the
  // Theora decoder brings in libraries (cairo) whose globals hold memory, which an unload at exit
  // would leave with nothing pointing to it.
  platform::keepLibraryLoaded(platform::findLibraryPath(name));
  return 1;
}

int uTheoraLib::load(MovieContext* context) {
  int result = 0;
  if (loaded() && theoralib_m_load && context && context->handle)
    result = theoralib_m_load(context->handle, context, readTheoraFile, getTheoraFileSize, context->target,
                              getTheoraFrameRow, ignoreFrameDone, convertTheoraFrame);
  if (result == 0) {
    reportError("uTheoraLib::load", 1);
    return 0;
  }
  if (theoralib_m_setvrevers) theoralib_m_setvrevers(context->handle, 1);
  return result;
}

std::string theoraLibraryPath(const char* name) {
  if (!name || !*name) return {};
  const std::string n = libraryName(name);
  return n.empty() ? std::string() : platform::findLibraryPath(n);
}

int createTheoraLib() {
  if (g_TheoraLib.loadTheoraLib("plugin/TheoraLib.dll")) return 1;
  if (g_TheoraLib.loadTheoraLib("TheoraLib.dll")) return 1;
  showErrorBox("TheoraLib.dll の読み込みに失敗しました");
  return 0;
}

int32_t readTheoraFile(void* context, void* dest, uint32_t position, int32_t count) {
  auto* c = static_cast<MovieContext*>(context);
  if (!c || !c->file || !dest || count <= 0 || position >= c->dataLength) return 0;
  const uint32_t n = std::min<uint32_t>(uint32_t(count), c->dataLength - position);
  if (int64_t(position) != c->lastPosition) {
    // From the first byte of what was opened, which for an archive entry lies inside the archive.
    const int64_t at = c->fileStart + int64_t(c->baseOffset) + int64_t(position);
    if (at > LONG_MAX || std::fseek(c->file, long(at), SEEK_SET) != 0) {
      c->lastPosition = -1;
      return 0;
    }
  }
  const size_t got = std::fread(dest, 1, n, c->file);
  if (!c->scrambledPath.empty()) {
    const size_t at = size_t(c->baseOffset) + position;
    scrambleArchiveRange(static_cast<uint8_t*>(dest), at, at + got, c->entrySize, c->scrambledPath.c_str(),
                         c->scrambledPath.size());
  }
  c->lastPosition = int64_t(position) + int64_t(got);
  return int32_t(got);
}

uint32_t getTheoraFileSize(void* context) {
  auto* c = static_cast<MovieContext*>(context);
  return c ? c->dataLength : 0;
}

uint32_t* getTheoraFrameRow(void* image, int32_t row) {
  auto* img = static_cast<Image*>(image);
  if (!img || !img->pixels || row < 0 || row >= img->height) return nullptr;
  return img->pixels + size_t(img->width) * size_t(row);
}

int32_t convertTheoraFrame(void* image, void*, const TheoraFrameRecord* frame) {
  auto* img = static_cast<Image*>(image);
  if (!img || !img->pixels || !frame || !frame->y || !frame->u || !frame->v) return 0;
  // A picture larger than the target is cut to it.
  const int w = std::min(frame->width, img->width), h = std::min(frame->height, img->height);
  if (w < 2 || h < 2) return 0;
  const int yAdvance = 2 * frame->yStride - w, uvAdvance = frame->uvStride - w / 2;
  if (w == img->width) {
    g_pfnYuvToRgb(frame->y, frame->u, frame->v, img->pixels, w, h, yAdvance, uvAdvance, frame->yStride);
    return 1;
  }
  // The converter writes rows of w pixels one after another; the target's rows are longer.
  thread_local std::vector<uint32_t> rows;
  rows.assign(size_t(w) * size_t(h), 0);
  g_pfnYuvToRgb(frame->y, frame->u, frame->v, rows.data(), w, h, yAdvance, uvAdvance, frame->yStride);
  for (int r = 0; r < h; ++r)
    std::memcpy(getTheoraFrameRow(img, r), rows.data() + size_t(r) * size_t(w), size_t(w) * 4);
  return 1;
}

void closeMovieContext(MovieContext* context) {
  if (!context) return;
  if (context->handle && g_TheoraLib.theoralib_m_free) g_TheoraLib.theoralib_m_free(context->handle);
  context->handle = nullptr;
  freeImage(&context->target);
  if (context->file) std::fclose(context->file);
  context->file = nullptr;
  context->lastPosition = -1;
}
