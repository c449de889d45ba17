// sp_ani and theora_create driven by packed scripts through the main loop: animations and a
// Theora movie drawn at the times the script sets, looping or played once, read back from frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/crc.h"
#include "image/image.h"
#include "platform/os/clock.h"
#include "script_runtime/script_binding.h"
#include "script_runtime/script_state.h"
#include "sprite/anim_stream.h"
#include "sprite/theora_binding.h"
#include "sprite_script_fixture.h"
#include "tools/moviemaker/movie_writer.h"

namespace {

// testAnimWait n, count: waits (up to 5 s) until sprite n's stream has handed over count frames.
void bodyTestAnimWait(ScriptContext c) {
  const int n = g_scriptBinding.getInt(c, 1);
  const uint32_t count = uint32_t(g_scriptBinding.getInt(c, 2));
  for (int i = 0; i < 5000; ++i) {
    const AnimStream* s = findAnimStream(n);
    if (!s || s->staging.delivered.load() >= count) return;
    platform::sleepMs(1);
  }
  ADD_FAILURE() << "sprite " << n << " did not reach " << count << " frames";
}

std::string animation(const std::vector<uint32_t>& colours, uint32_t durationMs) {
  std::vector<moviewriter::Chunk> chunks;
  for (uint32_t c : colours) {
    Image* image = moviewriter::solidImage(16, 16, c);
    chunks.push_back(moviewriter::frameChunk(moviewriter::encodePng(image)));
    freeImage(&image);
  }
  chunks.push_back({"EOF ", ""});
  return moviewriter::ownContainer({"MJPG", durationMs, uint32_t(colours.size()), 16, 16}, "",
                                   moviewriter::chunkBytes(chunks));
}

class AnimCommands : public SpriteScriptTest {
 protected:
  void SetUp() override {
    SpriteScriptTest::SetUp();
    g_mapCommand[crc32_hash("testAnimWait")] = ownScriptEntry<bodyTestAnimWait>;
  }
  void TearDown() override {
    g_mapCommand.erase(crc32_hash("testAnimWait"));
    SpriteScriptTest::TearDown();
    g_TheoraLib.unload();
  }
  // The centre pixel of the frame drawn at script time t (the last one drawn then).
  uint32_t centreAt(uint32_t t) const {
    uint32_t pixel = 0;
    for (const Frame& f : SpriteScriptTest::frames())
      if (f.time == t) pixel = f.at(32, 24);
    return pixel;
  }
};

TEST_F(AnimCommands, AnimationLoopsAndShowsEachFrameWhenDue) {
  dir_.write("anim/walk.mjpg", animation({0xFF0000, 0x00FF00}, 200));
  ScriptRunResult r =
      run("sp_ani 1, 'anim/walk.mjpg', 0, 0, 1, 0, 0\n"
          "testAnimWait 1, 1 : draw\n"
          "testClock 100 : testAnimWait 1, 2 : draw\n"
          "sp_alv 1, 1, %0 : testNote %0\n"
          "testClock 200 : draw\n"  // the cycle ends here and starts again
          "testAnimWait 1, 3 : draw\n");
  EXPECT_EQ(r.result, 1);
  EXPECT_TRUE(reports().empty()) << reports().front();
  EXPECT_EQ(centreAt(0), kRed);
  EXPECT_EQ(centreAt(100), kGreen);
  EXPECT_EQ(centreAt(200), kRed);
  EXPECT_EQ(notes(), std::vector<std::string>{"1"});  // an animation counts as moving
}

TEST_F(AnimCommands, TheoraMoviePlaysOnceAndItsSpriteGoes) {
  const uint32_t colours[] = {0x0000FF, 0xFFFF00};
  const std::string stream = moviewriter::theoraStream(
      32, 32, 2, 10, [&](int f) { return moviewriter::solidImage(32, 32, colours[f]); }, 63);
  dir_.write("movie/op.thr", moviewriter::ownContainer({"THOR", 200, 2, 32, 32}, "", stream));
  ScriptRunResult r =
      run("theora_create\n"
          "sp_ani 2, 'movie/op.thr', 0, 1, 0, 0, 0\n"
          "testAnimWait 2, 1 : draw\n"
          "testClock 100 : testAnimWait 2, 2 : draw\n"
          "sp_exist 2, %0 : testNote %0\n"
          "testClock 200 : draw : draw\n"  // the end deletes the sprite at the next commit
          "sp_exist 2, %0 : testNote %0\n");
  EXPECT_EQ(r.result, 1);
  EXPECT_TRUE(reports().empty()) << reports().front();
  EXPECT_TRUE(nearColour(centreAt(0), kBlue, 12)) << std::hex << centreAt(0);
  EXPECT_TRUE(nearColour(centreAt(100), kYellow, 12)) << std::hex << centreAt(100);
  EXPECT_EQ(centreAt(200), kBlack);
  EXPECT_EQ(notes(), (std::vector<std::string>{"2", "0"}));
}

}  // namespace
