// Animation streams on a fake clock: the frame each decoder type shows at chosen times, late frames
// dropped, chunks of size 0, cycles and their countdown, bounded chunk walks, the embedded sound,
// refused files and the stop protocol.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim_fixture.h"
#include "core/archive_writer.h"
#include "core/file_access.h"
#include "display/engine_hooks.h"
#include "image/image.h"
#include "platform/os/clock.h"
#include "sound/sound_channel.h"
#include "sprite/anim_sprite.h"
#include "sprite/movie_first_frame.h"
#include "tools/moviemaker/movie_writer.h"

namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kYellow = 0xFFFF00,
                   kCyan = 0x00FFFF;
uint32_t opaque(uint32_t rgb) { return 0xFF000000u | rgb; }

using AnimStreams = AnimTest;

// Each streaming type shows the frame that is due when the clock is set; the last frame of a cycle
// stays until the frame update starts the next one, which begins at frame 0 with a fresh start.
TEST_F(AnimStreams, StreamedFramesFollowTheClock) {
  struct Type {
    const char* name;
    int type;
    bool png;
  } types[] = {{"memory, PNG frames", 1, true}, {"disk, JPEG frames", 2, false}};
  for (const Type& t : types) {
    SCOPED_TRACE(t.name);
    at(0);
    put("a.mjpg", mjpg({kRed, kGreen, kBlue, kWhite}, 400, t.png));
    ASSERT_EQ(playSpriteAnimation(5, "a.mjpg", 0, 0, t.type, 0, 0), 1);
    AnimStream* s = findAnimStream(5);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(sourceKind(slot(5)), kSourceAnimation);
    EXPECT_EQ(std::string(slot(5).name), "a.mjpg");
    struct Step {
      uint32_t ms, frame, handedOver, colour;
    } steps[] = {{0, 0, 1, kRed}, {150, 1, 2, kGreen}, {250, 2, 3, kBlue}, {399, 3, 4, kWhite}};
    for (const Step& step : steps) {
      at(step.ms);
      ASSERT_TRUE(waitForHandOver(s, step.handedOver, step.frame)) << step.ms;
      update();
      EXPECT_TRUE(closeColour(shownPixel(5), opaque(step.colour))) << step.ms << ": " << std::hex << shownPixel(5);
    }
    commitSprite();
    at(400);  // the cycle is over: it starts again
    update();
    EXPECT_EQ(s->startTime.load(), kBase + 400);
    ASSERT_TRUE(waitForHandOver(s, 5, 0));
    update();
    EXPECT_TRUE(closeColour(shownPixel(5), opaque(kRed)));
    EXPECT_TRUE(reports().empty()) << reports().front();
    stopSpriteAnimStream(5);
  }
}

TEST_F(AnimStreams, LateFramesAreDroppedWithoutDecoding) {
  put("a.mjpg", mjpg({kRed, kGreen, kBlue, kWhite, kYellow, kCyan}, 600));
  ASSERT_EQ(playSpriteAnimation(3, "a.mjpg", 0, 0, 1, 0, 0), 1);
  AnimStream* s = findAnimStream(3);
  ASSERT_TRUE(waitForHandOver(s, 1, 0));
  ASSERT_TRUE(waitUntil([&] { return s->decodedFrames.load() == 2; }));
  at(350);  // frame 3 is due: frame 1 was waiting, frame 2 comes too late
  ASSERT_TRUE(waitForHandOver(s, 3, 3));
  ASSERT_TRUE(waitUntil([&] { return s->decodedFrames.load() == 4; }));  // 0, 1, 3 and the waiting 4
  platform::sleepMs(20);
  EXPECT_EQ(s->decodedFrames.load(), 4u);
  EXPECT_EQ(s->currentFrame.load(), 4u);
  update();
  EXPECT_EQ(shownPixel(3), opaque(kWhite));
}

TEST_F(AnimStreams, ChunkOfSizeZeroKeepsThePreviousFrame) {
  put("a.mjpg", mjpg({kRed, 0, kBlue}, 300));
  ASSERT_EQ(playSpriteAnimation(4, "a.mjpg", 0, 0, 1, 0, 0), 1);
  AnimStream* s = findAnimStream(4);
  ASSERT_TRUE(waitForHandOver(s, 1, 0));
  at(150);
  ASSERT_TRUE(waitUntil([&] { return s->currentFrame.load() == 2 && s->decodedFrames.load() == 2; }));
  update();
  EXPECT_EQ(shownPixel(4), opaque(kRed));
  EXPECT_EQ(s->staging.delivered.load(), 1u);
  at(210);
  ASSERT_TRUE(waitForHandOver(s, 2, 2));
  update();
  EXPECT_EQ(shownPixel(4), opaque(kBlue));
}

// An image list is decoded whole; the frame update shows one frame per update when due, never
// skipping one, frees the frames during its last cycle and deletes the sprite after it.
TEST_F(AnimStreams, ImageListPlaysItsCyclesFrameByFrame) {
  put("list.mjpg", mjpg({kRed, 0, kBlue}, 300));
  ASSERT_EQ(playSpriteAnimation(6, "list.mjpg", 0, 2, 0, 0, 0), 1);
  AnimStream* s = findAnimStream(6);
  ASSERT_TRUE(waitUntil([&] { return s->state.load() == -1; }));
  ASSERT_EQ(s->frameSlots, 3u);
  ASSERT_NE(s->frameAt(1), nullptr);  // the size-0 chunk is a copy of the frame before
  EXPECT_EQ(s->frameAt(1)->pixels[0], opaque(kRed));
  EXPECT_NE(s->frameAt(1), s->frameAt(0));
  EXPECT_EQ(s->fileData, nullptr);

  struct Step {
    uint32_t ms, shownColour, nextIndex;
  } firstCycle[] = {{0, kRed, 1}, {0, kRed, 1}, {250, kRed, 2}, {250, kBlue, 2}};
  for (const Step& step : firstCycle) {
    at(step.ms);
    update();
    EXPECT_EQ(shownPixel(6), opaque(step.shownColour)) << step.ms;
    EXPECT_EQ(s->currentFrame.load(), step.nextIndex) << step.ms;
  }
  commitSprite();
  at(1000);  // the first cycle is over: the second (and last) starts now
  update();
  EXPECT_EQ(s->repeatCount.load(), 1);
  EXPECT_EQ(s->startTime.load(), kBase + 1000);
  EXPECT_EQ(shownPixel(6), opaque(kRed));
  EXPECT_EQ(s->frameAt(0), nullptr);  // shown in the last cycle: freed
  at(1300);
  update();
  EXPECT_NE(slot(6).changeFlags & kChangeDelete, 0u);
  commitSprite();
  EXPECT_EQ(findAnimStream(6), nullptr);
  EXPECT_EQ(front(6), nullptr);
}

// During the last cycle a shown frame is freed only once the decoder has ended: a decoder still at
// work reads the frame before the one it fills (a chunk of size 0 copies it).
TEST_F(AnimStreams, LastCycleKeepsShownFramesWhileTheDecoderRuns) {
  put("slow.mjpg", mjpg({kRed, 0}, 400));
  ASSERT_EQ(playSpriteAnimation(8, "slow.mjpg", 0, 1, 0, 0, 100), 1);  // the thread waits for 100 ms
  AnimStream* s = findAnimStream(8);
  Image* shown = moviewriter::solidImage(16, 16, kGreen);
  s->frames[0].store(shown);
  updateAnimStreams(kBase + 150);  // the update's time is past the start; the thread's clock is not
  EXPECT_EQ(shownPixel(8), opaque(kGreen));
  EXPECT_EQ(s->frameAt(0), shown);
  EXPECT_NE(s->state.load(), -1);

  at(100);
  ASSERT_TRUE(waitUntil([&] { return s->state.load() == -1; }));
  s->currentFrame = 0;
  at(150);
  update();
  EXPECT_EQ(shownPixel(8), opaque(kRed));
  EXPECT_EQ(s->frameAt(0), nullptr);  // the thread has ended: freed after use
  EXPECT_TRUE(reports().empty()) << reports().front();
}

// The slot's load-time effects (here the negative) apply to the frames of image lists and memory
// streams; the disk stream decodes JPEG only and takes none.
TEST_F(AnimStreams, LoadTimeEffectsApplyToDecodedFrames) {
  struct Case {
    int type;
    bool png;
    uint32_t shown;
  } cases[] = {{0, true, kCyan}, {1, true, kCyan}, {2, false, kRed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    put("fx.mjpg", mjpg({kRed}, 100, c.png));
    slot(10).negative = 1;
    ASSERT_EQ(playSpriteAnimation(10, "fx.mjpg", 0, 0, c.type, 0, 0), 1);
    AnimStream* s = findAnimStream(10);
    ASSERT_TRUE(waitUntil([&] { return s->state.load() == -1 || s->staging.delivered.load() == 1; }));
    update();
    EXPECT_TRUE(closeColour(shownPixel(10), opaque(c.shown))) << std::hex << shownPixel(10);
    stopSpriteAnimStream(10);
  }
}

TEST_F(AnimStreams, PlayedOnceTheStreamEndsAndItsSpriteGoes) {
  put("a.mjpg", mjpg({kRed, kGreen}, 200));
  ASSERT_EQ(playSpriteAnimation(7, "a.mjpg", 0, 1, 1, 0, 100), 1);  // starts 100 ms later
  AnimStream* s = findAnimStream(7);
  platform::sleepMs(20);
  EXPECT_EQ(s->staging.delivered.load(), 0u);
  at(100);
  ASSERT_TRUE(waitForHandOver(s, 1, 0));
  at(250);
  ASSERT_TRUE(waitForHandOver(s, 2, 1));
  at(300);  // the duration has passed: the thread of the last cycle ends by itself
  ASSERT_TRUE(waitUntil([&] { return s->state.load() == -1; }));
  update();
  commitSprite();
  EXPECT_EQ(findAnimStream(7), nullptr);
  EXPECT_EQ(*spriteBuffer(7, 0), nullptr);
}

TEST_F(AnimStreams, BrokenChunksAreReportedAndEndTheWalk) {
  // First frames without their "EOF " (8 bytes), as PNG for memory and JPEG for the disk.
  std::string pngFirst = frameChunks({kRed}, true), jpegFirst = frameChunks({kRed}, false);
  pngFirst.resize(pngFirst.size() - 8);
  jpegFirst.resize(jpegFirst.size() - 8);
  const std::string big = moviewriter::chunkBytes({moviewriter::frameChunk(std::string((1 << 20) + 1, '\xFF'))});
  const std::string second = std::to_string(44 + pngFirst.size());
  struct Case {
    const char* name;
    std::string data;
    int type;
    std::string report;
  } cases[] = {
      {"unknown id", pngFirst + moviewriter::chunkBytes({{"01wb", "xx"}}), 1, "9 CHUNK READ ERROR 62773130 " + second},
      {"size past the file", pngFirst + "00dc" + std::string("\x00\x10\x00\x00", 4) + "short", 1,
       "9 CHUNK READ ERROR 63643030 " + second},
      {"frame above the 1 MiB buffer", jpegFirst + big, 2,
       "9 CHUNK READ ERROR 63643030 " + std::to_string(44 + jpegFirst.size())},
      {"no frame layout", moviewriter::chunkBytes({{"00dc", "no picture"}}), 1, "9 CHUNK READ ERROR JPEG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reports().clear();
    put("bad.mjpg", moviewriter::ownContainer({"MJPG", 200, 2, 16, 16}, "", c.data));
    ASSERT_EQ(playSpriteAnimation(9, "bad.mjpg", 0, 1, c.type, 0, 0), 1);
    AnimStream* s = findAnimStream(9);
    at(200);
    ASSERT_TRUE(waitUntil([&] { return s->state.load() == -1; }));
    update();  // passes the thread's reports on
    EXPECT_TRUE(sawReport(c.report)) << (reports().empty() ? "none" : reports().front());
    stopSpriteAnimStream(9);
    at(0);
  }
}

TEST_F(AnimStreams, RefusedFilesDeleteTheSpriteAtTheNextCommit) {
  put("x.avi", moviewriter::aviFile({2, 16, 16, 10, "XVID"}, {"a", "b"}));
  put("x.ogg", "OggS" + std::string(100, '\0'));
  struct Case {
    const char* path;
    std::string report;
  } cases[] = {{"x.avi", "8 非対応のAVI形式が不正です 44495658"}, {"x.ogg", "8 動画形式が不正です 5367674F"}};
  for (const Case& c : cases) {
    reports().clear();
    EXPECT_EQ(playSpriteAnimation(8, c.path, 0, 0, 1, 0, 0), 0);
    EXPECT_TRUE(sawReport(c.report)) << c.path;
    EXPECT_EQ(slot(8).changeFlags, kChangeDelete);
    AnimStream* s = findAnimStream(8);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->hThread.joinable());
    commitSprite();
    stopSpriteAnimStream(8);
  }
}

TEST_F(AnimStreams, AviFramesPlayFromTheirIndexedFile) {
  std::vector<std::string> jpegs;
  for (uint32_t c : {kRed, kBlue}) {
    Image* image = moviewriter::solidImage(16, 16, c);
    jpegs.push_back(moviewriter::encodeJpeg(image));
    freeImage(&image);
  }
  put("clip.avi", moviewriter::aviFile({2, 16, 16, 10, "MJPG"}, jpegs));
  ASSERT_EQ(playSpriteAnimation(2, "clip.avi", 0, 0, 1, 25, 0), 1);
  AnimStream* s = findAnimStream(2);
  EXPECT_EQ(s->frameRate, 10);  // the file's rate
  EXPECT_EQ(s->durationMs, 200u);
  ASSERT_TRUE(waitForHandOver(s, 1, 0));
  at(100);
  ASSERT_TRUE(waitForHandOver(s, 2, 1));
  update();
  EXPECT_TRUE(closeColour(shownPixel(2), opaque(kBlue)));
}

TEST_F(AnimStreams, EmbeddedSoundPlaysOnTheMovieChannel) {
  const std::string sound = moviewriter::toneWave(22050, 300, 440.0);
  put("talk.mjpg", mjpg({kRed, kGreen}, 300, true, sound));
  // Without a sound device the sound cannot open: reported, and no thread starts.
  shutdownSound();
  EXPECT_EQ(playSpriteAnimation(1, "talk.mjpg", 0, 0, 1, 0, 0), 0);
  EXPECT_TRUE(sawReport("talk.mjpg が開けませんでした"));
  EXPECT_FALSE(findAnimStream(1)->hThread.joinable());

  ASSERT_EQ(createSoundDevice(44100), 1);
  ASSERT_EQ(initChannel(&g_soundDevice, kMovieSoundChannel), 1);
  reports().clear();
  ASSERT_EQ(playSpriteAnimation(1, "talk.mjpg", 0, 0, 1, 0, 0), 1);
  SoundChannel& channel = g_aSoundChannel[kMovieSoundChannel];
  EXPECT_EQ(channel.getFileName(), "talk.mjpg");
  EXPECT_EQ(channel.dataLength, int(sound.size()) - 44);  // the WAVE's samples, not the frames after it
  EXPECT_EQ(channel.volume.load(), 100);
  AnimStream* s = findAnimStream(1);
  EXPECT_EQ(s->soundLength, int(sound.size()));
  ASSERT_TRUE(waitForHandOver(s, 1, 0));  // the first frame is found after the sound
  update();
  EXPECT_EQ(shownPixel(1), opaque(kRed));
  EXPECT_TRUE(reports().empty()) << reports().front();
  clearSpriteAll();

  // From a scrambled archive entry the sound is read as the front part of the entry, and comes out
  // as the file was. A short sound before the frames puts its header where the segments of the part
  // read and of the whole entry differ.
  const std::string shortSound = moviewriter::toneWave(22050, 10, 440.0);
  {
    std::FILE* f = std::fopen(dir_->file("arc0.dat").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::string error;
    ASSERT_TRUE(writeArchive(f, {{"movie/talk.mjpg", mjpg({kRed, kGreen}, 300, true, shortSound), true}}, &error))
        << error;
    std::fclose(f);
  }
  loadArchiveIndex();
  ASSERT_EQ(playSpriteAnimation(1, "movie/talk.mjpg", 0, 0, 1, 0, 0), 1);
  EXPECT_EQ(channel.dataLength, int(shortSound.size()) - 44);
  ASSERT_TRUE(waitForHandOver(findAnimStream(1), 1, 0));
  EXPECT_TRUE(reports().empty()) << reports().front();
  clearSpriteAll();
  clearFileIndexes();
  g_bArchive = 0;
  shutdownSound();
}

TEST_F(AnimStreams, TheoraMovieFollowsTheClockDropsLateFramesAndLoops) {
  ASSERT_EQ(createTheoraLib(), 1);
  put("m.thr", thor({kRed, kGreen, kBlue, kWhite}, 10, 40, 24));
  ASSERT_EQ(playSpriteAnimation(14, "m.thr", 0, 2, 0, 0, 0), 1);
  AnimStream* s = findAnimStream(14);
  EXPECT_EQ(s->type, 4);
  EXPECT_EQ(s->fileData, nullptr);  // the movie is read through its own file
  ASSERT_NE(s->movie.target, nullptr);
  EXPECT_EQ(s->movie.target->width, 64);  // the sprite's 40 x 24 rounded up to multiples of 32
  EXPECT_EQ(s->movie.target->height, 32);
  ASSERT_TRUE(waitForHandOver(s, 1, 0));
  update();
  EXPECT_TRUE(closeColour(shownPixel(14, 39, 23), opaque(kRed), 12)) << std::hex << shownPixel(14, 39, 23);
  ASSERT_TRUE(waitUntil([&] { return s->decodedFrames.load() == 2; }));
  at(350);  // frame 3 is due: frame 1 was decoded and waiting, frame 2 is dropped
  ASSERT_TRUE(waitForHandOver(s, 3, 3));
  platform::sleepMs(20);
  EXPECT_EQ(s->decodedFrames.load(), 3u);
  EXPECT_EQ(s->currentFrame.load(), 4u);
  update();
  EXPECT_TRUE(closeColour(shownPixel(14), opaque(kWhite), 12));
  commitSprite();
  at(400);  // the first of two cycles ends: the movie starts again from its first frame
  update();
  ASSERT_TRUE(waitForHandOver(s, 4, 0));
  update();
  EXPECT_TRUE(closeColour(shownPixel(14), opaque(kRed), 12));
  at(800);
  update();
  commitSprite();
  EXPECT_EQ(findAnimStream(14), nullptr);
  EXPECT_TRUE(reports().empty()) << reports().front();
}

// Movies play from archive entries packed plain or scrambled, whichever decoder reads them: the
// whole file read at once, its header alone (a type that streams), or the plug-in's reads at its
// own positions, which are unscrambled by where they lie in the entry.
TEST_F(AnimStreams, MoviesPlayFromPlainAndScrambledArchiveEntries) {
  ASSERT_EQ(createTheoraLib(), 1);
  const std::string movie = thor({kBlue, kRed}, 10, 32, 32);
  const std::string frames = mjpg({kBlue, kRed}, 200);
  {
    std::FILE* f = std::fopen(dir_->file("arc0.dat").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::string error;
    ASSERT_TRUE(writeArchive(f,
                             {{"pad.bin", std::string(1000, 'p')},
                              {"movie/plain.thr", movie, false},
                              {"movie/hidden.thr", movie, true},
                              {"movie/hidden.mjpg", frames, true}},
                             &error))
        << error;
    std::fclose(f);
  }
  loadArchiveIndex();
  ASSERT_EQ(g_bArchive, 1);
  const struct {
    const char* path;
    int type;
    int width;  // as the header gives it
  } cases[] = {{"movie/plain.thr", 0, 32},  {"movie/plain.thr", 2, 32},   {"movie/hidden.thr", 0, 32},
               {"movie/hidden.thr", 2, 32}, {"movie/hidden.mjpg", 0, 16}, {"movie/hidden.mjpg", 1, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " type " + std::to_string(c.type));
    at(0);
    ASSERT_EQ(playSpriteAnimation(15, c.path, 0, 0, c.type, 0, 0), 1);
    AnimStream* s = findAnimStream(15);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, c.width);
    // An image list is decoded whole before it shows; the other types hand their frames over.
    if (c.type == 0 && !(s->type & 4)) ASSERT_TRUE(waitUntil([&] { return s->state.load() == -1; }));
    else ASSERT_TRUE(waitForHandOver(s, 1, 0));
    update();
    EXPECT_TRUE(closeColour(shownPixel(15), opaque(kBlue), 12)) << std::hex << shownPixel(15);
    EXPECT_TRUE(reports().empty()) << reports().front();
    stopSpriteAnimStream(15);
    clearSpriteAll();
  }
  // Without the plug-in the movie does not open either.
  clearSpriteAll();
  g_TheoraLib.unload();
  reports().clear();
  playSpriteAnimation(15, "movie/plain.thr", 0, 0, 0, 0, 0);
  EXPECT_TRUE(sawReport("uTheoraLib::load"));
  clearFileIndexes();
  g_bArchive = 0;
}

std::atomic<bool> g_released{false};
void stubbornThread(AnimStream* s) {
  s->state = 2;
  while (!g_released.load()) platform::sleepMs(1);
  s->state = -1;
}

// A thread that does not answer the stop is reported after 1000 ms and still waited for: it is
// never left running with the buffers it uses.
TEST_F(AnimStreams, StopWaitsForAThreadThatDoesNotAnswer) {
  g_apfnAnimThread[3] = stubbornThread;
  g_released = false;
  AnimStream* s = animStreamFor(11);
  s->type = 3;
  startAnimThread(s);
  ASSERT_TRUE(waitUntil([&] { return s->state.load() == 2; }));
  static std::atomic<uint32_t> racing{0};
  racing = kBase;
  g_pfnGetTime = [] { return racing.fetch_add(50) + 50; };  // time runs fast while the stop waits
  g_pfnReportObserver = [](const std::string& text) {
    reports().push_back(text);
    g_released = true;
  };
  stopAnimStream(s);
  g_apfnAnimThread[3] = nullptr;
  EXPECT_EQ(reports(), std::vector<std::string>{"動画スレッドが正常に終了出来ませんでした"});
  EXPECT_FALSE(s->hThread.joinable());
  EXPECT_EQ(s->state.load(), -1);
  EXPECT_GT(racing.load(), kBase + 1000);
  stopSpriteAnimStream(11);
}

TEST_F(AnimStreams, JumpModeMakesAStandInWithoutAThread) {
  g_nRestoreMode = 1;
  ASSERT_EQ(playSpriteAnimation(12, "never/read.mjpg", 0, 0, 1, 0, 0), 1);
  AnimStream* s = findAnimStream(12);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->hThread.joinable());
  ASSERT_NE(back(12), nullptr);
  EXPECT_EQ(back(12)->imageWidth, 1);
  EXPECT_EQ(std::string(slot(12).name), "never/read.mjpg");
  EXPECT_EQ(sourceKind(slot(12)), kSourceAnimation);
  EXPECT_TRUE(reports().empty()) << reports().front();
  g_nRestoreMode = 0;
}

TEST_F(AnimStreams, FirstFrameForTheLog) {
  put("a.mjpg", mjpg({kGreen, kBlue}, 300, true, moviewriter::toneWave(8000, 20, 440)));
  Image* image = nullptr;
  ASSERT_EQ(loadMovieFirstFrame("a.mjpg", &image), 1);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->pixels[0], opaque(kGreen));
  freeImage(&image);
  EXPECT_TRUE(reports().empty()) << reports().front();
  put("cut.mjpg", moviewriter::ownContainer({"MJPG", 100, 1, 16, 16}, "",
                                            "00dc" + std::string("\xFF\xFF\0\0", 4) + "\xFF\xD8 short"));
  EXPECT_EQ(loadMovieFirstFrame("cut.mjpg", &image), 0);
  EXPECT_EQ(image, nullptr);
  EXPECT_EQ(reports(), std::vector<std::string>{"CHUNK READ ERROR"});
  reports().clear();
}

}  // namespace
