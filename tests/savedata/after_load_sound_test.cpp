// The after-load restore of the sounds a rollback replay recorded: an endless BGM starts again from
// its beginning with a fade-in at its recorded volume; a sound played once stays silent.
#include <gtest/gtest.h>

#include <string>

#include "commands/sound_commands.h"
#include "core/error_report.h"
#include "platform/audio/audio.h"
#include "savedata/save_state.h"
#include "savedata/settings_store.h"
#include "script_runtime/engine_wiring.h"
#include "script_runtime/script_state.h"
#include "sound/sound_channel.h"
#include "support/command_runner.h"
#include "support/sound_files.h"
#include "support/temp_dir.h"

namespace {

class AfterLoadSound : public ::testing::Test {
 protected:
  void SetUp() override {
    installEngineHooks();
    resetSettings();
    g_szSaveDir = dir_.path().string() + "/";
    platform::selectAudioDriver("disk", dir_.file("mix.raw").c_str());
    for (SoundSetting* v : {&g_nMasterVolume, &g_nBgmVolume, &g_nSeVolume, &g_nBgmMax, &g_nSeMax}) *v = 100;
    g_nRestoreMode = 0;
    runCommand("sd_create");
    applySoundSettings();
  }
  void TearDown() override {
    clearPendingSounds();
    shutdownSound();
    platform::selectAudioDriver("dummy", nullptr);
    g_nRestoreMode = 0;
    g_nEndOfLine = g_nScriptRequest = 0;
    resetSettings();
    g_szSaveDir.clear();
  }
  TempDir dir_;
};

TEST_F(AfterLoadSound, TheRecordedEndlessBgmFadesInAndAOneShotStaysSilent) {
  auto tone = [](int i, int c) { return int16_t(i * 2 + c); };
  const std::string bgm = dir_.write("bgm.wav", makeWave(2, 44100, 44100, tone));
  const std::string se = dir_.write("se.wav", makeWave(2, 44100, 4410, tone));
  g_nRestoreMode = 2;
  runCommand("sd", "1, '" + bgm + "', 0, 0, 60, -40, 0, 0");
  runCommand("sd", "3, '" + se + "', 0, 0, 100, 0, 1, 0");
  runCommand("sd_volume", "1, 35, 1000");
  ASSERT_EQ(g_aSoundChannel[1].pBuffer8, nullptr) << "the replay only records";

  restoreAfterLoad();
  SoundChannel& ch = g_aSoundChannel[1];
  EXPECT_EQ(ch.getFileName(), bgm);
  EXPECT_EQ(ch.getStatus(), 0) << "playing";
  EXPECT_EQ(ch.loopsLeft.load(), -1) << "endless";
  EXPECT_EQ(ch.volumeFadeMs.load(), 1000) << "faded in over a second";
  EXPECT_EQ(ch.volumeTarget.load(), 35) << "to the volume the replay left";
  EXPECT_EQ(ch.pan.load(), -40);
  EXPECT_EQ(g_aSoundChannel[3].pBuffer8, nullptr);
  EXPECT_NE(g_aSoundChannel[3].getStatus(), 0);
}

}  // namespace
