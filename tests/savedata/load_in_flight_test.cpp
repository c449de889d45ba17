// What a load or a step back gives back of states that are more than their getters: a picture switch
// half-way through its cross-fade, a picture loaded with effects the number has since switched off, a
// log text's ruby after ssp_set changed the style, and a channel's second volume and pause.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "commands/sound_commands.h"
#include "image/image.h"
#include "image/image_files.h"
#include "platform/audio/audio.h"
#include "savedata/save_files.h"
#include "savedata/save_state.h"
#include "script_runtime/script_state.h"
#include "script_runtime/variables.h"
#include "sound/sound_channel.h"
#include "sprite/anim_fixture.h"
#include "sprite/image_cache.h"
#include "support/command_runner.h"
#include "support/save_state_texts.h"
#include "support/sound_files.h"

namespace {

// The ways a state comes back.
enum class Back { SlotLoad, StepBack, NewRun };
const Back kBacks[] = {Back::SlotLoad, Back::StepBack, Back::NewRun};
const char* nameOf(Back b) {
  switch (b) {
    case Back::SlotLoad: return "makeSave, saveSave and loadSave";
    case Back::StepBack: return "pushSave and popSave -1";
    case Back::NewRun: return "the slot file read into an engine without its sprites";
  }
  return "";
}

class LoadInFlight : public AnimTest {
 protected:
  void SetUp() override {
    AnimTest::SetUp();
    writePixels("amber.png", [](int x, int y) { return 0xFFC06020u + uint32_t(x * 3) + (uint32_t(y) << 8); });
    writePixels("wick.png", [](int x, int y) { return 0xFF2040C0u + (uint32_t(x * 5) << 16) + uint32_t(y); });
    auto tone = [](int i, int c) { return int16_t((i * 37 + c * 11) % 2000 - 1000); };
    put("bgm.wav", makeWave(2, 22050, 22050 * 4, tone));
    g_szSaveFolder = dir_->path().string() + "/save/";
    clearImageCache();
    resetSaveState();
    platform::selectAudioDriver("dummy", nullptr);
    runCommand("sd_create");
  }
  void TearDown() override {
    clearPendingSounds();
    shutdownSound();
    resetSaveState();
    g_szSaveFolder.clear();
    g_nRestoreMode = 0;
    AnimTest::TearDown();
  }
  // A 32 x 32 picture of pixel(x, y) in the game folder.
  void writePixels(const std::string& name, uint32_t (*pixel)(int x, int y)) {
    Image* img = createImage(32, 32, 32);
    ASSERT_NE(img, nullptr);
    for (int i = 0; i < 32 * 32; ++i) img->pixels[i] = pixel(i % 32, i / 32);
    std::memset(img->name, 0, sizeof img->name);
    const int ok = saveImage(dir_->file(name).c_str(), img, IMAGE_FILE_PNG, 32, 1, 0);
    freeImage(&img);
    ASSERT_EQ(ok, 1);
  }
  static void resetSaveState() {
    g_strSaveSnapshot.clear();
    g_strSaveStack.clear();
    g_nSaveStackDepth = 0;
    g_nScriptRequest = g_nEndOfLine = 0;
    g_nPendingLabel = 0;
  }
  static void commands(const std::string& lines) {
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
      const size_t blank = line.find(' ');
      runCommand(line.substr(0, blank), blank == std::string::npos ? "" : line.substr(blank + 1));
    }
  }
  // Takes the state, wipes the sprites and the game's sounds, and brings the state back.
  static void saveAndComeBack(Back back) {
    if (back == Back::StepBack) {
      pushSave(0, "");
    } else {
      makeSave();
      saveSave(1, 1);
    }
    runCommand("sp_dx", "0, 999");
    for (int c = 1; c <= 9; ++c) {
      runCommand("sd_stop", std::to_string(c) + ", 0, 0");
      // What another state left on the channel must not pass for what the save holds.
      g_aSoundChannel[c].setVolume2(70, 0);
    }
    commitSprite();
    switch (back) {
      case Back::SlotLoad: loadSave(1, 1); break;
      case Back::StepBack: popSave(-1); break;
      case Back::NewRun: {
        clearSpriteAll();
        g_strSaveStack.clear();
        loadSave(1, 1);
        break;
      }
    }
  }
  // A frame as `draw` makes it: the commit, then the sprites' update and the picture.
  static std::vector<uint32_t> drawAt(uint32_t ms) {
    at(ms);
    commitSprite();
    update();
    return drawnFrame();
  }
  static std::string ask(const std::string& getter, const std::string& args) {
    g_aIntVar[0] = -12345;
    g_aStringVar[0] = "?";
    runCommand(getter, args);
    return args.find('$') != std::string::npos ? g_aStringVar[0] : std::to_string(g_aIntVar[0]);
  }
  static std::string firstReport() { return reports().empty() ? "" : reports().front(); }
};

// The picture the switch starts from, and whether the save can name it again (a text cannot be
// loaded from a file: the switch then ends on its new picture at once).
struct FadeCase {
  const char* what;
  const char* before;
  bool goesOn;
  bool olderSave;  // the save as the build before wrote it: the new picture, the switch unnamed
};
const FadeCase kFades[] = {
    {"from a picture of sp", "sp 10, 'amber.png', 0, 0", true, false},
    {"from a picture of sp_st", "sp_st 10, 'amber.png', 0, 32, 32, 0, 0", true, false},
    {"from a text of ssp", "ssp_set 'Sans', 26, 0, 0xFFFFFF, 0, 0\nssp 10, 'ab', 0", false, false},
    {"in a save of the build before", "sp 10, 'amber.png', 0, 0", false, true},
};

// A switch under way goes on after the load from where it was (an older save's, or one from a
// text, shows its new picture at once) and ends on its new picture as it would have without the
// load, with nothing reported.
TEST_F(LoadInFlight, ACrossFadeUnderWayGoesOnAndEndsOnItsNewPicture) {
  for (const FadeCase& c : kFades) {
    for (Back back : kBacks) {
      SCOPED_TRACE(std::string(c.what) + ", " + nameOf(back));
      std::vector<uint32_t> midway, ended;
      for (bool load : {false, true}) {
        clearSpriteAll();
        resetSaveState();
        at(0);
        commands(c.before);
        runCommand("sp_xy", "10, 16, 8");
        commitSprite();
        runCommand("sp_st", "10, 'wick.png', 0, 32, 32, 1000, 0");
        drawAt(10);
        const std::vector<uint32_t> shown = drawAt(400);
        if (load) {
          if (c.olderSave) slot(10).fadingFrom.fromFile = false;
          saveAndComeBack(back);
          // A frame may come before the first commit: it fades from the restored picture.
          at(400);
          update();
          commitSprite();
          if (c.goesOn) {
            EXPECT_EQ(frameDifferences(midway, drawnFrame()), "") << "half-way";
          }
        } else {
          midway = shown;
        }
        const std::vector<uint32_t> last = drawAt(1100);
        if (!load) ended = last;
        EXPECT_EQ(frameDifferences(ended, last), "") << "at the end";
        EXPECT_EQ(ask("sp_exist", "10, %0"), "2");
        EXPECT_EQ(ask("sp_gn", "10, $0"), "wick.png");
        EXPECT_EQ(firstReport(), "");
        reports().clear();
      }
    }
  }
}

// The effects a picture was loaded with stay with it; the number's own setting for its next picture
// comes back beside them.
struct EffectCase {
  const char* command;
  const char* on;
  const char* off;
};
const EffectCase kEffects[] = {
    {"sp_gray", "23, 1", "23, 0"},
    {"sp_neg", "23, 1", "23, 0"},
    {"sp_rot", "23, 1", "23, 0"},
    {"sp_color", "23, 40, -30, 20", "23, 0, 0, 0"},
};

TEST_F(LoadInFlight, APictureKeepsTheEffectsItWasLoadedWith) {
  for (const EffectCase& c : kEffects) {
    clearSpriteAll();
    runCommand("sp", "23, 'amber.png', 0, 0");
    const std::vector<uint32_t> plain = drawAt(0);
    for (Back back : kBacks) {
      SCOPED_TRACE(std::string(c.command) + ", " + nameOf(back));
      clearSpriteAll();
      resetSaveState();
      runCommand(c.command, c.on);
      runCommand("sp", "23, 'amber.png', 0, 0");
      runCommand(c.command, c.off);
      const std::vector<uint32_t> shown = drawAt(0);
      ASSERT_NE(frameDifferences(plain, shown), "") << "the effect shows";
      saveAndComeBack(back);
      EXPECT_EQ(frameDifferences(shown, drawAt(0)), "") << "the picture as it was loaded";
      runCommand("sp", "23, 'amber.png', 0, 0");
      EXPECT_EQ(frameDifferences(plain, drawAt(0)), "") << "the number's next picture, without the effect";
      EXPECT_EQ(firstReport(), "");
    }
  }
}

// A rollback to a page replays the commands without pictures and loads them at the page: with the
// effects they were loaded with then, not the number's setting at the page.
TEST_F(LoadInFlight, ARollbackReplayLoadsAPictureWithItsEffects) {
  for (const EffectCase& c : kEffects) {
    SCOPED_TRACE(c.command);
    clearSpriteAll();
    runCommand(c.command, c.on);
    runCommand("sp", "23, 'amber.png', 0, 0");
    runCommand(c.command, c.off);
    const std::vector<uint32_t> shown = drawAt(0);
    clearSpriteAll();
    commitSprite();
    g_nRestoreMode = 2;
    runCommand(c.command, c.on);
    runCommand("sp", "23, 'amber.png', 0, 0");
    runCommand(c.command, c.off);
    commitSprite();
    restoreAfterLoad();
    EXPECT_EQ(frameDifferences(shown, drawAt(0)), "");
    EXPECT_EQ(firstReport(), "");
  }
}

// An older save has one set of effects: the picture is loaded with it, and the number keeps it.
TEST_F(LoadInFlight, AnOlderSavesEffectsAreThePicturesAndTheNumbers) {
  runCommand("sp_gray", "23, 1");
  runCommand("sp", "23, 'amber.png', 0, 0");
  const std::vector<uint32_t> grey = drawAt(0);
  makeSave();
  const std::string text = g_strSaveSnapshot;
  ASSERT_EQ(text.find(",+"), std::string::npos) << "a line as an older build wrote it";
  runCommand("sp_gray", "23, 0");
  runCommand("sp", "23, 'amber.png', 0, 0");
  ASSERT_NE(frameDifferences(grey, drawAt(0)), "");
  readSaveState(text.data(), text.size(), 0);
  EXPECT_EQ(frameDifferences(grey, drawAt(0)), "");
  runCommand("sp", "23, 'amber.png', 0, 0");
  EXPECT_EQ(frameDifferences(grey, drawAt(0)), "") << "the number loads grey again";
  EXPECT_EQ(firstReport(), "");
}

// Every part of a log text comes back in the font it was made with: its base text and its ruby.
TEST_F(LoadInFlight, ALogTextsRubyComesBackInItsOwnFont) {
  runCommand("setMessLog", "3, 2, 12, 12, 0, 8");
  for (Back back : kBacks) {
    SCOPED_TRACE(nameOf(back));
    clearSpriteAll();
    resetSaveState();
    runCommand("ssp_set", "'Sans', 12, 0, 0xFFFFFF, 0, 0");
    runCommand("logsp", "13, '{窓/まど}を開けた', 0, 2");
    const std::vector<uint32_t> shown = drawAt(0);
    runCommand("ssp_set", "'Sans', 20, 1, 0xFF2020, 0x2020FF, 0");
    saveAndComeBack(back);
    EXPECT_EQ(frameDifferences(shown, drawAt(0)), "");
    EXPECT_EQ(firstReport(), "");
  }
}

// The same after a rollback to a page, whose rebuild draws the texts again.
TEST_F(LoadInFlight, ARollbackReplayDrawsALogTextsRubyInItsOwnFont) {
  runCommand("setMessLog", "3, 2, 12, 12, 0, 8");
  runCommand("ssp_set", "'Sans', 12, 0, 0xFFFFFF, 0, 0");
  runCommand("logsp", "13, '{窓/まど}を開けた', 0, 2");
  const std::vector<uint32_t> shown = drawAt(0);
  clearSpriteAll();
  commitSprite();
  g_nRestoreMode = 2;
  runCommand("logsp", "13, '{窓/まど}を開けた', 0, 2");
  runCommand("ssp_set", "'Sans', 20, 1, 0xFF2020, 0x2020FF, 0");
  commitSprite();
  restoreAfterLoad();
  EXPECT_EQ(frameDifferences(shown, drawAt(0)), "");
  EXPECT_EQ(firstReport(), "");
}

// A channel's second volume (set at once, or fading to its value), also of a start still waiting,
// and a sound paused before it played a sample.
struct SoundCase {
  const char* what;
  const char* script;
  int channel;
  int volume2, status;
};
const SoundCase kSounds[] = {
    {"second volume", "sd 1, 'bgm.wav', 0, 0, 100, 0, 0, 0\nsd_volume2 1, 30, 0", 1, 30, 0},
    {"second volume fading", "sd 1, 'bgm.wav', 0, 0, 100, 0, 0, 0\nsd_volume2 1, 30, 5000", 1, 30, 0},
    {"second volume of a start waiting", "sd_volume2 2, 40, 0\nsd 2, 'bgm.wav', 0, 3000, 100, 0, 0, 0", 2, 40, 0},
    {"paused at its first sample", "sd 3, 'bgm.wav', 0, 0, 100, 0, 0, 0\nsd_pause 3, 1", 3, 100, 1},
};

TEST_F(LoadInFlight, AChannelsSecondVolumeAndPauseComeBack) {
  for (const SoundCase& c : kSounds) {
    for (Back back : {Back::SlotLoad, Back::StepBack}) {
      SCOPED_TRACE(std::string(c.what) + ", " + nameOf(back));
      resetSaveState();
      for (int channel = 1; channel <= 9; ++channel) g_aSoundChannel[channel].setVolume2(100, 0);
      commands(c.script);
      commitSprite();
      saveAndComeBack(back);
      SoundChannel& ch = g_aSoundChannel[c.channel];
      EXPECT_EQ(ch.volume2.load(), c.volume2);
      EXPECT_EQ(ask("sd_status", std::to_string(c.channel) + ", %0"), std::to_string(c.status));
      EXPECT_EQ(firstReport(), "");
      runCommand("sd_stop", std::to_string(c.channel) + ", 0, 0");
      clearPendingSounds();
    }
  }
}

// A save without the second volume (older, or of a channel at 100) plays at 100, whatever the
// channel had before the load.
TEST_F(LoadInFlight, ASoundLineWithoutASecondVolumePlaysAtAHundred) {
  g_aSoundChannel[1].setVolume2(70, 0);
  const std::string text = "Sound1=bgm.wav,0,80,0,0\n";
  readSaveState(text.data(), text.size(), 0);
  EXPECT_EQ(g_aSoundChannel[1].volume2.load(), 100);
}

}  // namespace
