// The sound commands that change a channel's place and second volume, run by scripts through the
// main loop on the real channels: what they do while the channel plays, while a delayed request
// waits for it, and in jump mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/crc.h"
#include "platform/os/thread_start.h"
#include "savedata/save_state.h"
#include "script_runner.h"
#include "script_runtime/script_binding.h"
#include "script_runtime/script_state.h"
#include "sound/sound_channel.h"
#include "sound/sound_services.h"
#include "support/sound_files.h"

namespace {

std::vector<std::string> g_notes;

// testChannel n: a note of the channel's place (in steps of 500000 sample frames), state, second
// volume, its fade target and its fade time.
void bodyTestChannel(ScriptContext c) {
  SoundChannel& ch = g_aSoundChannel[g_scriptBinding.getInt(c, 1)];
  g_notes.push_back(std::to_string(ch.nowSample() / 500000) + "," + std::to_string(ch.getStatus()) + "," +
                    std::to_string(ch.volume2.load()) + "," + std::to_string(ch.volume2Target.load()) + "," +
                    std::to_string(ch.volume2FadeMs.load()));
}
// testNote values...: the values joined by commas.
void bodySoundNote(ScriptContext c) { g_notes.push_back(joinedArguments(c)); }
// testRefuseThreads flag: 1 makes every thread start fail as on a system at its thread limit.
void bodyRefuseThreads(ScriptContext c) { platform::refuseThreadStarts(g_scriptBinding.getInt(c, 1) != 0); }

class SoundRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    g_mapCommand[crc32_hash("testChannel")] = ownScriptEntry<bodyTestChannel>;
    g_mapCommand[crc32_hash("testNote")] = ownScriptEntry<bodySoundNote>;
    g_mapCommand[crc32_hash("testRefuseThreads")] = ownScriptEntry<bodyRefuseThreads>;
    // 30 seconds whose every frame differs: a place far into it can only come from a seek.
    dir_.write("long.wav", makeWave(2, 44100, 30 * 44100, [](int i, int c) { return int16_t(i * 2 + c); }));
  }
  void TearDown() override {
    g_mapCommand.erase(crc32_hash("testChannel"));
    g_mapCommand.erase(crc32_hash("testNote"));
    g_mapCommand.erase(crc32_hash("testRefuseThreads"));
    platform::refuseThreadStarts(false);
    shutdownSound();
    g_nRestoreMode = 0;
  }
  TempDir dir_;
};

TEST_F(SoundRuns, SeeksAndTheSecondVolumeWhilePlayingPendingAndJumping) {
  const std::string play = "sd 3, 'long.wav', 0, 0, 100, 0, 1, 0\n";
  const std::string later = "sd 3, 'long.wav', 0, 30, 100, 0, 1, 0\n";  // 30 ms later, at a commit
  const std::string endless = "sd 3, 'long.wav', 0, 0, 100, 0, 0, 0\n";
  struct Case {
    const char* name;
    std::string script;
    std::vector<std::string> notes;
  } cases[] = {
      {"playing, no seek", play + "testChannel 3\n", {"0,0,100,0,0"}},
      {"playing, sample", play + "sd_seekSample 3, 1000000 : testChannel 3\n", {"2,0,100,0,0"}},
      {"playing, time", play + "sd_seekTime 3, 23000 : testChannel 3\n", {"2,0,100,0,0"}},
      // The open channel plays on untouched while the next request waits; that one starts at its
      // first sample.
      {"pending, sample",
       play + later + "sd_seekSample 3, 1000000 : testChannel 3 : sd_nowSample 3, %0 : sd_status 3, %1 : testNote %0, %1\n"
               "sleep 60 : draw3 : testChannel 3\n",
       {"0,0,100,0,0", "0,0", "0,0,100,0,0"}},
      {"pending, time",
       play + later + "sd_seekTime 3, 23000 : testChannel 3 : sd_nowTime 3, %0 : testNote %0\nsleep 60 : draw3 : testChannel 3\n",
       {"0,0,100,0,0", "0", "0,0,100,0,0"}},
      {"jump mode, playing from before", play + "setJump : sd_seekSample 3, 1000000 : testChannel 3\n",
       {"2,0,100,0,0"}},
      {"jump mode, an endless sound recorded",
       "setJump\n" + endless + "sd_seekSample 3, 1000000 : sd_seekTime 3, 23000 : sd_getFile 3, $0 : testNote $0 : "
       "testChannel 3\n",
       {"long.wav", "0,2,100,0,0"}},
      {"volume2 at once", play + "sd_volume2 3, 40, 0 : testChannel 3\n", {"0,0,40,0,0"}},
      {"volume2 fading", play + "sd_volume2 3, 40, 1000 : testChannel 3\n", {"0,0,100,40,1000"}},
      {"volume2 in jump mode", play + "setJump : sd_volume2 3, 40, 1000 : testChannel 3\n", {"0,0,40,0,0"}},
      {"volume2 of a closed channel", "sd_volume2 5, 40, 1000 : testChannel 5\n", {"0,2,40,0,0"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    g_notes.clear();
    // Closing a channel keeps its second volume; a new process starts at 100.
    for (SoundChannel& ch : g_aSoundChannel) {
      ch.volume2 = 100;
      ch.volume2Now = 100.0;
      ch.volume2Target = 0;
      ch.volume2FadeMs = 0;
    }
    ScriptRunResult r = runScripts(dir_, {{"script/0.txt", "sd_create\n" + k.script}});
    EXPECT_TRUE(r.boxes.empty()) << r.boxes.front();
    EXPECT_EQ(g_notes, k.notes);
    shutdownSound();
    g_nRestoreMode = 0;
  }
}

// A channel whose streaming thread the system refuses is reported at the line of the command that
// played it and closed; the script goes on, and once threads can be had again the channel plays.
TEST_F(SoundRuns, AThreadThatCannotStartIsReportedAtItsLineAndTheScriptGoesOn) {
  const std::string refused = "long.wav スレッドを作成出来ませんでした\r\n";
  const std::string after = "testRefuseThreads 0\nsd_status 3, %0 : sd_getFile 3, $0 : testNote %0, $0\n"
                            "sd 3, 'long.wav', 0, 0, 100, 0, 1, 0\nsd_status 3, %0 : testNote %0\n";
  struct Case {
    const char* name;
    std::string script;  // after sd_create on line 1
    std::string box;
  } cases[] = {
      {"sd", "testRefuseThreads 1\nsd 3, 'long.wav', 0, 0, 100, 0, 1, 0\n", refused + "script/0.txt[3] sd"},
      {"sd with a fade-in", "testRefuseThreads 1\nsd 3, 'long.wav', 500, 0, 100, 0, 0, 0\n",
       refused + "script/0.txt[3] sd"},
      {"sd_play after sd_load", "sd_load 3, 'long.wav'\ntestRefuseThreads 1\nsd_play 3, 0, 100, 0, 1, 0\n",
       refused + "script/0.txt[4] sd_play"},
      // draw3 names no command of its own: the last command named stands beside its line.
      {"a delayed sd at its commit", "testRefuseThreads 1\nsd 3, 'long.wav', 0, 20, 100, 0, 1, 0\nsleep 50\ndraw3\n",
       refused + "script/0.txt[5] sleep"},
      {"a resume", "sd 3, 'long.wav', 0, 0, 100, 0, 1, 0\nsd_pause 3, 1\ntestRefuseThreads 1\nsd_pause 3, 0\n",
       refused + "script/0.txt[5] sd_pause"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    g_notes.clear();
    ScriptRunResult r = runScripts(dir_, {{"script/0.txt", "sd_create\n" + k.script + after}});
    EXPECT_EQ(r.boxes, std::vector<std::string>{k.box});
    EXPECT_EQ(g_notes, (std::vector<std::string>{"2,", "0"})) << "closed; then played once threads came back";
    shutdownSound();
  }
}

}  // namespace
