// Shared set-up of the animation tests.
#include "anim_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "display/engine_hooks.h"
#include "image/image.h"
#include "platform/os/clock.h"
#include "script_runtime/engine_wiring.h"
#include "tools/moviemaker/movie_writer.h"

// Gives the animation tests a clock they move by hand, files to play and ways to see the result. A
// test builds a container from colours, writes it into the game folder and starts it, then sets
// the clock and polls until the decoder thread has handed its frame over. The clock is shared by
// all these tests and read from other threads, so it is atomic and set back before each one.
std::atomic<uint32_t> AnimTest::s_clock{AnimTest::kBase};

void AnimTest::SetUp() {
  SlotTest::SetUp();
  // The slot fixture clears the hooks after each test; every test here needs the streams'.
  installEngineHooks();
  at(0);
  g_pfnGetTime = [] { return s_clock.load(); };
}

// The sprites go first, while the hooks their streams need are still installed; the base fixture
// removes those.
void AnimTest::TearDown() {
  clearSpriteAll();
  SlotTest::TearDown();
}

void AnimTest::put(const std::string& name, const std::string& bytes) {
  const std::filesystem::path path = dir_->file(name);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Colour 0 stands for an empty chunk, so pure black cannot be asked for.
std::string AnimTest::frameChunks(const std::vector<uint32_t>& colours, bool png, int size) {
  std::vector<moviewriter::Chunk> chunks;
  for (uint32_t c : colours) {
    if (c == 0) {
      chunks.push_back(moviewriter::frameChunk(""));
      continue;
    }
    Image* image = moviewriter::solidImage(size, size, c);
    chunks.push_back(moviewriter::frameChunk(png ? moviewriter::encodePng(image) : moviewriter::encodeJpeg(image)));
    freeImage(&image);
  }
  chunks.push_back({"EOF ", ""});
  return moviewriter::chunkBytes(chunks);
}

std::string AnimTest::mjpg(const std::vector<uint32_t>& colours, uint32_t durationMs, bool png,
                           const std::string& sound, int size) {
  // Empty chunks count as frames: red, 0, blue over 300 ms gives three frames of 100 ms.
  return moviewriter::ownContainer({"MJPG", durationMs, uint32_t(colours.size()), size, size}, sound,
                                   frameChunks(colours, png, size));
}

std::string AnimTest::thor(const std::vector<uint32_t>& colours, int fps, int width, int height) {
  const std::string stream = moviewriter::theoraStream(
      width, height, int(colours.size()), fps,
      [&](int f) { return moviewriter::solidImage(width, height, colours[size_t(f)]); }, 63);
  const uint32_t frames = uint32_t(colours.size());
  return moviewriter::ownContainer({"THOR", frames * 1000u / uint32_t(fps), frames, width, height}, "", stream);
}

bool AnimTest::waitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 5000; ++i) {
    if (done()) return true;
    platform::sleepMs(1);
  }
  // One last look, in case the condition came true during the final sleep.
  return done();
}

uint32_t AnimTest::stagedFrame(AnimStream* s) {
  std::lock_guard<std::mutex> hold(s->staging.lock);
  return s->staging.frameNumber;
}

bool AnimTest::waitForHandOver(AnimStream* s, uint32_t count, uint32_t frame) {
  // Both must match exactly, so a count already passed never succeeds; keep the clock still while
  // waiting.
  return waitUntil([&] { return s->staging.delivered.load() == count && stagedFrame(s) == frame; });
}

uint32_t AnimTest::shownPixel(int n, int x, int y) {
  // A pending image change is still in the back buffer until the commit.
  Sprite** buffer = (g_aSpriteSlot[n].changeFlags & kChangeImage) ? backSprite(n) : frontSprite(n);
  // 0 cannot be mistaken for an opaque colour, whose alpha is 0xFF.
  if (!*buffer || !(*buffer)->tileTexture[0]) return 0;
  gfx::Texture* t = (*buffer)->tileTexture[0];
  gfx::LockedRect lr{};
  if (gfx::failed(t->lockRect(0, &lr, nullptr, 0))) return 0;
  // The pitch is in bytes, hence the division by 4 for 32-bit pixels.
  const uint32_t pixel = static_cast<const uint32_t*>(lr.bits)[size_t(y) * size_t(lr.pitch / 4) + size_t(x)];
  t->unlockRect(0);
  return pixel;
}

std::string AnimTest::frameDifferences(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after) {
  if (before.size() != after.size() || before.empty()) return "frames of different sizes";
  int count = 0;
  std::ostringstream out;
  for (size_t i = 0; i < before.size(); ++i) {
    if (closeColour(before[i], after[i], 2)) continue;
    // Counting goes on after the fifth pixel, so the total is complete. The coordinates assume
    // frames 64 pixels wide: index 130 is (2,2).
    if (count++ < 5)
      out << "(" << i % 64 << "," << i / 64 << ") " << std::hex << before[i] << " -> " << after[i] << std::dec << "\n";
  }
  if (count > 0) out << count << " pixels differ";
  return out.str();
}

bool closeColour(uint32_t a, uint32_t b, int tolerance) {
  // Blue, green, then red; alpha is not compared.
  for (int shift = 0; shift <= 16; shift += 8) {
    const int x = int((a >> shift) & 0xFF), y = int((b >> shift) & 0xFF);
    if (std::abs(x - y) > tolerance) return false;
  }
  return true;
}
