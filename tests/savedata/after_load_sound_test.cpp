// The after-load restore of the sounds a rollback replay recorded: an endless BGM starts again from
// its beginning with a fade-in at its recorded volume; a sound played once stays silent. What the
// replay asks of a channel (levels, pan, pause) is what the mixer plays after it, open or recorded.
#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>

#include "commands/sound_commands.h"
#include "core/error_report.h"
#include "core/file_access.h"
#include "platform/audio/audio.h"
#include "platform/os/clock.h"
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
    g_szBaseDir = g_szSaveDir;  // a save names its sounds by the game's own paths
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
    g_szBaseDir.clear();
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

// A page start on a rollback's way stacks the state: a sound the replay started and paused is
// stacked paused, and a step back to that state gives it back paused.
TEST_F(AfterLoadSound, AStatePushedOnTheWayKeepsTheReplaysPause) {
  auto tone = [](int i, int c) { return int16_t(i * 2 + c); };
  dir_.write("bgm.wav", makeWave(2, 44100, 44100, tone));
  g_nRestoreMode = 2;
  runCommand("sd", "1, 'bgm.wav', 0, 0, 60, 0, 0, 0");
  runCommand("sd_pause", "1, 1");
  g_strSaveSnapshot.clear();
  makeSave();
  const std::string state = g_strSaveSnapshot;
  g_strSaveSnapshot.clear();
  g_nRestoreMode = 0;
  readSaveState(state.data(), state.size(), 0);
  EXPECT_EQ(g_aSoundChannel[1].getFileName(), "bgm.wav");
  EXPECT_EQ(g_aSoundChannel[1].getStatus(), 1) << "paused";
}

// The level and pan the mixer gives the channel's buffer, and its state.
struct Heard {
  int32_t volume = 1, pan = 1;
  int status = -1;
  bool operator==(const Heard&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Heard& h) {
  return out << "volume " << h.volume << ", pan " << h.pan << ", status " << h.status;
}

Heard heard(SoundChannel& ch) {
  Heard h;
  if (ch.pBuffer8) {
    ch.pBuffer8->getVolume(&h.volume);
    ch.pBuffer8->getPan(&h.pan);
  }
  h.status = ch.getStatus();
  return h;
}

// Fades (the restore's fade-in) run on the channels' threads: wait for their end, not a time.
bool fadesEnd(std::initializer_list<int> channels) {
  const uint32_t deadline = platform::timeMs() + 20000;
  for (int c : channels)
    while (g_aSoundChannel[c].volumeFadeMs.load() != 0 || g_aSoundChannel[c].panFadeMs.load() != 0) {
      if (platform::timeDiff(platform::timeMs(), deadline) > 0) return false;
      platform::sleepMs(5);
    }
  return true;
}

// The replay's commands on channel 1, which plays before the replay (a sound of the restored state)
// or is started by the replay; channel 2 is given where they end by the same commands outside jump
// mode, without fades. After the restore both sound alike, and go on alike after a resume.
struct ReplayCase {
  const char* what;
  bool startedByReplay;
  const char* commands;  // run with the channel number as {}
  int volume, volume2, pan, pause;
};
const ReplayCase kReplayCases[] = {
    {"volume of a playing sound", false, "sd_volume {}, 20, 0", 20, 100, 0, 0},
    {"pan of a playing sound", false, "sd_panpot {}, -50, 0", 70, 100, -50, 0},
    {"a volume fade ends at once", false, "sd_volume {}, 35, 3000", 35, 100, 0, 0},
    {"second volume of a playing sound", false, "sd_volume2 {}, 40, 0", 70, 40, 0, 0},
    {"a playing sound paused", false, "sd_pause {}, 1|sd_volume {}, 30, 0", 30, 100, 0, 1},
    {"a started sound's levels", true, "sd_volume {}, 25, 0|sd_panpot {}, 60, 0|sd_volume2 {}, 50, 0", 25, 50, 60, 0},
    {"a started sound paused", true, "sd_volume {}, 45, 0|sd_panpot {}, -30, 0|sd_pause {}, 1", 45, 100, -30, 1},
    {"a started sound paused and resumed", true, "sd_pause {}, 1|sd_pause {}, 0", 70, 100, 0, 0},
    {"a started sound paused at full volume", true, "sd_volume {}, 100, 0|sd_volume2 {}, 50, 0|sd_pause {}, 1", 100, 50, 0, 1},
};

void runOnChannel(const std::string& commands, int channel) {
  size_t start = 0;
  while (start <= commands.size()) {
    const size_t bar = commands.find('|', start);
    std::string one = commands.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    const size_t space = one.find(' ');
    std::string args = one.substr(space + 1);
    args.replace(args.find("{}"), 2, std::to_string(channel));
    runCommand(one.substr(0, space), args);
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
}

TEST_F(AfterLoadSound, WhatTheReplayAsksOfAChannelIsWhatTheMixerPlays) {
  auto tone = [](int i, int c) { return int16_t(i * 2 + c); };
  const std::string bgm = dir_.write("bgm.wav", makeWave(2, 44100, 44100 * 3, tone));
  for (const ReplayCase& k : kReplayCases) {
    SCOPED_TRACE(k.what);
    for (int c : {1, 2}) {
      g_aSoundChannel[c].stopSound(0);
      runCommand("sd_volume2", std::to_string(c) + ", 100, 0");  // a channel keeps it through a stop
    }
    // The restored state's sound fades in, as a restore starts it.
    if (!k.startedByReplay) runCommand("sd", "1, '" + bgm + "', 1000, 0, 70, 0, 0, 0");
    g_nRestoreMode = 2;
    if (k.startedByReplay) runCommand("sd", "1, '" + bgm + "', 0, 0, 70, 0, 0, 0");
    runOnChannel(k.commands, 1);
    restoreAfterLoad();
    runCommand("sd", "2, '" + bgm + "', 0, 0, " + std::to_string(k.volume) + ", " + std::to_string(k.pan) + ", 0, 0");
    runCommand("sd_volume2", "2, " + std::to_string(k.volume2) + ", 0");
    if (k.pause) runCommand("sd_pause", "2, 1");
    ASSERT_TRUE(fadesEnd({1, 2}));
    SoundChannel& ch = g_aSoundChannel[1];
    EXPECT_EQ(ch.volume.load(), k.volume);
    EXPECT_EQ(ch.volume2.load(), k.volume2);
    EXPECT_EQ(ch.pan.load(), k.pan);
    EXPECT_EQ(heard(ch), heard(g_aSoundChannel[2]));
    EXPECT_EQ(heard(ch).status, k.pause);
    if (k.pause) {
      runCommand("sd_pause", "1, 0");
      runCommand("sd_pause", "2, 0");
      EXPECT_EQ(heard(ch), heard(g_aSoundChannel[2])) << "after a resume";
    }
    // A later change is heard, also back to the level the channel had before the replay.
    runCommand("sd_volume", "1, 70, 0");
    runCommand("sd_volume", "2, 70, 0");
    EXPECT_EQ(heard(ch), heard(g_aSoundChannel[2])) << "after sd_volume 70";
    g_nRestoreMode = 0;
    g_nEndOfLine = g_nScriptRequest = 0;
  }
}

}  // namespace
