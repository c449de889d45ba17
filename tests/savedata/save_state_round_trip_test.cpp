// makeSave, readSaveState and makeSave again on a rich scene built by the script commands: the
// second text equals the first (sprites with running motions, a group, a text sprite, an
// animation, shakes, a screen tween, a pending sound, three backlog pages, variables).
#include <gtest/gtest.h>

#include <string>

#include "commands/backlog_state.h"
#include "commands/sound_commands.h"
#include "core/convert.h"
#include "platform/audio/audio.h"
#include "savedata/save_state.h"
#include "script_runtime/script_state.h"
#include "script_runtime/variables.h"
#include "sound/sound_channel.h"
#include "sprite/anim_fixture.h"
#include "sprite/message_layout.h"
#include "sprite/sprite_motion.h"
#include "support/command_runner.h"
#include "support/sound_files.h"

namespace {

// The text without one line, and that line on its own.
std::string withoutLine(const std::string& text, const std::string& key, std::string* line) {
  const std::string all = "\n" + text;
  const size_t at = all.find("\n" + key + "=");
  if (at == std::string::npos) return text;
  const size_t end = all.find('\n', at + 1);
  *line = all.substr(at + 1, end - at - 1);
  return all.substr(1, at) + all.substr(end + 1);
}

class SaveRoundTrip : public AnimTest {
 protected:
  void SetUp() override {
    AnimTest::SetUp();
    platform::selectAudioDriver("dummy", nullptr);
    g_strSaveSnapshot.clear();
    clearBacklog();
    clearIntVars();
    clearStringVars();
  }
  void TearDown() override {
    g_strSaveSnapshot.clear();
    clearBacklog();
    clearIntVars();
    clearStringVars();
    shutdownSound();
    AnimTest::TearDown();
  }
  static std::string snapshot() {
    g_strSaveSnapshot.clear();
    makeSave();
    return g_strSaveSnapshot;
  }
  // A page of text ends: it logs the sprites shown now.
  static void endPage(const std::string& text, int scriptLine) {
    currentPageLog() = text;
    g_aBacklogScriptLine[g_nBacklogPos] = uint16_t(scriptLine);
    g_abBacklogSave[g_nBacklogPos] = 1;
    endBacklogPage();
  }
  void buildRichScene() {
    writePicture("bg/a.png", 16, 12, 0xFF102030);
    writePicture("ch/b.png", 8, 8, 0xFF405060);
    put("movie/op.mjpg", mjpg({0xFF0000, 0x00FF00, 0x0000FF}, 300));
    put("bgm/theme.wav", makeWave(2, 22050, 22050, [](int i, int c) { return int16_t(i * 2 + c); }));
    runCommand("sd_create");

    runCommand("sp", "1, 'bg/a.png', 0, 0");
    runCommand("sp_ax", "1, 40, 1000, 1, 0");
    runCommand("sp_ax", "1, 0, 1000, 1, 1");  // a second X entry, queued
    runCommand("sp_aa", "1, 100, 500, 0, 0");
    runCommand("spg", "10, 32, 16, 0");
    runCommand("sp", "11, 'ch/b.png', 0, 0");
    runCommand("sp_g", "11, 10");
    runCommand("sp_axy", "11, 20, 4, 800, 2, 0");
    runCommand("ssp_set", "'Sans', 16, 0, 16777215, 0, 0");
    runCommand("ssp", "20, 'Hello', 0");
    runCommand("sp_ani", "30, 'movie/op.mjpg', 0, 0, 1, 0, 0");
    runCommand("sd", "2, 'bgm/theme.wav', 0, 5000, 80, -10, 0, 0");
    runCommand("sp_qx", "1, 3, 100, 0, 0, 0, 0");
    runCommand("sc_qy", "1, 4, 200, 0, 1, 1, 0");
    runCommand("sc_x", "10, 1000, 1, 0");
    commitSprite();
    at(250);
    update();
    commitSprite();

    formatBacklog();
    endPage("First page.", 3);
    endPage("Second page.", 7);
    endPage("Third page.", 11);
    currentPageLog() = "still on the page";

    g_mapIntVar["g_route"] = 2;
    g_mapIntVar["s_volume"] = 5;
    g_mapStringVar["g_hero"] = "Ann";
    g_nScriptLine = 20;
  }
};

TEST_F(SaveRoundTrip, ARestoredRichSceneSavesTheSameText) {
  buildRichScene();
  const std::string first = snapshot();
  // Every kind of line the scene holds is there.
  for (const char* key : {"ImageX1_0=", "ImageX1_1=", "ImageA1_0=", "Image1=", "Image10=", "ImageX11_0=",
                          "ImageY11_0=", "Image11=", "Image20=", "Image30=", "ImageF30=", "Sound2=",
                          "msgBuffer0=", "msgBuffer1=", "msgBuffer2=", "Integer=g_route=2,", "String=g_hero='Ann',"})
    EXPECT_NE(first.find(key), std::string::npos) << key;

  readSaveState(first.data(), first.size(), 0);
  EXPECT_EQ(g_strSaveSnapshot, "");
  const std::string second = snapshot();

  // The pending sound comes back waiting out the rest of its delay.
  std::string sound1, sound2, file1, file2;
  std::string rest1 = withoutLine(withoutLine(first, "Sound2", &sound1), "File", &file1);
  std::string rest2 = withoutLine(withoutLine(second, "Sound2", &sound2), "File", &file2);
  EXPECT_EQ(rest2, rest1);
  EXPECT_EQ(sound1, "Sound2=bgm/theme.wav,0,80,-10,0,+4750");
  EXPECT_EQ(sound2, sound1);
  // The position is handed to the main loop: the line comes back as the saved index.
  EXPECT_EQ(file1, "File=" + lltos32(g_idStartScript) + ",21");
  EXPECT_EQ(g_nScriptLine, 21);
}

// A slot that showed a text sprite and then an image switch or a group loads as that, never as a
// text naming its file.
TEST_F(SaveRoundTrip, ASwitchOrGroupThatReplacedATextSpriteLoadsAsItself) {
  writePicture("ch/b.png", 8, 8, 0xFF405060);
  runCommand("ssp_set", "'Sans', 16, 0, 16777215, 0, 0");
  runCommand("ssp", "2, 'Hello', 0");
  runCommand("ssp", "3, 'Hello', 0");
  commitSprite();
  runCommand("sp_st", "2, 'ch/b.png', 0, 46, 22, 0, 0");  // the size of the text it replaces
  runCommand("spg", "3, 32, 16, 0");
  commitSprite();
  const std::string text = snapshot();
  readSaveState(text.data(), text.size(), 0);
  ASSERT_NE(front(2), nullptr);
  EXPECT_EQ(front(2)->imageWidth, 46) << "not the 70 pixels of a text of 8 characters";
  EXPECT_EQ(front(2)->imageHeight, 22);
  ASSERT_NE(front(3), nullptr);
  EXPECT_NE(front(3)->renderTexture, nullptr) << "a group again";
  EXPECT_EQ(g_aSpriteSlot[2].fontSize, 0);
  EXPECT_TRUE(reports().empty()) << reports().front();
}

// A load gives back the scales as they were set: every whole percent from 1 to 300 (as floats, 0.53
// times 100 is 52.99...), a real's integer part, and a running motion's start and end.
TEST_F(SaveRoundTrip, ScalesComeBackAsSet) {
  writePicture("ch/b.png", 8, 8, 0xFF405060);
  runCommand("sp", "1, 'ch/b.png', 0, 0");
  commitSprite();
  auto readBack = [](const std::string& set) {
    runCommand("sp_wh", set);
    const std::string text = snapshot();
    readSaveState(text.data(), text.size(), 0);
    runCommand("sp_gwh", "1, %0, %1");
    return std::to_string(g_aIntVar[0]) + "," + std::to_string(g_aIntVar[1]);
  };
  for (int i = 1; i <= 300; ++i)
    EXPECT_EQ(readBack("1, " + std::to_string(i) + ", " + std::to_string(301 - i)),
              std::to_string(i) + "," + std::to_string(301 - i));
  EXPECT_EQ(readBack("1, 53.5, 299.99"), "53,299");
  // A motion saved on its way: it starts again from 53 and ends at 59.
  runCommand("sp_wh", "1, 53, 53");
  runCommand("sp_aw", "1, 59, 1000, 0, 0x100");
  const std::string text = snapshot();
  readSaveState(text.data(), text.size(), 0);
  runCommand("sp_gwh", "1, %0, %1");
  EXPECT_EQ(g_aIntVar[0], 59);
  EXPECT_EQ(g_aIntVar[1], 53);
  const auto w = g_mapMotionW.find(1);
  ASSERT_NE(w, g_mapMotionW.end());
  ASSERT_EQ(w->second.size(), 1u);
  EXPECT_EQ(w->second.front().startValue, 53);
  runCommand("sp_ae", "1");
  runCommand("sp_gwh", "1, %0, %1");
  EXPECT_EQ(g_aIntVar[0], 59);
}

}  // namespace
