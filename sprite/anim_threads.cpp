// The decoder threads: an image list decoded once (type 0), motion-JPEG frames streamed from memory
// (1) or from the disk (2), and Theora movies through the plug-in (4, 6). They follow the frame
// schedule, decode a frame only when it is due and drop late ones; the per-frame update owns the
// cycles, and the threads start each new one when it does.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>

#include "core/file_access.h"
#include "display/engine_hooks.h"
#include "image/image.h"
#include "image/jpeg.h"
#include "platform/os/clock.h"
#include "platform/os/file_system.h"
#include "sprite/anim_stream.h"

namespace {

void sleepStep() { platform::sleepMs(1); }
bool stopRequested(const AnimStream* s) { return s->state.load() == 0; }

// 1 (starting) becomes 2 (running) unless a stop came first.
void enterRunning(AnimStream* s) {
  int expected = 1;
  s->state.compare_exchange_strong(expected, 2);
}

void finish(AnimStream* s) {
  freeMemory(s->fileData);
  s->fileData = nullptr;
  s->state = -1;
}

void waitForStart(const AnimStream* s) {
  while (!stopRequested(s) && platform::timeDiff(getTime(), s->startTime.load()) < 0) sleepStep();
}

uint32_t dueNow(const AnimStream* s) { return dueFrame(getTime(), s->startTime.load(), s->frameCount, s->durationMs); }

// The frame index moves on unless it is at the end or the frame update has just started a new cycle.
void advanceFrame(AnimStream* s, uint32_t from) {
  if (from < s->frameCount) s->currentFrame.compare_exchange_strong(from, from + 1);
}

// Sleeps until frame `frame` is due; false when a stop or a new cycle came first.
bool waitForFrame(const AnimStream* s, uint32_t frame, uint32_t cycle) {
  for (;;) {
    if (stopRequested(s) || s->cycle.load() != cycle) return false;
    if (dueNow(s) >= frame) return true;
    sleepStep();
  }
}

// Where chunk headers and frame data come from: the file in memory or the file on disk.
class ChunkSource {
 public:
  virtual ~ChunkSource() = default;
  virtual uint64_t size() const = 0;
  // Up to n bytes at offset into out; the count read.
  virtual size_t head(uint64_t offset, uint8_t* out, size_t n) = 0;
  // The chunk's data, or null when it cannot be read.
  virtual const uint8_t* data(const ChunkInfo& c) = 0;
  virtual uint64_t maxFrameBytes() const { return UINT32_MAX; }
};

class MemoryChunks : public ChunkSource {
 public:
  MemoryChunks(const uint8_t* data, uint64_t size) : data_(data), size_(size) {}
  uint64_t size() const override { return size_; }
  size_t head(uint64_t offset, uint8_t* out, size_t n) override {
    if (!data_ || offset >= size_) return 0;
    n = size_t(std::min<uint64_t>(n, size_ - offset));
    std::memcpy(out, data_ + offset, n);
    return n;
  }
  const uint8_t* data(const ChunkInfo& c) override { return data_ + c.dataOffset; }

 private:
  const uint8_t* data_;
  uint64_t size_;
};

// Type 2 reads each due frame into one reused 1 MiB buffer.
constexpr uint64_t kFrameBufferBytes = 1u << 20;

class FileChunks : public ChunkSource {
 public:
  FileChunks(std::FILE* f, uint64_t size, uint8_t* buffer) : file_(f), size_(size), buffer_(buffer) {}
  uint64_t size() const override { return size_; }
  size_t head(uint64_t offset, uint8_t* out, size_t n) override {
    if (offset >= size_ || !seek(offset)) return 0;
    return std::fread(out, 1, size_t(std::min<uint64_t>(n, size_ - offset)), file_);
  }
  const uint8_t* data(const ChunkInfo& c) override {
    if (c.size > kFrameBufferBytes || !seek(c.dataOffset)) return nullptr;
    return std::fread(buffer_, 1, c.size, file_) == c.size ? buffer_ : nullptr;
  }
  uint64_t maxFrameBytes() const override { return kFrameBufferBytes; }

 private:
  bool seek(uint64_t offset) { return offset <= uint64_t(LONG_MAX) && std::fseek(file_, long(offset), SEEK_SET) == 0; }
  std::FILE* file_;
  uint64_t size_;
  uint8_t* buffer_;
};

uint64_t firstChunk(const AnimStream* s) {
  return uint64_t(uint32_t(s->dataStart)) + uint64_t(uint32_t(s->soundLength));
}

ChunkLayout chunkLayout(AnimStream* s, ChunkSource& source) {
  uint8_t head[16];
  const size_t n = source.head(firstChunk(s), head, sizeof head);
  const ChunkLayout layout = detectChunkLayout(head, n);
  if (layout == kChunkLayoutNone) queueAnimReport(s, std::to_string(s->sprite) + " CHUNK READ ERROR JPEG");
  return layout;
}

ChunkKind chunkAt(ChunkSource& source, uint64_t offset, ChunkLayout layout, ChunkInfo* c) {
  uint8_t head[12];
  const size_t n = source.head(offset, head, sizeof head);
  return readChunkHeader(head, n, offset, layout, source.size(), source.maxFrameBytes(), c);
}

// One due-or-late frame chunk of a streaming type.
struct StreamKind {
  const char* decodeFailure;  // the report when a frame does not decode
  bool jpegOnly;              // type 2 decodes JPEG only, without the slot's effects
};

Image* decodeStreamed(AnimStream* s, ChunkSource& source, const ChunkInfo& c, const StreamKind& kind) {
  const uint8_t* bytes = source.data(c);
  Image* image = nullptr;
  if (bytes) image = kind.jpegOnly ? loadJpegImage(bytes, int(c.size)) : decodeFrameData(bytes, c.size);
  s->decodedFrames.fetch_add(1);
  if (!image) {
    queueAnimReport(s, kind.decodeFailure);
    return nullptr;
  }
  if (!kind.jpegOnly) applyImageEffects(&image, s->effects);
  return image;
}

void showChunk(AnimStream* s, ChunkSource& source, const ChunkInfo& c, const StreamKind& kind, uint32_t cycle) {
  const uint32_t frame = s->currentFrame.load();
  // A late frame, and a chunk of size 0 (the previous picture stays), only move the index on.
  if (frame < dueNow(s) || c.size == 0) {
    advanceFrame(s, frame);
    return;
  }
  Image* image = decodeStreamed(s, source, c, kind);
  if (!image) {
    advanceFrame(s, frame);
    return;
  }
  if (waitForFrame(s, frame, cycle)) {
    advanceFrame(s, frame);
    deliverFrame(s, image->pixels, image->width, image->height, image->width, frame);
  }
  freeImage(&image);
}

// After the data: the last cycle ends with its duration; otherwise the thread waits for the frame
// update to start the next cycle (it owns the count of cycles).
bool endOfData(AnimStream* s, uint32_t cycle) {
  if (s->repeatCount.load() == 1) {
    while (!stopRequested(s) && platform::timeDiff(getTime(), s->startTime.load()) < int64_t(s->durationMs))
      sleepStep();
    return false;
  }
  while (!stopRequested(s) && s->cycle.load() == cycle) sleepStep();
  return !stopRequested(s);
}

void streamChunks(AnimStream* s, ChunkSource& source, const StreamKind& kind) {
  const ChunkLayout layout = chunkLayout(s, source);
  if (layout == kChunkLayoutNone) return;
  waitForStart(s);
  const uint64_t first = firstChunk(s);
  uint64_t offset = first;
  uint32_t cycle = s->cycle.load();
  while (!stopRequested(s)) {
    if (s->cycle.load() != cycle) {
      cycle = s->cycle.load();
      offset = first;
    }
    ChunkInfo c;
    const ChunkKind k = chunkAt(source, offset, layout, &c);
    if (k == ChunkKind::Frame) {
      showChunk(s, source, c, kind, cycle);
      offset = c.next;
      continue;
    }
    if (k == ChunkKind::Unknown || k == ChunkKind::Truncated) queueAnimReport(s, chunkErrorMessage(s->sprite, c));
    if (!endOfData(s, cycle)) break;
  }
}

// A copy of the previous frame for a chunk of size 0.
Image* copyOfPrevious(AnimStream* s, uint32_t i) {
  const Image* previous = i > 0 ? s->frameAt(i - 1) : nullptr;
  if (!previous) return nullptr;
  Image* copy = createImage(previous->width, previous->height, previous->bpp);
  if (!copy) {
    queueAnimReport(s, "bufferThread0 createImage");
    return nullptr;
  }
  std::memcpy(copy->pixels, previous->pixels, size_t(previous->count) * 4);
  return copy;
}

}  // namespace

void bufferThread0(AnimStream* s) {
  MemoryChunks source(s->fileData, s->fileSize);
  const ChunkLayout layout = chunkLayout(s, source);
  if (layout != kChunkLayoutNone) {
    waitForStart(s);
    uint64_t offset = firstChunk(s);
    for (uint32_t i = 0; i < s->frameSlots && !stopRequested(s); ++i) {
      Image* old = s->frames[i].exchange(nullptr);
      freeImage(&old);
      ChunkInfo c;
      const ChunkKind k = chunkAt(source, offset, layout, &c);
      if (k == ChunkKind::Unknown || k == ChunkKind::Truncated) queueAnimReport(s, chunkErrorMessage(s->sprite, c));
      if (k != ChunkKind::Frame) break;
      Image* image = nullptr;
      if (c.size == 0) {
        image = copyOfPrevious(s, i);
      } else {
        image = decodeFrameData(source.data(c), c.size);
        s->decodedFrames.fetch_add(1);
        if (image)
          applyImageEffects(&image, s->effects);
        else
          queueAnimReport(s, "bufferThread0 loadJpegImage");
      }
      s->frames[i].store(image);
      offset = c.next;
    }
  }
  finish(s);
}

void bufferThread1(AnimStream* s) {
  enterRunning(s);
  MemoryChunks source(s->fileData, s->fileSize);
  streamChunks(s, source, {"bufferThread1 loadJpegImage", false});
  finish(s);
}

void bufferThread2(AnimStream* s) {
  enterRunning(s);
  const std::string full = g_szBaseDir + s->sourceName;
  std::FILE* f = platform::openStream(full, "rb");
  if (!f) {
    const int err = errno;
    const std::string reason = std::error_code(err, std::generic_category()).message();
    queueAnimReport(s, "bufferThread2\n" + s->sourceName + " " + reason);
    finish(s);
    return;
  }
  uint8_t* buffer = allocateFileMemory(kFrameBufferBytes);
  if (!buffer) {
    queueAnimReport(s, "bufferThread2\n" + s->sourceName + " malloc");
  } else {
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    FileChunks source(f, size < 0 ? 0 : uint64_t(size), buffer);
    streamChunks(s, source, {"bufferThread2 loadJpegImage", true});
  }
  std::fclose(f);
  freeMemory(buffer);
  finish(s);
}

void theoraThread(AnimStream* s) {
  enterRunning(s);
  MovieContext& m = s->movie;
  const TheoraMDecodeFrameFn decode = g_TheoraLib.theoralib_m_decodeframe;
  if (m.handle && m.target && decode) {
    waitForStart(s);
    uint32_t cycle = s->cycle.load();
    while (!stopRequested(s)) {
      cycle = s->cycle.load();
      const uint32_t frame = s->currentFrame.load();
      // After the last frame the frame update starts the next cycle; wait for it without spinning.
      if (frame >= s->frameCount) {
        sleepStep();
        continue;
      }
      if (frame < dueNow(s)) {
        advanceFrame(s, frame);
        continue;
      }
      const int converted = decode(m.handle, frame);
      s->decodedFrames.fetch_add(1);
      if (!waitForFrame(s, frame, cycle)) continue;
      advanceFrame(s, frame);
      if (converted) deliverFrame(s, m.target->pixels, m.target->width, m.target->height, m.target->width, frame);
    }
  }
  closeMovieContext(&m);
  s->state = -1;
}
