// The sound commands on the real channels, mixed by SDL's disk driver: the sound system's creation
// (with and without the Vorbis plug-in), sounds started at once and after a delay by the sprite
// commit, stops with a fade, jump mode's records, loop points, queries while a request waits, and
// channel numbers outside the table.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "support/command_runner.h"
#include "commands/sound_commands.h"
#include "core/error_report.h"
#include "display/engine_hooks.h"
#include "platform/audio/audio.h"
#include "platform/os/clock.h"
#include "platform/os/library.h"
#include "platform/os/path.h"
#include "platform/os/thread_start.h"
#include "platform/window/message_pump.h"
#include "savedata/save_state.h"
#include "script_runtime/engine_wiring.h"
#include "script_runtime/variables.h"
#include "sound/sound_channel.h"
#include "sound/sound_services.h"
#include "sprite/sprite_slots.h"
#include "support/sound_files.h"
#include "support/temp_dir.h"

namespace {

struct Frame {
  int16_t left, right;
};

uint32_t g_fakeNow = 0;
uint32_t fakeNow() { return g_fakeNow; }

// Stereo ramp whose every frame is distinct within 30000 frames; `offset` tells two files apart.
SampleFn ramp(int offset) {
  return [offset](int i, int c) { return int16_t(offset + i * 2 + c); };
}

class SoundCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    installEngineHooks();
    resetSettings();
    g_szSaveDir = dir_.path().string() + "/";
    capture_ = dir_.file("mix.raw");
    platform::selectAudioDriver("disk", capture_.c_str());
    takeSoundReports();
    for (SoundSetting* v : {&g_nMasterVolume, &g_nMovieVolume, &g_nBgmVolume, &g_nSeVolume, &g_nSysSeVolume,
                            &g_nVoVolume, &g_nSysVoVolume, &g_nBgmMax, &g_nSeMax})
      *v = 100;
    g_nRestoreMode = 0;
    clearPendingSounds();
  }
  void TearDown() override {
    platform::refuseThreadStarts(false);
    platform::setClockSource(nullptr);
    clearPendingSounds();
    shutdownSound();
    platform::selectAudioDriver("dummy", nullptr);
    g_pfnGetTime = [] { return platform::getTickCount(); };
    g_nRestoreMode = 0;
    resetSettings();
    g_szSaveDir.clear();
  }
  void create() {
    runCommand("sd_create");
    applySoundSettings();
  }
  std::vector<Frame> finishCapture() {
    shutdownSound();
    const std::string raw = TempDir::read(capture_);
    std::vector<Frame> frames(raw.size() / sizeof(Frame));
    std::memcpy(frames.data(), raw.data(), frames.size() * sizeof(Frame));
    return frames;
  }
  // The first frame whose side holds the value; -1 when none does.
  static long find(const std::vector<Frame>& frames, int16_t Frame::*side, int16_t value) {
    for (size_t i = 0; i < frames.size(); ++i)
      if (frames[i].*side == value) return long(i);
    return -1;
  }
  static bool waitFor(const std::function<bool()>& pred, int ms) {
    for (int i = 0; i < ms; ++i) {
      if (pred()) return true;
      platform::sleepMs(1);
    }
    return pred();
  }
  TempDir dir_;
  std::string capture_;
};

TEST_F(SoundCommands, CreateBindsThePluginAndOpensThirtyChannels) {
  create();
  EXPECT_NE(g_hWuvorbis, nullptr);
  ASSERT_TRUE(g_soundDevice.pDirectSound);
  for (const SoundChannel& ch : g_aSoundChannel) EXPECT_EQ(ch.device, &g_soundDevice);
  EXPECT_TRUE(takeSoundReports().empty());

  // Without the plug-in in the program folder: reported, and WAVE files still play.
  shutdownSound();
  freeWuvorbis();
  TempDir elsewhere;
  platform::setProgramPath((elsewhere.path().string() + "/Release").c_str());
  create();
  const std::vector<std::string> reports = takeSoundReports();
  platform::setProgramPath(nullptr);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "wuvorbis.dll の読み込みに失敗しました");
  EXPECT_EQ(g_hWuvorbis, nullptr);
  dir_.write("w.wav", makeWave(2, 44100, 4410, ramp(0)));
  runCommand("sd", "3, '" + dir_.file("w.wav") + "', 0, 0, 100, 0, 1, 0");
  EXPECT_EQ(g_aSoundChannel[3].getFileName(), dir_.file("w.wav"));
  bindWuvorbisPlugin();
}

// A sound started at once plays its exact samples; one asked for 50 ms later waits for the first
// commit after its time, and then plays its own samples exactly.
TEST_F(SoundCommands, AtOnceAndDelayedStartsReachTheMix) {
  create();
  // Each sounds on one side only and stands alone there, though the two meet in the mix: the first
  // lasts 100 ms (how far the mix has got when the other begins depends on how busy the machine is).
  const std::string first = dir_.write("first.wav", makeWave(2, 44100, 4410, [](int i, int c) {
    return int16_t(c == 0 ? -20000 + i * 2 : 0);
  }));
  const std::string later = dir_.write("later.wav", makeWave(2, 44100, 20000, [](int i, int c) {
    return int16_t(c == 1 ? 10001 + i * 2 : 0);
  }));
  runCommand("sd", "3, '" + first + "', 0, 0, 100, 0, 1, 0");
  const uint32_t asked = platform::getTickCount();
  runCommand("sd", "4, '" + later + "', 0, 50, 100, 0, 1, 0");
  runCommand("sd_status", "4, %0");
  EXPECT_EQ(g_aIntVar[0], 0) << "a waiting request counts as playing";
  EXPECT_EQ(g_aSoundChannel[4].getFileName(), "") << "nothing opened yet";
  ASSERT_TRUE(waitFor(
      [&] {
        runCommand("draw3");  // the commit carries out due requests
        return g_mapPendingSound.empty();
      },
      2000));
  EXPECT_GE(platform::getTickCount() - asked, 50u) << "not before its time";
  EXPECT_EQ(g_aSoundChannel[4].getFileName(), later);
  ASSERT_TRUE(waitFor([&] { return g_aSoundChannel[3].getStatus() == 2 && g_aSoundChannel[4].getStatus() == 2; }, 3000));
  const std::vector<Frame> out = finishCapture();
  const long a = find(out, &Frame::left, -20000);
  const long b = find(out, &Frame::right, 10001);
  ASSERT_GE(a, 0);
  ASSERT_GT(b, a);
  for (int k = 0; k < 4410; ++k) ASSERT_EQ(out[size_t(a + k)].left, int16_t(-20000 + 2 * k)) << k;
  for (int k = 0; k < 20000; ++k) ASSERT_EQ(out[size_t(b + k)].right, int16_t(10001 + 2 * k)) << k;
}

TEST_F(SoundCommands, RequestsWaitForTheirTimeAndAreReplacedOrCleared) {
  g_pfnGetTime = &fakeNow;
  g_fakeNow = 1000;
  create();
  const std::string a = dir_.write("a.wav", makeWave(2, 44100, 44100, ramp(0)));
  const std::string b = dir_.write("b.wav", makeWave(2, 22050, 22050, ramp(5)));
  runCommand("sd", "20, '" + a + "', 0, 500, 80, -20, 1, 0");
  runCommand("sd", "20, '" + b + "', 0, 500, 70, 30, 1, 0");  // replaces the first request
  ASSERT_EQ(g_mapPendingSound.size(), 1u);
  EXPECT_STREQ(g_mapPendingSound[20].fileName, b.c_str());
  EXPECT_EQ(g_mapPendingSound[20].startTime, 1500u);
  // While it waits, queries answer 0 and seeks do nothing.
  for (const char* query : {"sd_status", "sd_nowTime", "sd_totalTime", "sd_nowSample", "sd_totalSample"}) {
    g_aIntVar[1] = -7;
    runCommand(query, "20, %1");
    EXPECT_EQ(g_aIntVar[1], 0) << query;
  }
  g_fakeNow = 1499;
  runCommand("draw3");
  EXPECT_EQ(g_mapPendingSound.size(), 1u);
  g_fakeNow = 1500;
  runCommand("draw3");
  EXPECT_TRUE(g_mapPendingSound.empty());
  EXPECT_EQ(g_aSoundChannel[20].getFileName(), b);
  EXPECT_EQ(g_aSoundChannel[20].volume.load(), 70);
  EXPECT_EQ(g_aSoundChannel[20].pan.load(), 30);
  runCommand("sd_totalSample", "20, %2");
  EXPECT_EQ(g_aIntVar[2], 22050);

  // A delayed stop, then a request that the sprite reset forgets.
  runCommand("sd_stop", "20, 0, 100");
  EXPECT_EQ(g_aSoundChannel[20].getFileName(), b) << "the stop waits too";
  g_fakeNow = 1600;
  runCommand("draw3");
  EXPECT_EQ(g_aSoundChannel[20].getFileName(), "");
  EXPECT_EQ(g_aSoundChannel[20].getStatus(), 2);
  runCommand("sd", "21, '" + a + "', 0, 100, 100, 0, 0, 0");
  clearSpriteAll();
  EXPECT_TRUE(g_mapPendingSound.empty());
  // A request whose file cannot be opened is still removed when due.
  runCommand("sd", "22, 'missing.wav', 0, 10, 100, 0, 1, 0");
  g_fakeNow = 1610;
  runCommand("draw3");
  EXPECT_TRUE(g_mapPendingSound.empty());
  EXPECT_EQ(g_aSoundChannel[22].getStatus(), 2);
}

TEST_F(SoundCommands, StopWithAFadeDropsTheNameAtOnce) {
  create();
  const std::string bgm = dir_.write("bgm.wav", makeWave(2, 44100, 44100, ramp(0)));
  runCommand("sd", "1, '" + bgm + "', 0, 0, 100, 0, 0, 0");
  ASSERT_EQ(g_aSoundChannel[1].getStatus(), 0);
  runCommand("sd_stop", "1, 300, 0");
  runCommand("sd_getFile", "1, $0");
  EXPECT_EQ(g_aStringVar[0], "");
  EXPECT_NE(g_aSoundChannel[1].getStatus(), 2) << "still sounding while it fades";
  EXPECT_TRUE(waitFor([] { return g_aSoundChannel[1].getStatus() == 2; }, 2000));
  EXPECT_EQ(sd_stop(12, 0, 0), -1) << "nothing was open";
}

// sd_status through stops, on a clock the test moves (the fades and the requests read it): a fade-out
// stop reads 1 from its request to its end and 2 after, never 0 ("playing") on the way; a delayed
// stop reads 0 while it waits.
TEST_F(SoundCommands, StatusIsStoppingThroughAFadeOutAndPlayingWhileAStopWaits) {
  static std::atomic<uint32_t> s_now;
  s_now = 50000;
  g_pfnGetTime = [] { return s_now.load(); };
  platform::setClockSource([] { return s_now.load(); });
  create();
  const std::string bgm = dir_.write("bgm.wav", makeWave(2, 44100, 44100, ramp(0)));
  struct Point {
    uint32_t ms;  // after the stop's request
    int status;
  };
  struct Case {
    const char* stop;  // sd_stop's arguments after the channel
    std::vector<Point> points;
  } cases[] = {
      {"2000, 0", {{0, 1}, {20, 1}, {520, 1}, {2000, 1}, {2001, 2}}},
      {"0, 500", {{0, 0}, {20, 0}, {499, 0}, {500, 2}}},
      {"1000, 500", {{20, 0}, {499, 0}, {500, 1}, {520, 1}, {1500, 1}, {1501, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stop);
    runCommand("sd", "1, '" + bgm + "', 0, 0, 100, 0, 0, 0");
    runCommand("sd_status", "1, %0");
    ASSERT_EQ(g_aIntVar[0], 0) << "playing";
    const uint32_t asked = s_now;
    runCommand("sd_stop", "1, " + std::string(c.stop));
    for (const Point& p : c.points) {
      SCOPED_TRACE(p.ms);
      s_now = asked + p.ms;
      runCommand("draw3");  // the commit carries out a due request
      auto status = [] {
        runCommand("sd_status", "1, %0");
        return g_aIntVar[0];
      };
      if (p.status != 2) {
        EXPECT_EQ(status(), p.status);
        continue;
      }
      // The channel's thread ends the fade at its next step: waited for, and never seen playing.
      bool seenPlaying = false;
      EXPECT_TRUE(waitFor(
          [&] {
            const int s = status();
            seenPlaying = seenPlaying || s == 0;
            return s == 2;
          },
          5000));
      EXPECT_FALSE(seenPlaying);
    }
  }
}

// A channel whose streaming thread the system refuses is closed and reported, and the export says the
// sound did not start, as for a file that could not be opened.
TEST_F(SoundCommands, AChannelWithoutItsThreadIsReportedAndClosed) {
  create();
  const std::string se = dir_.write("se.wav", makeWave(2, 44100, 4410, ramp(0)));
  platform::refuseThreadStarts(true);
  const int result = sd(3, se.c_str(), 0, 0, 100, 0, 1, 0);
  platform::refuseThreadStarts(false);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(takeSoundReports(), std::vector<std::string>{se + " スレッドを作成出来ませんでした"});
  EXPECT_EQ(g_aSoundChannel[3].pBuffer8, nullptr);
  EXPECT_EQ(sd_status(3), 2);
  EXPECT_EQ(sd(3, se.c_str(), 0, 0, 100, 0, 1, 0), 0) << "threads again: it plays";
  EXPECT_EQ(sd_status(3), 0);
}

TEST_F(SoundCommands, JumpModeOnlyRecordsEndlessSounds) {
  create();
  const std::string bgm = dir_.write("bgm.wav", makeWave(2, 44100, 4410, ramp(0)));
  g_nRestoreMode = 1;
  runCommand("sd", "2, '" + bgm + "', 500, 0, 60, -40, 0, 0");
  SoundChannel& ch = g_aSoundChannel[2];
  EXPECT_EQ(ch.getFileName(), bgm);
  EXPECT_EQ(ch.volume.load(), 60);
  EXPECT_EQ(ch.pan.load(), -40);
  EXPECT_EQ(ch.loopsLeft.load(), -1);
  EXPECT_EQ(ch.pBuffer8, nullptr) << "the channel stays closed";
  runCommand("sd", "5, '" + bgm + "', 0, 0, 100, 0, 1, 0");
  EXPECT_EQ(g_aSoundChannel[5].getFileName(), "") << "a one-shot sound only stops the channel";
  runCommand("sd_volume", "2, 35, 1000");
  runCommand("sd_panpot", "2, 10, 1000");
  EXPECT_EQ(ch.volume.load(), 35);
  EXPECT_EQ(ch.pan.load(), 10);
  runCommand("sd_load", "6, '" + bgm + "'");
  EXPECT_EQ(g_aSoundChannel[6].pBuffer8, nullptr);
}

TEST_F(SoundCommands, LoopPointsInMillisecondsUseTheOpenFilesRate) {
  create();
  const std::string f = dir_.write("l.wav", makeWave(1, 22050, 22050 * 3, ramp(0)));
  runCommand("sd_load", "7, '" + f + "'");
  runCommand("sd_loopTime", "7, 500, 1000, 2000");
  SoundChannel& ch = g_aSoundChannel[7];
  EXPECT_EQ(ch.startSample.load(), 11025);
  EXPECT_EQ(ch.loopStartSample.load(), 22050);
  EXPECT_EQ(ch.loopEndSample.load(), 44100);
  runCommand("sd_loopSample", "7, 1, 2, 3");
  EXPECT_EQ(ch.startSample.load(), 1);
  EXPECT_EQ(ch.loopStartSample.load(), 2);
  EXPECT_EQ(ch.loopEndSample.load(), 3);
  runCommand("sd_play", "7, 0, 90, 0, 1, 0");
  EXPECT_EQ(ch.getStatus(), 0);
  runCommand("sd_pause", "7, 1");
  EXPECT_EQ(ch.getStatus(), 1);
  runCommand("sd_pause", "7, 0");
  EXPECT_EQ(ch.getStatus(), 0);
}

TEST_F(SoundCommands, ChannelsOutsideTheTableAreReportedAndRefused) {
  create();
  BoxRecorder boxes;
  const std::string f = dir_.write("x.wav", makeWave(2, 44100, 4410, ramp(0)));
  for (const std::string& line : {"30, '" + f + "', 0, 0, 100, 0, 1, 0", "-1, '" + f + "', 0, 0, 100, 0, 1, 0"})
    runCommand("sd", line);
  g_aIntVar[3] = 77;
  runCommand("sd_status", "99, %3");
  EXPECT_EQ(g_aIntVar[3], 77) << "no result for a channel that does not exist";
  runCommand("sd_volume", "1000000, 50, 0");
  EXPECT_EQ(boxes.texts.size(), 4u);
  EXPECT_TRUE(boxes.saw("30 サウンドチャンネル番号が不正です"));
  EXPECT_EQ(sd(30, f.c_str(), 0, 0, 100, 0, 1, 0), -1);
  EXPECT_EQ(sd_stop(-5, 0, 100), -1);
  EXPECT_EQ(sd_status(30), -1);
  EXPECT_EQ(sd(3, "none.wav", 0, 0, 100, 0, 1, 0), -1) << "a file that cannot be opened";
  EXPECT_EQ(sd(3, f.c_str(), 0, 0, 100, 0, 1, 0), 0);
  EXPECT_EQ(sd_status(3), 0);
}

}  // namespace

namespace {

// Plug-ins reach the sound commands through the program's exports.
TEST_F(SoundCommands, PluginsPlayThroughTheSoundExports) {
  create();
  platform::Library probe;
  ASSERT_TRUE(probe.load(std::string(ENGINE_TEST_PLUGIN_DIR) + "/sound_probe.dll")) << probe.error();
  auto play = reinterpret_cast<int (*)(int, const char*)>(probe.symbol("probeSound"));
  auto status = reinterpret_cast<int (*)(int)>(probe.symbol("probeSoundStatus"));
  auto stop = reinterpret_cast<int (*)(int, int, int)>(probe.symbol("probeSoundStop"));
  ASSERT_TRUE(play && status && stop);
  const std::string f = dir_.write("p.wav", makeWave(2, 44100, 44100, ramp(0)));
  EXPECT_EQ(play(9, f.c_str()), 0);
  EXPECT_EQ(status(9), 0);
  EXPECT_EQ(stop(9, 0, 0), 0);
  EXPECT_EQ(status(9), 2);
  EXPECT_EQ(status(40), -1);
  EXPECT_EQ(play(9, "absent.wav"), -1);
}

}  // namespace
