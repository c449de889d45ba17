// The stream records: opening a file's header, starting and stopping the decoder thread, the
// frame hand-over and the queue of the threads' reports.
#include "sprite/anim_stream.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "core/file_access.h"
#include "display/engine_hooks.h"
#include "image/image.h"
#include "image/jpeg.h"
#include "image/png.h"
#include "platform/os/clock.h"
#include "platform/os/thread_start.h"
#include "sprite/image_cache.h"

namespace {

// Defined before the stream map, so they outlive it when statics are destroyed.
std::mutex g_reportLock;
struct PendingReport {
  std::string text;
  std::shared_ptr<const ScriptPosition> at;  // null: the position current when it is passed on
};
std::vector<PendingReport> g_pendingReports;

}  // namespace

std::map<int, std::unique_ptr<AnimStream>> g_mapAnimStream;
AnimThreadProc g_apfnAnimThread[7] = {bufferThread0, bufferThread1, bufferThread2, nullptr,
                                      theoraThread,  nullptr,       theoraThread};

namespace {

void freeFrames(AnimStream* s) {
  for (size_t i = 0; i < s->frameSlots; ++i) {
    Image* image = s->frames[i].exchange(nullptr);
    freeImage(&image);
  }
}

// Slots a type-0 list can fill: a chunk takes at least 8 bytes, so a count beyond that is not
// backed by the file.
size_t listSlots(uint32_t frameCount, uint32_t fileSize) {
  return std::min<uint64_t>(frameCount, uint64_t(fileSize) / 8 + 1);
}

}  // namespace

AnimStream::~AnimStream() {
  // Only reached without a stop when the table goes at exit: end the thread quietly. The plug-in
  // stream is left to the process's end, as the library may already be unloaded.
  if (hThread.joinable()) {
    state = 0;
    hThread.join();
  }
  movie.handle = nullptr;
  closeMovieContext(&movie);
  freeFrames(this);
  freeMemory(fileData);
}

void AnimStream::sizeFrames(size_t count) {
  freeFrames(this);
  frames.reset(count ? new (std::nothrow) std::atomic<Image*>[count] : nullptr);
  frameSlots = frames ? count : 0;
  for (size_t i = 0; i < frameSlots; ++i) frames[i].store(nullptr);
}

void AnimStream::reset() {
  closeMovieContext(&movie);
  sizeFrames(0);
  freeMemory(fileData);
  fileData = nullptr;
  fileSize = 0;
  repeatCount = 0;
  type = 0;
  state = 1;
  frameRate = 0;
  currentFrame = 0;
  frameCount = 0;
  startTime = 0;
  durationMs = 0;
  dataStart = dataLength = soundLength = 0;
  movie = MovieContext{};
  path.clear();
  sourceName.clear();
  width = height = 0;
  effects = ImageLoadSettings{};
  cycle = 0;
  decodedFrames = 0;
  std::lock_guard<std::mutex> hold(staging.lock);
  staging.pixels.clear();
  staging.width = staging.height = 0;
  staging.dirty = false;
  staging.frameNumber = 0;
  staging.delivered = 0;
}

AnimStream* findAnimStream(int spriteNumber) {
  auto it = g_mapAnimStream.find(spriteNumber);
  return it == g_mapAnimStream.end() ? nullptr : it->second.get();
}

AnimStream* animStreamFor(int spriteNumber) {
  std::unique_ptr<AnimStream>& s = g_mapAnimStream[spriteNumber];
  if (!s) {
    s = std::make_unique<AnimStream>();
    s->sprite = spriteNumber;
  }
  return s.get();
}

int openAnimStream(int spriteNumber, const char* path, int* width, int* height, int* hiRes) {
  if (!pictureNamed(path)) return 0;
  AnimStream* s = animStreamFor(spriteNumber);
  int kind = 1;
  const std::string name = getHiResName(path, &kind);
  if (hiRes) *hiRes = kind;
  // Types that stream from the disk read only the header here.
  const bool whole = (s->type & 2) == 0;
  uint8_t* data = nullptr;
  uint32_t size = whole ? 0 : kAnimHeadBytes, capacity = 0;
  if (!loadFile(name.c_str(), &data, &size, &capacity)) {
    freeMemory(data);
    return 0;
  }
  AnimHeader h;
  const uint64_t fileSize = whole ? size : UINT64_MAX;  // the thread bounds its reads by the real size
  const AnimHeaderStatus status = parseAnimHeader(data, size, fileSize, s->frameRate, &h);
  if (status != AnimHeaderStatus::Ok) {
    reportError(animHeaderMessage(spriteNumber, status, h), 1);
    freeMemory(data);
    return 0;
  }
  s->frameCount = h.frameCount;
  s->durationMs = h.durationMs;
  s->dataStart = h.dataStart;
  s->dataLength = h.dataLength;
  s->soundLength = h.soundLength;
  if (h.magic == kMagicRiff) s->frameRate = h.frameRate;
  if (h.magic == kMagicThor) s->type |= 4;
  // A movie is read through its own file; the bytes read here are not needed again.
  if (whole && h.magic != kMagicThor) {
    s->fileData = data;
    s->fileSize = size;
  } else {
    freeMemory(data);
  }
  s->sizeFrames(s->type == 0 ? listSlots(h.frameCount, size) : 1);
  s->path = path;
  s->sourceName = name;
  s->width = h.width;
  s->height = h.height;
  if (width) *width = h.width;
  if (height) *height = h.height;
  return 1;
}

void stopAnimStream(AnimStream* s) {
  if (!s) return;
  if (s->hThread.joinable()) {
    int expected = s->state.load();
    while (expected > 0 && !s->state.compare_exchange_weak(expected, 0)) {
    }
    const uint32_t began = getTime();
    bool reported = false;
    while (s->state.load() != -1) {
      platform::sleepMs(1);
      // The thread is never left running: it may still use the buffers freed below.
      if (!reported && platform::timeDiff(getTime(), began) > 1000) {
        reportError("動画スレッドが正常に終了出来ませんでした", 1);
        reported = true;
      }
    }
    s->hThread.join();
  }
  closeMovieContext(&s->movie);
  freeFrames(s);
  freeMemory(s->fileData);
  s->fileData = nullptr;
  s->fileSize = 0;
  flushAnimReports();
}

void startAnimThread(AnimStream* s) {
  if (!s || s->hThread.joinable()) return;
  const AnimThreadProc proc = s->type >= 0 && s->type < 7 ? g_apfnAnimThread[s->type] : nullptr;
  if (!proc) return;
  s->startedAt = std::make_shared<const ScriptPosition>(currentScriptPosition());
  if (!platform::startThread(s->hThread, [proc, s] { proc(s); })) {
    s->state = -1;
    reportError(std::to_string(s->sprite) + " 動画スレッドが作れませんでした", 1);
  }
}

bool spriteHasAnimStream(int spriteNumber, int* state) {
  const AnimStream* s = findAnimStream(spriteNumber);
  if (!s) return false;
  if (state) *state = s->state.load();
  return true;
}

void stopSpriteAnimStream(int spriteNumber) {
  auto it = g_mapAnimStream.find(spriteNumber);
  if (it == g_mapAnimStream.end()) return;
  stopAnimStream(it->second.get());
  g_mapAnimStream.erase(it);
}

void clearAnimStreams() {
  for (auto& entry : g_mapAnimStream) stopAnimStream(entry.second.get());
  g_mapAnimStream.clear();
  flushAnimReports();
}

void queueAnimReport(const AnimStream* s, const std::string& text) {
  std::lock_guard<std::mutex> hold(g_reportLock);
  g_pendingReports.push_back({text, s ? s->startedAt : nullptr});
}

void flushAnimReports() {
  std::vector<PendingReport> reports;
  {
    std::lock_guard<std::mutex> hold(g_reportLock);
    reports.swap(g_pendingReports);
  }
  for (const PendingReport& r : reports) {
    if (r.at)
      reportErrorAt(*r.at, r.text, 1);
    else
      reportError(r.text, 1);
  }
}

void deliverFrame(AnimStream* s, const uint32_t* pixels, int width, int height, int stride, uint32_t frameNumber) {
  if (!s || !pixels || width < 1 || height < 1 || stride < width) return;
  FrameStaging& st = s->staging;
  const int W = s->width, H = s->height;
  if (W < 1 || H < 1) return;
  std::lock_guard<std::mutex> hold(st.lock);
  const size_t count = size_t(W) * size_t(H);
  try {
    if (st.pixels.size() != count) st.pixels.assign(count, 0);
  } catch (const std::bad_alloc&) {
    return;
  }
  // The picture is cut to the displayed size; what it does not cover stays transparent.
  const int w = std::min(width, W), h = std::min(height, H);
  for (int r = 0; r < H; ++r) {
    uint32_t* row = st.pixels.data() + size_t(r) * size_t(W);
    if (r < h) {
      std::memcpy(row, pixels + size_t(r) * size_t(stride), size_t(w) * 4);
      std::fill(row + w, row + W, 0u);
    } else {
      std::fill(row, row + W, 0u);
    }
  }
  st.width = W;
  st.height = H;
  st.dirty = true;
  st.frameNumber = frameNumber;
  st.delivered.fetch_add(1);
}

Image* decodeFrameData(const uint8_t* data, size_t size) {
  if (!data || size == 0 || size > size_t(INT_MAX)) return nullptr;
  return isPngData(data, size) ? loadPngImage(data, int(size)) : loadJpegImage(data, int(size));
}
