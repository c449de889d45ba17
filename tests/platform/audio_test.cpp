// The DirectSound-shaped audio layer: parameter ranges, the ring lock, cursors, and the mix as the
// disk driver records it (gain, pan, resampling, focus).
#include "platform/audio/audio.h"
#include "platform/os/thread_start.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using platform::AudioBuffer;
using platform::AudioDevice;
using platform::WaveFormat;

// Format tag 1 is PCM. A frame is two 16-bit samples, 4 bytes, so 44100 Hz gives 176400 bytes a
// second and a block align of 4.
WaveFormat stereo16(uint32_t rate) { return {1, 2, rate, rate * 4, 4, 16}; }
// A buffer takes a volume, pan or frequency only if created with the matching flag; the tests that
// change them ask for all three.
constexpr uint32_t kControls = platform::kBufferCtrlVolume | platform::kBufferCtrlPan | platform::kBufferCtrlFrequency;

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TEST(AudioBufferTest, RejectsOutOfRangeValuesAndKeepsTheOld) {
  auto dev = AudioDevice::open();
  std::unique_ptr<AudioBuffer> b;
  ASSERT_EQ(dev->createBuffer(kControls, 4096, stereo16(44100), &b), platform::kDsOk);
  struct Case {
    int32_t value, result, kept;
  } volumes[] = {{-500, platform::kDsOk, -500}, {1, platform::kDsErrInvalidParam, -500},
                 {-10001, platform::kDsErrInvalidParam, -500}, {-10000, platform::kDsOk, -10000}, {0, platform::kDsOk, 0}};
  // The rows build on each other: a refused value must leave the one set by the last accepted row,
  // so their order matters. The 7 put in v equals no expected value and shows up a getter that
  // writes nothing.
  for (const Case& c : volumes) {
    EXPECT_EQ(b->setVolume(c.value), c.result) << c.value;
    int32_t v = 7;
    b->getVolume(&v);
    EXPECT_EQ(v, c.kept) << c.value;
  }
  Case pans[] = {{10000, platform::kDsOk, 10000}, {10001, platform::kDsErrInvalidParam, 10000},
                 {-10001, platform::kDsErrInvalidParam, 10000}, {-10000, platform::kDsOk, -10000}};
  for (const Case& c : pans) {
    EXPECT_EQ(b->setPan(c.value), c.result) << c.value;
    int32_t v = 7;
    b->getPan(&v);
    EXPECT_EQ(v, c.kept) << c.value;
  }
  uint32_t hz = 0;
  EXPECT_EQ(b->setFrequency(99), platform::kDsErrInvalidParam);
  EXPECT_EQ(b->setFrequency(22050), platform::kDsOk);
  b->getFrequency(&hz);
  EXPECT_EQ(hz, 22050u);
  // Zero is no rate of its own but a return to the format's: 22050 goes back to 44100, though 99
  // was refused as too low.
  EXPECT_EQ(b->setFrequency(0), platform::kDsOk);
  b->getFrequency(&hz);
  EXPECT_EQ(hz, 44100u);

  std::unique_ptr<AudioBuffer> plain;
  ASSERT_EQ(dev->createBuffer(0, 4096, stereo16(44100), &plain), platform::kDsOk);
  // The value is within range; the missing control flag alone makes the call fail.
  EXPECT_EQ(plain->setVolume(-100), platform::kDsErrControlUnavail);
}

TEST(AudioBufferTest, RefusesFormatsItCannotMix) {
  auto dev = AudioDevice::open();
  struct Case {
    WaveFormat format;
    uint32_t bytes;
    int32_t result;
  } cases[] = {
      {{3, 2, 44100, 352800, 8, 32}, 4096, platform::kDsErrBadFormat},
      {{1, 6, 44100, 529200, 12, 16}, 4800, platform::kDsErrBadFormat},
      {{1, 2, 44100, 176400, 3, 16}, 4095, platform::kDsErrBadFormat},  // block align disagrees
      {{1, 2, 0, 0, 4, 16}, 4096, platform::kDsErrBadFormat},
      {{1, 2, 44100, 176400, 4, 16}, 4098, platform::kDsErrInvalidParam},  // not whole frames
      {{1, 1, 8000, 8000, 1, 8}, 1000, platform::kDsOk},
  };
  // In the bad format rows the size is a whole number of the stated blocks (4095 is 1365 blocks of
  // 3), so only the format can be the reason for the refusal. The row with 4098 bytes is the
  // reverse: a good format, but 1024 frames and 2 bytes over.
  for (const Case& c : cases) {
    std::unique_ptr<AudioBuffer> b;
    EXPECT_EQ(dev->createBuffer(kControls, c.bytes, c.format, &b), c.result) << c.format.channels;
    // A refusal must leave the caller's pointer empty, not holding a half-made buffer.
    EXPECT_EQ(b != nullptr, c.result == platform::kDsOk);
  }
}

TEST(AudioBufferTest, LockWrapsAroundTheRing) {
  auto dev = AudioDevice::open();
  std::unique_ptr<AudioBuffer> b;
  ASSERT_EQ(dev->createBuffer(kControls, 1000 * 4, stereo16(44100), &b), platform::kDsOk);
  void *p1 = nullptr, *p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  // The ring is 4000 bytes, so 2000 bytes from 3000 come in two parts: 1000 up to the end and 1000
  // from the start. That puts the first pointer 3000 bytes after the second.
  ASSERT_EQ(b->lock(3000, 2000, &p1, &n1, &p2, &n2), platform::kDsOk);
  EXPECT_EQ(n1, 1000u);
  EXPECT_EQ(n2, 1000u);
  EXPECT_EQ(static_cast<uint8_t*>(p1) - static_cast<uint8_t*>(p2), 3000);
  EXPECT_EQ(b->unlock(p1, n1, p2, n2), platform::kDsOk);
  // Offsets run from 0 to 3999, so one equal to the size is refused, and so is a length greater
  // than the ring. A lock that wraps is also refused when the caller gives no place for the second
  // part.
  EXPECT_EQ(b->lock(4000, 10, &p1, &n1, &p2, &n2), platform::kDsErrInvalidParam);
  EXPECT_EQ(b->lock(0, 4001, &p1, &n1, &p2, &n2), platform::kDsErrInvalidParam);
  EXPECT_EQ(b->lock(3000, 2000, &p1, &n1, nullptr, nullptr), platform::kDsErrInvalidParam);
}

// A writer's thread fills locked bytes while the mix goes on: the mix never reads them meanwhile.
TEST(AudioBufferTest, LockedBytesPlayAsSilenceUntilUnlocked) {
  // Here the test draws the frames itself through render, so each output frame can be matched to a
  // ring frame without any waiting.
  auto dev = AudioDevice::openManual(44100);
  std::unique_ptr<AudioBuffer> b;
  ASSERT_EQ(dev->createBuffer(kControls, 100 * 4, stereo16(44100), &b), platform::kDsOk);
  void *p1 = nullptr, *p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  // A lock of the whole ring from offset 0 does not wrap, so filling the first part fills
  // everything: 400 bytes, 200 samples of 1000.
  ASSERT_EQ(b->lock(0, b->size(), &p1, &n1, &p2, &n2), platform::kDsOk);
  std::vector<int16_t> level(n1 / 2, 1000);
  std::memcpy(p1, level.data(), n1);
  ASSERT_EQ(b->unlock(p1, n1, p2, n2), platform::kDsOk);
  ASSERT_EQ(b->play(true), platform::kDsOk);
  // Frames 90 to 99 and, around the ring, 0 to 9.
  EXPECT_FALSE(b->hasLockedBytes());
  // At 4 bytes a frame, offset 360 is frame 90 and 80 bytes are 20 frames, split ten and ten by
  // the end of the ring.
  ASSERT_EQ(b->lock(360, 80, &p1, &n1, &p2, &n2), platform::kDsOk);
  std::vector<int16_t> out(2 * 100);
  for (bool unlocked : {false, true}) {
    if (unlocked) {
      ASSERT_EQ(b->unlock(p1, n1, p2, n2), platform::kDsOk);
    }
    EXPECT_EQ(b->hasLockedBytes(), !unlocked);
    // Rendering exactly the ring's 100 frames brings the play position back to frame 0, so in the
    // second pass too the output index is the ring's frame number.
    dev->render(out.data(), 100);  // one whole pass of the ring
    for (int frame = 0; frame < 100; ++frame) {
      const int16_t want = !unlocked && (frame < 10 || frame >= 90) ? 0 : 1000;
      ASSERT_EQ(out[2 * frame], want) << "frame " << frame << (unlocked ? " after unlock" : " while locked");
      ASSERT_EQ(out[2 * frame + 1], want) << "frame " << frame << (unlocked ? " after unlock" : " while locked");
    }
  }
}

// Without a device a clock thread moves the cursors; when no thread can be had, reading a cursor
// moves it.
TEST(AudioBufferTest, CursorsAdvanceWhilePlayingEvenWithoutADevice) {
  const struct {
    const char* driver;
    bool threadsRefused;
  } cases[] = {{"dummy", false}, {"no-such-driver", false}, {"no-such-driver", true}};
  for (const auto& c : cases) {
    const char* driver = c.driver;
    SCOPED_TRACE(c.threadsRefused ? "no thread to be had" : "threads");
    platform::selectAudioDriver(driver, nullptr);
    const int refusedBefore = platform::refusedThreadStarts();
    // Refused only while the device opens, which is when the clock thread would start. The count
    // is compared with its earlier value because it runs on from case to case.
    platform::refuseThreadStarts(c.threadsRefused);
    auto dev = AudioDevice::open();
    platform::refuseThreadStarts(false);
    EXPECT_EQ(platform::refusedThreadStarts() - refusedBefore, c.threadsRefused ? 1 : 0) << "the clock's start";
    EXPECT_EQ(dev->isSilent(), std::strcmp(driver, "dummy") != 0);
    std::unique_ptr<AudioBuffer> b;
    ASSERT_EQ(dev->createBuffer(kControls, 44100 * 4, stereo16(44100), &b), platform::kDsOk);  // one second
    uint32_t play = 1, write = 0;
    b->getCurrentPosition(&play, &write);
    EXPECT_EQ(play, 0u);
    sleepMs(500);  // the time before the start does not count
    // The cursor follows the clock: it passes 100 ms even on a loaded machine, and never runs ahead
    // of the time that has passed (polled, so a slow machine only waits longer).
    const auto started = std::chrono::steady_clock::now();
    // The start time is taken before this call, so the measured time is never shorter than the
    // playing time and the upper limit below stays fair.
    b->play(true);
    auto elapsedMs = [&] {
      return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
    };
    // 44100 * 4 / 10 is 17640 bytes, 100 ms of sound. The five second limit ends the wait if the
    // cursor never moves.
    do {
      sleepMs(20);
      b->getCurrentPosition(&play, &write);
    } while (play <= 44100u * 4 / 10 && elapsedMs() < 5000);
    const uint32_t ms = elapsedMs();
    EXPECT_GT(play, 44100u * 4 / 10) << driver;  // more than 100 ms in
    // The mixer takes whole periods ahead of the clock: up to 300 ms lead is allowed.
    if (ms < 700) {
      // At 200 ms the limit is 500 ms of sound, 88200 bytes. Below 700 ms it stays under the
      // ring's one second; later the cursor may have wrapped, and comparing it with the time would
      // prove nothing.
      EXPECT_LE(play, 44100u * 4 * (ms + 300) / 1000) << driver;
    }
    EXPECT_EQ(play % 4, 0u);
    b->stop();
    b->getCurrentPosition(&play, nullptr);
    sleepMs(50);
    uint32_t later = 0;
    b->getCurrentPosition(&later, nullptr);
    // The pause between the two readings would show a cursor that still follows the clock after
    // stop.
    EXPECT_EQ(later, play) << driver;
    EXPECT_EQ(b->setCurrentPosition(400), platform::kDsOk);
    b->getCurrentPosition(&later, nullptr);
    EXPECT_EQ(later, 400u);

    // A one-shot buffer stops at its end.
    std::unique_ptr<AudioBuffer> once;
    ASSERT_EQ(dev->createBuffer(kControls, 4410 * 4, stereo16(44100), &once), platform::kDsOk);  // 100 ms
    once->play(false);
    // Polled up to five seconds for a 100 ms sound, so a slow machine delays the test without
    // failing it.
    for (int waited = 0; once->isPlaying() && waited < 5000; waited += 20) sleepMs(20);
    EXPECT_FALSE(once->isPlaying()) << driver;
  }
  // The driver choice outlasts the device, so it is put back for the tests that follow.
  platform::selectAudioDriver("dummy", nullptr);
}

// Records the mix through the disk driver, which writes the output samples to a file instead of
// playing them. A test fills its buffers, calls record once and checks the samples it returns;
// record gives up the device, so nothing can be played after it.
class AudioCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    capture_ = dir_.file("mix.raw");
    // The driver has to be chosen before the device is opened. The tests work out their expected
    // samples for 44100 Hz, hence the check of the output rate.
    platform::selectAudioDriver("disk", capture_.c_str());
    dev_ = AudioDevice::open();
    ASSERT_FALSE(dev_->isSilent());
    ASSERT_EQ(dev_->outputRate(), 44100);
  }
  void TearDown() override { platform::selectAudioDriver("dummy", nullptr); }
  // Plays the buffers looping for ms, releases them with the device and returns the recorded samples.
  std::vector<int16_t> record(std::initializer_list<std::unique_ptr<AudioBuffer>*> buffers, int ms) {
    for (auto* b : buffers) (*b)->play(true);
    sleepMs(ms);
    // The order matters: the buffers go first, then the device, whose closing ends the recording,
    // and only then is the file read.
    for (auto* b : buffers) b->reset();
    dev_.reset();
    std::string raw = TempDir::read(capture_);
    std::vector<int16_t> s(raw.size() / 2);
    std::memcpy(s.data(), raw.data(), s.size() * 2);
    return s;
  }
  // A looping tenth of a second in which every frame is the same (4410 frames at 44100 Hz), so the
  // recorded level does not depend on where in the loop a sample was taken.
  std::unique_ptr<AudioBuffer> constantBuffer(uint32_t flags, uint32_t rate, int16_t left, int16_t right) {
    std::unique_ptr<AudioBuffer> b;
    EXPECT_EQ(dev_->createBuffer(flags, rate * 4 / 10, stereo16(rate), &b), platform::kDsOk);
    void *p1, *p2;
    uint32_t n1, n2;
    b->lock(0, b->size(), &p1, &n1, &p2, &n2);
    auto* s = static_cast<int16_t*>(p1);
    for (uint32_t i = 0; i < n1 / 4; ++i) s[2 * i] = left, s[2 * i + 1] = right;
    b->unlock(p1, n1, p2, n2);
    return b;
  }
  // The last recorded frame that is not silent.
  static std::pair<int, int> lastSound(const std::vector<int16_t>& s) {
    // Searched from the end, because silence may be recorded before the start and after the
    // buffers are released. The test-then-decrement lets the unsigned index reach 0 without
    // wrapping; a recording with no sound gives a pair of zeros.
    for (size_t i = s.size() / 2; i-- > 0;)
      if (s[2 * i] || s[2 * i + 1]) return {s[2 * i], s[2 * i + 1]};
    return {0, 0};
  }
  TempDir dir_;
  std::string capture_;
  // Declared after dir_ and so destroyed before it: the device lets go of its file before the
  // folder object goes.
  std::shared_ptr<AudioDevice> dev_;
};

TEST_F(AudioCaptureTest, GainAndPanFollowTheDecibelLaw) {
  auto b = constantBuffer(kControls | platform::kBufferGlobalFocus, 44100, 20000, 20000);
  b->setVolume(-602);   // about one half
  b->setPan(-2000);     // right channel 20 dB lower
  auto s = record({&b}, 200);
  auto [left, right] = lastSound(s);
  // Volume and pan count hundredths of a decibel and 20 dB is a factor of ten in amplitude, hence
  // the 2000. 20000 at -602 comes to 10001; the negative pan leaves the left channel there and
  // brings the right to 1000.
  EXPECT_EQ(left, int(std::lrint(20000 * std::pow(10.0, -602 / 2000.0))));
  EXPECT_EQ(right, int(std::lrint(float(20000 * std::pow(10.0, -602 / 2000.0) * std::pow(10.0, -2000 / 2000.0)))));
}

TEST_F(AudioCaptureTest, SlowerSourceIsInterpolatedToTheDeviceRate) {
  // A 22050 Hz ramp in steps of 2: every other output frame lies half way between two source frames.
  std::unique_ptr<AudioBuffer> b;
  ASSERT_EQ(dev_->createBuffer(kControls | platform::kBufferGlobalFocus, 22050 * 4, stereo16(22050), &b),
            platform::kDsOk);
  void *p1, *p2;
  uint32_t n1, n2;
  b->lock(0, b->size(), &p1, &n1, &p2, &n2);
  auto* src = static_cast<int16_t*>(p1);
  // The remainder keeps the ramp within 16 bits, at most 31998. The 300 ms recorded use about 6600
  // source frames, so neither the ramp's restart nor the end of the buffer is reached.
  for (int i = 0; i < 22050; ++i) src[2 * i] = src[2 * i + 1] = int16_t(2 * (i % 16000));
  b->unlock(p1, n1, p2, n2);
  auto s = record({&b}, 300);
  size_t at = 0;
  while (at < s.size() / 2 && s[2 * at] != 2000) ++at;
  // Makes sure that 2000 was found and that the 400 frames read next lie inside the recording.
  ASSERT_LT(at + 400, s.size() / 2);
  // The output rate is twice the source's, so a ramp rising 2 a source frame rises 1 an output
  // frame: 2000, then 2001 half way, then 2002.
  for (int k = 0; k < 400; ++k) ASSERT_EQ(s[2 * (at + size_t(k))], 2000 + k) << k;
}

TEST_F(AudioCaptureTest, BuffersWithoutGlobalFocusFallSilentWhenTheWindowLosesFocus) {
  auto quiet = constantBuffer(kControls, 44100, 1000, 1000);
  auto kept = constantBuffer(kControls | platform::kBufferGlobalFocus, 44100, 30, 30);
  // Set before record starts the buffers, so the first is silent throughout. The second keeps
  // sounding and gives lastSound something to find: 30 alone, where both together would give 1030.
  platform::setAudioWindowFocus(false);
  auto s = record({&quiet, &kept}, 200);
  // The focus state belongs to no single device, so it is restored for later tests.
  platform::setAudioWindowFocus(true);
  auto [left, right] = lastSound(s);
  EXPECT_EQ(left, 30);
  EXPECT_EQ(right, 30);
}

}  // namespace
