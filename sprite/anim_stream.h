// Animation and movie streams: one AnimStream per animated sprite with its decoder thread, the
// stop protocol, the per-frame update that shows image lists and ends cycles, and the hand-over of
// decoded frames to the main thread, which alone writes sprite textures.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/script_position.h"
#include "sprite/anim_container.h"
#include "sprite/image_loading.h"
#include "sprite/theora_binding.h"

struct Image;

// The newest decoded frame of a texture-writing stream, at the sprite's displayed size. The
// decoder fills it under the lock and sets dirty; the main thread copies it into the sprite's
// textures before the frame is drawn.
struct FrameStaging {
  std::mutex lock;
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  bool dirty = false;
  uint32_t frameNumber = 0;            // the frame the pixels show
  std::atomic<uint32_t> delivered{0};  // frames handed over since the stream started
};

struct AnimStream {
  // Type 0: one decoded image per frame, filled by the thread and shown by the frame update.
  std::unique_ptr<std::atomic<Image*>[]> frames;
  size_t frameSlots = 0;
  std::thread hThread;
  std::atomic<int> repeatCount{0};  // cycles to play; 0 or below endless
  int type = 0;                     // index into g_apfnAnimThread; bit 4 for "THOR"
  std::atomic<int> state{1};        // 1 starting, 2 running, 0 stop requested, -1 ended
  int sprite = 0;
  int frameRate = 0;
  std::atomic<uint32_t> currentFrame{0};
  uint32_t frameCount = 0;
  std::atomic<uint32_t> startTime{0};
  uint32_t durationMs = 0;
  uint8_t* fileData = nullptr;  // types 0 and 1: the whole file (16-byte aligned)
  uint32_t fileSize = 0;
  int dataStart = 0;
  int dataLength = 0;
  int soundLength = 0;
  MovieContext movie;

  // What a restart needs, readable after the start: the file as sp_ani named it and the picture.
  std::string path;
  std::string sourceName;  // the file read: path, or its high-resolution variant
  int width = 0, height = 0;
  // The slot's load-time effects when the stream started (the threads never read the slot).
  ImageLoadSettings effects;
  // Bumped by the frame update each time it starts a new cycle; the threads follow it.
  std::atomic<uint32_t> cycle{0};
  std::atomic<uint32_t> decodedFrames{0};  // frames decoded so far (late ones are not)
  // Where the script stood when the thread was started (the sp_ani line): the thread's reports
  // name it, not the line the script has reached when they are passed on.
  std::shared_ptr<const ScriptPosition> startedAt;
  FrameStaging staging;

  AnimStream() = default;
  ~AnimStream();
  AnimStream(const AnimStream&) = delete;
  AnimStream& operator=(const AnimStream&) = delete;

  Image* frameAt(uint32_t i) const { return i < frameSlots ? frames[i].load() : nullptr; }
  // Empties the record for a new start (the thread must have ended).
  void reset();
  void sizeFrames(size_t count);
};

using AnimThreadProc = void (*)(AnimStream*);
// The decoder thread by type: 0 bufferThread0, 1 bufferThread1, 2 bufferThread2, 4 and 6
// theoraThread; 3 and 5 none.
extern AnimThreadProc g_apfnAnimThread[7];
void bufferThread0(AnimStream* stream);
void bufferThread1(AnimStream* stream);
void bufferThread2(AnimStream* stream);
void theoraThread(AnimStream* stream);

// The streams by sprite number (main thread).
extern std::map<int, std::unique_ptr<AnimStream>> g_mapAnimStream;
AnimStream* findAnimStream(int spriteNumber);
AnimStream* animStreamFor(int spriteNumber);  // made when absent

// Reads the file's header into the sprite's stream (types 2 and 6 read only the first 256 bytes;
// the others keep the whole file). A "THOR" file sets bit 4 of the type. 1, or 0 after a report.
int openAnimStream(int spriteNumber, const char* path, int* width, int* height, int* hiRes);
// Stops the thread (cooperatively: after 1000 ms "動画スレッドが正常に終了出来ませんでした" is
// reported and the wait goes on) and frees the images and buffers.
void stopAnimStream(AnimStream* stream);
// Starts the decoder thread of the stream's type (none for a type without one).
void startAnimThread(AnimStream* stream);

// Hooks of the sprite code.
void updateAnimStreams(uint32_t now);
bool spriteHasAnimStream(int spriteNumber, int* state);
void stopSpriteAnimStream(int spriteNumber);  // stop and remove
void clearAnimStreams();

// Threads' reports wait here until the main thread passes them to the error report, at the
// position where the stream's thread was started.
void queueAnimReport(const AnimStream* stream, const std::string& text);
void flushAnimReports();

// Copies a decoded picture (rows of stride pixels) into the stream's staging, cut or padded to the
// displayed size.
void deliverFrame(AnimStream* stream, const uint32_t* pixels, int width, int height, int stride, uint32_t frameNumber);

// Decodes one frame's data (PNG or JPEG by its first bytes); null when it cannot.
Image* decodeFrameData(const uint8_t* data, size_t size);
