// The mixed output, recorded by SDL's disk driver: loop points land on their samples, a start
// position plays on without a gap, and the voice lowers the music and lets it back up.
#include "sound/sound_channel.h"
#include "sound/sound_services.h"
#include "sound/sound_settings.h"
#include "sound_fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Matches the interleaved 16-bit stereo samples of the recording, left first, so finishCapture can
// copy the raw bytes straight into an array of these.
struct Frame {
  int16_t left, right;
};

class SoundCaptureTest : public ::testing::Test {
 protected:
  // The driver is chosen before the sound system starts, because starting opens the device. The
  // output rate has to equal the 44100 Hz of the test sounds and the volumes have to be at unity;
  // otherwise resampling or scaling would change the samples that the tests compare exactly.
  void SetUp() override {
    capture_ = dir_.file("mix.raw");
    platform::selectAudioDriver("disk", capture_.c_str());
    startSoundSystem();
    ASSERT_FALSE(g_soundDevice.pDirectSound->isSilent());
    ASSERT_EQ(g_soundDevice.pDirectSound->outputRate(), 44100);
    g_nStreamBufferSize = 32;
    setUnityVolumes();
  }
  // After finishCapture this is a second stop, so stopSoundSystem has to allow being called twice.
  // The dummy driver is put back so that later tests do not record.
  void TearDown() override {
    stopSoundSystem();
    platform::selectAudioDriver("dummy", nullptr);
  }
  // Ends the run and returns every frame the device wrote.
  std::vector<Frame> finishCapture() {
    // Stopping comes first so that the device has finished writing before the file is read.
    stopSoundSystem();
    std::string raw = TempDir::read(capture_);
    // The division drops an incomplete frame at the end of the file.
    std::vector<Frame> frames(raw.size() / sizeof(Frame));
    std::memcpy(frames.data(), raw.data(), frames.size() * sizeof(Frame));
    return frames;
  }
  // Index of the first frame equal to f, or -1.
  static long find(const std::vector<Frame>& frames, Frame f, size_t from = 0) {
    // The search includes from itself, so a caller looking for the next match passes the last hit
    // plus one.
    for (size_t i = from; i < frames.size(); ++i)
      if (frames[i].left == f.left && frames[i].right == f.right) return long(i);
    return -1;
  }
  TempDir dir_;
  std::string capture_;
};

// Stereo ramp whose every frame is distinct within 30000 frames.
int16_t ramp(int i, int c) { return int16_t(i - 15000 + c * 3); }

TEST_F(SoundCaptureTest, WaveLoopPartPlaysThreeTimesThenTheTail) {
  std::string path = dir_.write("r.wav", makeWave(2, 44100, 30000, ramp));
  SoundChannel& ch = g_aSoundChannel[10];
  ASSERT_EQ(ch.openSound(path.c_str(), 0, 0), 1);
  // Set after openSound, which sets loop points itself when a file carries them, and before
  // playback starts.
  ch.loopStartSample = 10000;
  ch.loopEndSample = 20000;
  // Three passes of the loop part, frames 10000 to 19999, then the rest: 20000 + 10000 + 20000 =
  // 50000 frames. The end sample is exclusive, so 19999 is followed by 10000.
  ch.playSound(3, 0, 0);
  ASSERT_TRUE(waitFor([&] { return ch.getStatus() == 2; }, 5000));
  std::vector<Frame> out = finishCapture();

  std::vector<int> expected;
  for (int i = 0; i < 20000; ++i) expected.push_back(i);
  for (int i = 10000; i < 20000; ++i) expected.push_back(i);
  for (int i = 10000; i < 30000; ++i) expected.push_back(i);
  // The right channel is the left plus 3, so no ramp frame is (0, 0) and leading silence cannot be
  // taken for the start.
  long at = find(out, {ramp(0, 0), ramp(0, 1)});
  ASSERT_GE(at, 0);
  // The extra 1000 frames are there for the silence check at the end.
  ASSERT_GE(out.size(), size_t(at) + expected.size() + 1000);
  for (size_t k = 0; k < expected.size(); ++k) {
    const Frame& f = out[size_t(at) + k];
    ASSERT_EQ(f.left, ramp(expected[k], 0)) << "frame " << k;
    ASSERT_EQ(f.right, ramp(expected[k], 1)) << "frame " << k;
  }
  for (size_t k = expected.size(); k < expected.size() + 1000; ++k) ASSERT_EQ(out[size_t(at) + k].left, 0);
}

TEST_F(SoundCaptureTest, OggSampleLoopPointLandsOnItsSample) {
  // The channels differ in frequency, and a slow third wave is added to both, so that short
  // stretches can be told apart. The peak of 12000 stays well inside 16 bits.
  auto tone = [](int i, int c) {
    return int16_t(9000.0 * std::sin(i * (c ? 0.031 : 0.017)) + 3000.0 * std::sin(i * 0.0013));
  };
  const int loopStart = 7000, loopEnd = 30011;
  // The loop points travel in the file's comment, here "setSample 0,7000,30011"; openSound is
  // expected to read them from there.
  std::string ogg = makeOggVorbis(2, 44100, 40000, tone, {"COMMENT=setSample 0," + std::to_string(loopStart) + "," +
                                                              std::to_string(loopEnd)});
  // Vorbis is lossy, so the recording is compared with a decoded copy of the file and not with the
  // tone itself.
  std::vector<int16_t> ref = decodeOggVorbis(ogg);
  ASSERT_EQ(ref.size(), 80000u);
  auto refFrame = [&](int i) { return Frame{ref[2 * size_t(i)], ref[2 * size_t(i) + 1]}; };
  std::string path = dir_.write("loop.ogg", ogg);
  SoundChannel& ch = g_aSoundChannel[10];
  ASSERT_EQ(ch.openSound(path.c_str(), 0, 0), 1);
  ASSERT_EQ(ch.loopEndSample.load(), loopEnd);
  ch.playSound(2, 0, 0);
  ASSERT_TRUE(waitFor([&] { return ch.getStatus() == 2; }, 5000));
  std::vector<Frame> out = finishCapture();

  // Locate a distinctive stretch of the first pass, then follow it across the jump.
  const int anchor = 1000;
  long at = -1;
  // A single frame can occur more than once, so a hit counts only if 64 frames in a row agree;
  // otherwise the search resumes one frame further on. With no hit left, at ends as -1.
  for (long from = 0; (at = find(out, refFrame(anchor), size_t(from))) >= 0; from = at + 1) {
    bool same = true;
    for (int k = 0; k < 64 && same; ++k) {
      Frame f = out[size_t(at + k)], r = refFrame(anchor + k);
      same = f.left == r.left && f.right == r.right;
    }
    if (same) break;
  }
  ASSERT_GE(at, 0);
  // Moves from the anchor back to where source frame 0 lies, so that out[at + k] belongs to
  // expected[k].
  at -= anchor;
  std::vector<int> expected;
  // The first pass ends with frame 30010 and the second starts at 7000 and runs to the end: 30011
  // + 33000 = 63011 frames.
  for (int i = 0; i < loopEnd; ++i) expected.push_back(i);
  for (int i = loopStart; i < 40000; ++i) expected.push_back(i);
  ASSERT_GE(out.size(), size_t(at) + expected.size());
  for (size_t k = anchor; k < expected.size(); ++k) {
    Frame f = out[size_t(at) + k], r = refFrame(expected[k]);
    ASSERT_EQ(f.left, r.left) << "frame " << k << " (source " << expected[k] << ")";
    ASSERT_EQ(f.right, r.right) << "frame " << k;
  }
}

TEST_F(SoundCaptureTest, StartPositionPlaysOnWithoutAGap) {
  std::string path = dir_.write("s.wav", makeWave(2, 44100, 30000, ramp));
  SoundChannel& ch = g_aSoundChannel[10];
  ASSERT_EQ(ch.openSound(path.c_str(), 0, 0), 1);
  // The third argument is the start position in samples. From 5000, 30000 - 5000 = 25000 frames
  // remain, and each must follow the last directly.
  ch.playSound(1, 0, 5000);
  ASSERT_TRUE(waitFor([&] { return ch.getStatus() == 2; }, 5000));
  std::vector<Frame> out = finishCapture();
  long at = find(out, {ramp(5000, 0), ramp(5000, 1)});
  ASSERT_GE(at, 0);
  ASSERT_GE(out.size(), size_t(at) + 25000);
  for (int k = 0; k < 25000; ++k) {
    ASSERT_EQ(out[size_t(at + k)].left, ramp(5000 + k, 0)) << "frame " << k;
  }
}

TEST_F(SoundCaptureTest, VoiceLowersTheMusicAndLetsItBackUp) {
  // The levels are percentages, and they are set before applySoundSettings puts them into effect.
  g_nBgmMax = 30;
  g_nBgmMin = 15;
  g_nFadeVolDown = 100;
  applySoundSettings();
  std::string bgm = dir_.write("bgm.wav", makeWave(2, 44100, 44100, [](int, int) { return int16_t(16000); }));
  // The voice is 0.6 seconds of silence: it triggers the lowering but adds nothing to the mix, so
  // the recorded samples are the music's alone.
  std::string voice = dir_.write("voice.wav", makeWave(1, 44100, 44100 * 6 / 10, [](int, int) { return int16_t(0); }));
  SoundChannel& music = g_aSoundChannel[1];
  SoundChannel& vo = g_aSoundChannel[kVoiceChannel];
  ASSERT_EQ(music.openSound(bgm.c_str(), 0, 0), 1);
  // The music file lasts one second, less than the test runs, so it has to keep repeating; the
  // constant sample value makes the level readable from any frame.
  music.playSound(0, 0, 0);
  waitMs(500);
  ASSERT_EQ(vo.openSound(voice.c_str(), 0, 0), 1);
  vo.playSound(1, 0, 0);
  EXPECT_TRUE(waitFor([&] { return music.volume2.load() == 15; }, 1000));
  ASSERT_TRUE(waitFor([&] { return vo.getStatus() == 2; }, 3000));
  // Waits for the fade to be over as well as for the volume, then the pause below records some
  // music at the restored level.
  EXPECT_TRUE(waitFor([&] { return music.volume2.load() == 30 && music.volume2FadeMs.load() == 0; }, 2000));
  waitMs(300);
  std::vector<Frame> out = finishCapture();

  // Music alone at 30 %: -1045 hundredths of a decibel; lowered to 15 %: -1647.
  const int high = int(std::lrint(16000 * std::pow(10.0, -1045 / 2000.0)));
  // Dividing by 2000 turns hundredths of a decibel into a power of ten for amplitude: 16000
  // becomes about 4804 at the high level and 2402 at the low one.
  const int low = int(std::lrint(16000 * std::pow(10.0, -1647 / 2000.0)));
  auto near = [](int v, int want) { return std::abs(v - want) <= 1; };
  long firstHigh = -1, lowRunEnd = -1, highAfter = -1;
  long run = 0;
  // Scans in three stages, each starting once the one before has found its frame: the first sound,
  // which must already be at the high level, then a steady low stretch, then the first return to
  // high. A stage that finds nothing leaves its index at -1, and the checks below fail.
  for (size_t i = 0; i < out.size(); ++i) {
    int v = out[i].left;
    if (firstHigh < 0) {
      if (v != 0) {
        EXPECT_TRUE(near(v, high)) << v;
        firstHigh = long(i);
      }
      continue;
    }
    if (lowRunEnd < 0) {
      // Any sample off the low level restarts the count, so values passed during the fade do not
      // add up to a held level.
      run = near(v, low) ? run + 1 : 0;
      if (run >= 44100 / 4) lowRunEnd = long(i);  // a quarter second held low
      continue;
    }
    if (near(v, high)) {
      highAfter = long(i);
      break;
    }
  }
  EXPECT_GE(firstHigh, 0);
  EXPECT_GT(lowRunEnd, firstHigh + 44100 / 4);
  EXPECT_GT(highAfter, lowRunEnd);
}

}  // namespace
