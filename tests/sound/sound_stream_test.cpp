// Streaming on the running device: the end of data, pause, seek, fade-out stop, threads.
#include "sound/sound_channel.h"
#include "sound/sound_services.h"
#include "sound/sound_settings.h"
#include "sound_fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
int64_t msSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

class SoundStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    startSoundSystem();
    g_nStreamBufferSize = 32;  // 32 KiB halves: about 85 ms at 96 kHz stereo
  }
  void TearDown() override { stopSoundSystem(); }
  // A stereo ramp at 96 kHz, frames long.
  std::string rampWave(const char* name, int frames) {
    return dir_.write(name, makeWave(2, 96000, frames, [](int i, int c) { return int16_t((i % 20000) + c); }));
  }
  TempDir dir_;
};

TEST_F(SoundStreamTest, OnePassPlaysThenTwoSilentHalvesThenStops) {
  std::string path = rampWave("once.wav", 24000);  // 250 ms, about three halves
  SoundChannel& ch = g_aSoundChannel[3];
  ASSERT_EQ(ch.openSound(path.c_str(), 0, 0), 1);
  auto begin = Clock::now();
  ch.playSound(1, 0, 0);
  EXPECT_EQ(ch.getStatus(), 0);
  waitMs(100);
  EXPECT_EQ(ch.getStatus(), 0);
  EXPECT_EQ(ch.getFileName(), path);
  ASSERT_TRUE(waitFor([&] { return ch.getStatus() == 2; }, 3000));
  // The state changes when the second silent half is written, about three halves (3 x 85 ms) in.
  EXPECT_GE(msSince(begin), 230);
  EXPECT_EQ(ch.getFileName(), "");
  EXPECT_TRUE(ch.pBuffer8);  // still open, playing silence until closed
  EXPECT_EQ(ch.runFlag.load(), 1);
  EXPECT_EQ(ch.nowSample(), 24000);
}

// An ended channel's thread rests until something needs it: a new play, a fade-out stop and the
// close each reach it at once, not at its next look.
TEST_F(SoundStreamTest, AnEndedChannelRestsUntilPlayedStoppedOrClosed) {
  std::string path = rampWave("again.wav", 24000);
  SoundChannel& ch = g_aSoundChannel[5];
  ASSERT_EQ(ch.openSound(path.c_str(), 0, 0), 1);
  ch.playSound(1, 0, 0);
  ASSERT_TRUE(waitFor([&] { return ch.getStatus() == 2; }, 3000));
  EXPECT_TRUE(ch.soundThreadIdle());
  waitMs(300);  // past one look of the resting thread
  ch.playSound(1, 0, 0);
  EXPECT_FALSE(ch.soundThreadIdle());
  ASSERT_TRUE(waitFor([&] { return ch.getStatus() == 2; }, 3000));
  EXPECT_EQ(ch.nowSample(), 24000);  // the whole sound played again
  EXPECT_EQ(ch.runFlag.load(), 1);
  ch.stopSound(100);  // a fade-out stop of a channel that has ended still ends its thread
  ASSERT_TRUE(waitFor([&] { return ch.runFlag.load() == -1; }, 3000));
  ch.closeSound();
  EXPECT_FALSE(ch.pBuffer8);
}

TEST_F(SoundStreamTest, PauseTwiceKeepsTheFirstPositionAndResumeNeedsAPause) {
  std::string path = rampWave("p.wav", 96000 * 3);
  SoundChannel& ch = g_aSoundChannel[4];
  ASSERT_EQ(ch.openSound(path.c_str(), 0, 0), 1);
  EXPECT_EQ(ch.pauseSound(0), 0);  // not paused: nothing
  ch.playSound(0, 0, 0);
  EXPECT_EQ(ch.pauseSound(0), 0);
  EXPECT_EQ(ch.getStatus(), 0);
  waitMs(150);
  ch.pauseSound(1);
  int first = ch.resumeSample.load();
  EXPECT_GT(first, 0);
  EXPECT_EQ(ch.getStatus(), 1);
  waitMs(150);
  ch.pauseSound(1);
  EXPECT_EQ(ch.resumeSample.load(), first);
  ch.pauseSound(0);
  EXPECT_EQ(ch.resumeSample.load(), 0);
  EXPECT_EQ(ch.getStatus(), 0);
  EXPECT_TRUE(waitFor([&] { return ch.nowSample() > first; }, 5000));
  EXPECT_EQ(g_aSoundChannel[12].pauseSound(1), -1);  // not open
}

TEST_F(SoundStreamTest, SeekWhilePausedMovesTheResumePoint) {
  std::string path = rampWave("s.wav", 96000 * 3);
  SoundChannel& ch = g_aSoundChannel[4];
  ASSERT_EQ(ch.openSound(path.c_str(), 0, 0), 1);
  ch.playSound(0, 0, 0);
  waitMs(120);
  ch.pauseSound(1);
  struct Case {
    int ms, resume;
  } cases[] = {{0, 1}, {-50, 1}, {500, 48000}, {1000, 96000}};
  for (const Case& c : cases) {
    ch.seekSoundTime(c.ms);
    EXPECT_EQ(ch.resumeSample.load(), c.resume) << c.ms;
  }
  ch.seekSoundTime(0);
  ch.pauseSound(0);
  EXPECT_EQ(ch.getStatus(), 0);
  // The decoder restarted at frame 1 and has filled one half from there.
  EXPECT_TRUE(waitFor([&] { return ch.nowSample() >= 1 + 32 * 1024 / 4; }, 5000));
  EXPECT_LT(ch.nowSample(), 1 + 3 * 32 * 1024 / 4);

  // Seeking a playing channel restarts the stream at the new place.
  ch.seekSoundSample(200000);
  EXPECT_EQ(ch.getStatus(), 0);
  EXPECT_TRUE(waitFor([&] { return ch.nowSample() > 200000; }, 5000));
}

TEST_F(SoundStreamTest, FadeOutStopKeepsTheFileOpen) {
  std::string path = rampWave("f.wav", 96000 * 3);
  SoundChannel& ch = g_aSoundChannel[2];
  ASSERT_EQ(ch.openSound(path.c_str(), 0, 0), 1);
  ch.playSound(0, 0, 0);
  auto begin = Clock::now();
  EXPECT_EQ(ch.stopSound(500), 0);
  EXPECT_EQ(ch.stopAfterFade.load(), 1);
  waitMs(300);
  EXPECT_EQ(ch.state.load(), 0) << "still refilled while it fades";
  EXPECT_EQ(ch.getStatus(), 1) << "to a script it is stopping";
  ASSERT_TRUE(waitFor([&] { return ch.runFlag.load() == -1; }, 5000));
  EXPECT_GE(msSince(begin), 480);
  EXPECT_EQ(ch.getStatus(), 2);
  EXPECT_TRUE(ch.pBuffer8);
  EXPECT_EQ(ch.getFileName(), path);
  EXPECT_EQ(g_aSoundChannel[13].stopSound(0), -1);
  ch.stopSound(0);
  EXPECT_FALSE(ch.pBuffer8);
  EXPECT_EQ(ch.getFileName(), "");
}

TEST_F(SoundStreamTest, ChannelNeverPlayedClosesAtOnce) {
  std::string path = rampWave("n.wav", 9600);
  SoundChannel& ch = g_aSoundChannel[11];
  ASSERT_EQ(ch.openSound(path.c_str(), 0, 0), 1);
  takeSoundReports();
  auto begin = Clock::now();
  ch.closeSound();
  EXPECT_LT(msSince(begin), 200);
  EXPECT_TRUE(takeSoundReports().empty());
}

TEST_F(SoundStreamTest, ThreadThatEndsLateIsReportedAndStillWaitedFor) {
  std::string path = rampWave("late.wav", 96000 * 3);
  SoundChannel& ch = g_aSoundChannel[5];
  ASSERT_EQ(ch.openSound(path.c_str(), 0, 0), 1);
  ch.playSound(0, 0, 0);
  waitMs(50);
  takeSoundReports();
  std::vector<std::string> reports;
  std::thread stopper;
  {
    // Holding the decoder keeps the thread inside its next refill, past the one-second limit of
    // the stop. A refill locks its half of the buffer, asks for the decoder and unlocks the half
    // at its end, so bytes that stay locked while the decoder is held mean the thread waits for
    // it (a refill that ended just as the decoder was taken unlocks at once). The test waits for
    // these events, not for fixed times, so that it holds on a loaded machine.
    std::lock_guard<std::mutex> hold(ch.decoderLock);
    auto waitsForTheDecoder = [&] {
      if (!ch.pBuffer8->hasLockedBytes()) return false;
      waitMs(50);
      return ch.pBuffer8->hasLockedBytes();
    };
    ASSERT_TRUE(waitFor(waitsForTheDecoder, 200));
    auto begin = Clock::now();
    stopper = std::thread([&] { ch.stopSoundThread(); });
    EXPECT_TRUE(waitFor(
        [&] {
          for (std::string& line : takeSoundReports()) reports.push_back(std::move(line));
          return !reports.empty();
        },
        30000));
    EXPECT_GE(msSince(begin), 990);  // the stop waited its second first
    EXPECT_NE(ch.runFlag.load(), -1);
  }
  stopper.join();
  EXPECT_EQ(ch.runFlag.load(), -1);
  EXPECT_FALSE(ch.hThread.joinable());
  EXPECT_EQ(reports, std::vector<std::string>{"音スレッドが正常に終了出来ませんでした"});
  EXPECT_EQ(ch.getStatus(), 2);
}

TEST_F(SoundStreamTest, LoopsWithNothingToPlayEndInsteadOfSpinning) {
  struct Case {
    const char* name;
    int frames, loopStart, loopEnd;
  } cases[] = {
      {"empty.wav", 0, 0, 0},          // no data at all
      {"inverted.wav", 9600, 5000, 100},  // loop start after loop end
      {"equal.wav", 9600, 100, 100},      // empty loop part
  };
  for (const Case& c : cases) {
    std::string path = rampWave(c.name, c.frames);
    SoundChannel& ch = g_aSoundChannel[14];
    ASSERT_EQ(ch.openSound(path.c_str(), 0, 0), 1) << c.name;
    ch.loopStartSample = c.loopStart;
    ch.loopEndSample = c.loopEnd;
    ch.playSound(0, 0, 0);  // endless
    EXPECT_TRUE(waitFor([&] { return ch.getStatus() == 2; }, 2000)) << c.name;
    auto begin = Clock::now();
    ch.closeSound();
    EXPECT_LT(msSince(begin), 200) << c.name;
  }
}

TEST_F(SoundStreamTest, SilentDeviceStillAdvancesTheStream) {
  stopSoundSystem();
  platform::selectAudioDriver("no-such-driver", nullptr);
  startSoundSystem();
  ASSERT_TRUE(g_soundDevice.pDirectSound);
  EXPECT_TRUE(g_soundDevice.pDirectSound->isSilent());
  g_nStreamBufferSize = 32;
  std::string path = rampWave("q.wav", 24000);
  SoundChannel& ch = g_aSoundChannel[3];
  ASSERT_EQ(ch.openSound(path.c_str(), 0, 0), 1);
  ch.playSound(1, 0, 0);
  EXPECT_TRUE(waitFor([&] { return ch.getStatus() == 2; }, 3000));
  EXPECT_EQ(ch.getFileName(), "");
  stopSoundSystem();
  platform::selectAudioDriver("dummy", nullptr);
}

}  // namespace
