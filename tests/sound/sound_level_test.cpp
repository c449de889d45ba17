// Volume law, pan law, fades and error names of the sound channels.
#include "platform/os/clock.h"
#include "sound/sound_channel.h"
#include "sound/sound_services.h"
#include "sound/sound_settings.h"
#include "sound_fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

class SoundLevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    startSoundSystem();
    g_nStreamBufferSize = 32;
    path_ = dir_.write("tone.wav", makeWave(2, 44100, 44100 * 4, [](int i, int c) { return int16_t((i * 37 + c) % 2000); }));
  }
  void TearDown() override { stopSoundSystem(); }
  int32_t bufferVolume(SoundChannel& ch) {
    int32_t v = 1;
    EXPECT_EQ(ch.pBuffer8->getVolume(&v), platform::kDsOk);
    return v;
  }
  TempDir dir_;
  std::string path_;
};

TEST_F(SoundLevelTest, VolumeLawFromVolumesGroupAndMaster) {
  struct Case {
    int master, masterMute, group, groupMute, volume, volume2, expected;
  } cases[] = {
      {80, 1, 80, 1, 100, 100, -387},     // defaults: level 0.64
      {80, 1, 80, 1, 100, 30, -1433},     // the usual BGM second volume: 0.192
      {100, 1, 100, 1, 100, 100, 0},      // unity
      {100, 1, 100, 1, 50, 100, -602},    // truncated toward zero
      {80, 1, 80, 1, 0, 100, -10000},     // volume 0: silence, never log(0)
      {80, 0, 80, 1, 100, 100, -10000},   // master muted
      {80, 1, 80, 0, 100, 100, -10000},   // group muted
      {100, 1, 1, 1, 50, 100, -4602},     // level 0.005: the smallest audible level
      {100, 1, 1, 1, 40, 100, -10000},    // level 0.004: below the threshold
  };
  SoundChannel& ch = g_aSoundChannel[10];  // system effects group
  ASSERT_EQ(ch.openSound(path_.c_str(), 0, 0), 1);
  for (const Case& c : cases) {
    g_nMasterVolume = c.master;
    g_nMasterMute = c.masterMute;
    g_nSysSeVolume = c.group;
    g_nSysSeMute = c.groupMute;
    applySoundSettings();
    ch.setVolume2(c.volume2, 0);
    ch.setVolume(c.volume, 0);
    EXPECT_EQ(bufferVolume(ch), c.expected) << c.master << "/" << c.group << " " << c.volume << "," << c.volume2;
  }
}

TEST_F(SoundLevelTest, PanLaw) {
  struct Case {
    double pan;
    int expected;
  } cases[] = {{-100, -10000}, {100, 10000}, {50, 602}, {-50, -602}, {0, 0}, {75, 1204}, {-75, -1204}, {99.996, 10000}, {-99.996, -10000}};
  for (const Case& c : cases) EXPECT_EQ(SoundChannel::calcDsPan(c.pan), c.expected) << c.pan;

  SoundChannel& ch = g_aSoundChannel[3];
  ASSERT_EQ(ch.openSound(path_.c_str(), 0, 0), 1);
  ch.setPan(-100, 0);
  int32_t p = 0;
  ch.pBuffer8->getPan(&p);
  EXPECT_EQ(p, -10000);
  ch.setPan(50, 0);
  ch.pBuffer8->getPan(&p);
  EXPECT_EQ(p, 602);
}

TEST_F(SoundLevelTest, ShortFadesAndFadesOnStoppedChannelsApplyAtOnce) {
  setUnityVolumes();
  SoundChannel& ch = g_aSoundChannel[10];
  ASSERT_EQ(ch.openSound(path_.c_str(), 0, 0), 1);
  ch.setVolume(50, 1000);  // not playing: at once
  EXPECT_EQ(ch.volumeFadeMs.load(), 0);
  EXPECT_EQ(ch.volume.load(), 50);
  EXPECT_EQ(bufferVolume(ch), -602);

  ch.playSound(0, 0, 0);
  ASSERT_EQ(ch.getStatus(), 0);
  for (int fade : {0, 1}) {
    ch.setVolume(fade ? 25 : 100, fade);
    EXPECT_EQ(ch.volumeFadeMs.load(), 0) << fade;
  }
  EXPECT_EQ(ch.volume.load(), 25);
  EXPECT_EQ(bufferVolume(ch), -1204);

  ch.setVolume2(10, 1);
  EXPECT_EQ(ch.volume2.load(), 10);
  EXPECT_EQ(ch.volume2FadeMs.load(), 0);
}

TEST_F(SoundLevelTest, NewFadeContinuesFromTheCurrentValue) {
  setUnityVolumes();
  SoundChannel& ch = g_aSoundChannel[10];
  ASSERT_EQ(ch.openSound(path_.c_str(), 0, 0), 1);
  ch.playSound(0, 0, 0);
  ch.setVolume(0, 1000);
  EXPECT_EQ(ch.volumeFadeMs.load(), 1000);
  waitMs(500);
  ch.setVolume(100, 1000);
  // The second fade starts near 50 (half way down), not at the first fade's start value 100.
  EXPECT_GT(ch.volume.load(), 30);
  EXPECT_LT(ch.volume.load(), 70);
  EXPECT_EQ(ch.volumeTarget.load(), 100);
  EXPECT_TRUE(waitFor([&] { return ch.volumeFadeMs.load() == 0; }, 2000));
  EXPECT_EQ(ch.volume.load(), 100);
  EXPECT_EQ(bufferVolume(ch), 0);
}

TEST_F(SoundLevelTest, ClosedChannelKeepsOnlyTheSecondVolume) {
  SoundChannel& ch = g_aSoundChannel[4];
  ch.setVolume(40, 0);
  ch.setPan(30, 0);
  ch.setVolume2(70, 0);
  EXPECT_EQ(ch.volume.load(), 100);
  EXPECT_EQ(ch.pan.load(), 0);
  EXPECT_EQ(ch.volume2.load(), 70);
}

TEST_F(SoundLevelTest, GroupFactorWrapsLikeThirtyTwoBitArithmetic) {
  // Settings files may hold any number; the product must not be undefined behaviour.
  g_nMasterVolume = 2000000000;
  g_nSysSeVolume = 2000000000;
  applySoundSettings();
  g_nMasterVolume = 100;
  g_nSysSeVolume = 50;
  applySoundSettings();
  EXPECT_EQ(g_aSoundChannel[10].groupFactor.load(), 50);
}

TEST(SoundErrorName, KnownAndUnknownCodes) {
  struct Case {
    int32_t code;
    const char* name;
  } cases[] = {{platform::kDsOk, "DS_OK"},
               {platform::kDsErrInvalidParam, "DSERR_INVALIDPARAM"},
               {platform::kDsErrBufferLost, "DSERR_BUFFERLOST"},
               {platform::kDsErrObjectNotFound, "DSERR_OBJECTNOTFOUND"},
               {platform::kDsNoVirtualization, "DS_NO_VIRTUALIZATION"},
               {0x12AB, "DSERR_NOTFAUND 12AB"},
               {int32_t(0x80001234), "DSERR_NOTFAUND 80001234"}};
  for (const Case& c : cases) EXPECT_EQ(getDSErrorName(c.code), c.name);
}

TEST(SoundSettingExports, GivePairsOfSettingAddresses) {
  int* a = nullptr;
  int* b = nullptr;
  getSoundBgm(&a, &b);
  g_nBgmVolume = 55;
  g_nBgmMute = 0;
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, 55);
  EXPECT_EQ(*b, 0);
  *a = 66;
  EXPECT_EQ(g_nBgmVolume.load(), 66);
  getSoundFlag(nullptr, &b);
  EXPECT_EQ(*b, g_nGlobalFocus.load());
  resetSettings();
}

// A second volume given to a closed channel (a load does so before it opens the saved sound) is the
// one its next sound plays at: a fade its last sound left unfinished at the close is over.
TEST_F(SoundLevelTest, ASecondVolumeGivenToAClosedChannelOutlivesAFadeCutByTheClose) {
  SoundChannel& ch = g_aSoundChannel[1];
  ASSERT_EQ(ch.openSound(path_.c_str(), 0, 0), 1);
  ch.playSound(0, 0, 0);
  ch.setVolume2(30, 2);
  ch.stopSound(0);
  const uint32_t closed = soundNowMs();
  while (soundNowMs() - closed < 10) platform::sleepMs(1);
  ch.setVolume2(100, 0);
  ASSERT_EQ(ch.openSound(path_.c_str(), 0, 0), 1);
  ch.stepFades();
  EXPECT_EQ(ch.volume2.load(), 100);
  ch.closeSound();
}

}  // namespace
