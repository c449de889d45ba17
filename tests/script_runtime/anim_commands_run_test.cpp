// sp_ani and theora_create driven by packed scripts through the main loop: animations and a
// Theora movie drawn at the times the script sets, looping or played once, read back from frames.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/archive_writer.h"
#include "core/crc.h"
#include "core/file_access.h"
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

// testAnimEnd n: waits (up to 10 s) until sprite n's decoding thread has ended.
void bodyTestAnimEnd(ScriptContext c) {
  const int n = g_scriptBinding.getInt(c, 1);
  for (int i = 0; i < 10000; ++i) {
    const AnimStream* s = findAnimStream(n);
    if (!s || s->state.load() == -1) return;
    platform::sleepMs(1);
  }
  ADD_FAILURE() << "the thread of sprite " << n << " did not end";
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
    g_mapCommand[crc32_hash("testAnimEnd")] = ownScriptEntry<bodyTestAnimEnd>;
  }
  void TearDown() override {
    g_mapCommand.erase(crc32_hash("testAnimWait"));
    g_mapCommand.erase(crc32_hash("testAnimEnd"));
    clearFileIndexes();
    g_bArchive = 0;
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

// What a streaming thread reports comes after the script has moved on; it names the sp_ani line
// that started the stream: a type-2 movie only in an archive (type 2 reads the loose file) and a
// loose file cut in its second frame, found when the thread reaches it.
TEST_F(AnimCommands, AStreamsThreadReportsAtTheSpAniLineThatStartedIt) {
  Image* picture = moviewriter::solidImage(16, 16, 0x3060C0);
  const std::string jpeg = moviewriter::encodeJpeg(picture);
  freeImage(&picture);
  const std::vector<moviewriter::Chunk> chunks(3, moviewriter::frameChunk(jpeg));
  const std::string whole = moviewriter::ownContainer({"MJPG", 300, 3, 16, 16}, "", moviewriter::chunkBytes(chunks));
  // The second chunk begins after the header and the first one; its data is cut short.
  const size_t second = 44 + moviewriter::chunkBytes({chunks[0]}).size();
  {
    std::FILE* f = std::fopen(dir_.file("arc0.dat").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::string error;
    ASSERT_TRUE(writeArchive(f, {{"movie/packed.mjpg", whole}}, &error)) << error;
    std::fclose(f);
  }
  dir_.write("movie/cut.mjpg", whole.substr(0, second + 8 + 10));
  const struct {
    const char* file;
    std::string report;
  } cases[] = {
      {"movie/packed.mjpg", "bufferThread2\nmovie/packed.mjpg No such file or directory"},
      {"movie/cut.mjpg", "60 CHUNK READ ERROR 63643030 " + std::to_string(second)},
  };
  for (const auto& c : cases) {
    // Past the movie's time every frame is late: the thread walks to the cut and ends there.
    ScriptRunResult r = run(std::string("testNote 1\ntestNote 2\ntestNote 3\n") + "sp_ani 60, '" + c.file +
                            "', 0, 1, 2, 0, 0\n"
                            "testClock 1000 : testAnimEnd 60\n"
                            "goto *later\n*later\ndraw\n");
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.boxes, std::vector<std::string>{c.report + "\r\nscript/0.txt[4] sp_ani"}) << c.file;
  }
}

}  // namespace
