// Animation tests: the slot fixture with a clock the decoder threads may read, animation files
// written by the movie writers, and waits for what a thread hands over.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "slot_fixture.h"
#include "sprite/anim_stream.h"

class AnimTest : public SlotTest {
 public:
  // A frame chunk per colour (0xRRGGBB; 0 makes a chunk of size 0), as PNG or JPEG data.
  static std::string frameChunks(const std::vector<uint32_t>& colours, bool png, int size = 16);
  // An "MJPG" container over those chunks, ended by "EOF ".
  static std::string mjpg(const std::vector<uint32_t>& colours, uint32_t durationMs, bool png = true,
                          const std::string& sound = "", int size = 16);
  // A "THOR" container of a Theora stream with one solid colour per frame at fps frames a second.
  static std::string thor(const std::vector<uint32_t>& colours, int fps, int width, int height);

 protected:
  void SetUp() override;
  void TearDown() override;

  // The clock every sprite update and decoder thread reads, as base + ms.
  static constexpr uint32_t kBase = 50000;
  static void at(uint32_t ms) { s_clock = kBase + ms; }
  static std::atomic<uint32_t> s_clock;

  // A file in the game folder; its engine path is the name.
  void put(const std::string& name, const std::string& bytes);
  // Polls for up to 5 s of real time.
  static bool waitUntil(const std::function<bool()>& done);
  // The frame number and hand-over count of the stream's staging.
  static uint32_t stagedFrame(AnimStream* s);
  // Waits until the thread has handed over `count` frames in all, the last one being `frame`.
  static bool waitForHandOver(AnimStream* s, uint32_t count, uint32_t frame);
  // The pixel at (x, y) of the buffer a stream of sprite n writes into (its texture's memory).
  static uint32_t shownPixel(int n, int x = 0, int y = 0);
  // One update of the sprites at the current clock, as a frame draw runs it.
  static void update() { updateSpriteFrame(); }
  // The pixels of two drawn frames that differ by more than 2 in a colour, the first five of them
  // and the count; empty when none does.
  static std::string frameDifferences(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after);
};

// Whether two colours differ by at most tolerance in red, green and blue.
bool closeColour(uint32_t a, uint32_t b, int tolerance = 6);
