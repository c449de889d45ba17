// The save-state text read back and written again: a rich scene gives the same text, line for line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "commands/backlog_state.h"
#include "commands/log_sprites.h"
#include "commands/sound_commands.h"
#include "savedata/save_state.h"
#include "script_runtime/main_loop.h"
#include "sound/sound_channel.h"
#include "sprite/anim_fixture.h"
#include "support/command_runner.h"
#include "support/save_state_texts.h"
#include "support/sound_files.h"

namespace {

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The sprites of the scene: a picture with running X and A motions, a group with a member drawn
// into it, a text sprite and an animation; three backlog pages; message, font, window words.
std::string sceneText() {
  SavedImage picture;
  picture.n = 5;
  picture.name = "bg/a.png";
  picture.width = 8;
  picture.height = 6;
  picture.y = 12;
  picture.drawOrder = 2;
  SavedImage group;
  group.n = 10;
  group.face = "\x04";
  group.width = 32;
  group.height = 16;
  group.x = 4;
  SavedImage member = picture;
  member.n = 11;
  member.group = 10;
  member.x = 2;
  SavedImage text;
  text.n = 7;
  text.name = "Hello";
  text.face = "Sans";
  text.fontSize = 16;
  text.textColor[0] = 0xFF0000;
  text.x = 3;
  SavedImage animation;
  animation.n = 21;
  animation.name = "mv/a.mjpg";
  animation.face = "\x02";
  animation.width = 16;
  animation.height = 16;
  std::string s;
  s += motionLine("X", 5, 0, 300, 0, 1, 0, 100, 1000, 0);
  s += motionLine("X", 5, 1, 0, 0, 1, 100, 40, 500, 0);
  s += motionLine("A", 5, 0, 120, 0, 0, 255, 0, 800, 0);
  s += imageLine(picture) + imageLine(group) + imageLine(member) + imageLine(text) + imageLine(animation);
  s += "ImageF21=0,0,2,200,0,0\n";
  for (int page : {1, 2, 3}) {
    s += "msgBuffer" + std::to_string(page) + "=Page " + std::to_string(page) + ",Tag\n";
    s += "msgImage" + std::to_string(page) + "=" + logSpriteValue("bg/a.png", "", page, 2) + "\n";
  }
  s += "Massage=40,65536,1,2,1,0,4,4,0\n";
  s += "Font=,1000000,1000000,1000000,1000000,Sans,0,FFFFFF,0,0,20\n";
  s += "Window=10,20,0,24,28,0,4,30,4,20,24,0,2,40,10\n";
  s += "Integer=g_count=7,\nString=g_name='Ann',\nFile=0,12\n";
  return s;
}

class SaveRoundTripTest : public AnimTest {
 protected:
  void SetUp() override {
    AnimTest::SetUp();
    resetInterpreterState();
    clearBacklog();
    clearLogSprites();
    g_strSaveSnapshot.clear();
    runCommand("sd_create");
    writePicture("bg/a.png", 8, 6, 0xFF102030);
    put("mv/a.mjpg", mjpg({0xFF0000, 0x00FF00}, 200));
    // Ten seconds: its first pass still plays when the state is saved again.
    put("se/ding.wav", makeWave(1, 8000, 80000, [](int i, int) { return int16_t(i * 3); }));
  }
  void TearDown() override {
    clearPendingSounds();
    shutdownSound();
    resetInterpreterState();
    clearBacklog();
    g_strSaveSnapshot.clear();
    AnimTest::TearDown();
  }
  static std::string save() {
    g_strSaveSnapshot.clear();
    makeSave();
    return g_strSaveSnapshot;
  }
};

TEST_F(SaveRoundTripTest, RichSceneWritesTheSameTextAfterReadingIt) {
  at(0);
  const std::string scene = sceneText();
  readSaveState(scene.data(), scene.size(), 0);
  // A sound still to start: written from its request, then from the channel it plays on.
  ASSERT_EQ(startSoundRequest(3, "se/ding.wav", 0, 5000, 80, 10, 2, 0), 0);
  const std::string first = save();
  ASSERT_NE(first.find("ImageX5_1="), std::string::npos);
  ASSERT_NE(first.find("ImageF21="), std::string::npos);
  ASSERT_NE(first.find("Image11="), std::string::npos);
  ASSERT_NE(first.find("msgBuffer3=Page 3,Tag"), std::string::npos);
  ASSERT_NE(first.find("Sound3=se/ding.wav,2,80,10,0"), std::string::npos);
  readSaveState(first.data(), first.size(), 0);
  const std::string second = save();
  std::vector<std::string> a = linesOf(first), b = linesOf(second);
  ASSERT_EQ(a.size(), b.size()) << first << "\n----\n" << second;
  for (size_t i = 0; i < a.size(); ++i) {
    // A playing channel's line ends with its position, which the stream has moved on meanwhile.
    if (a[i].rfind("Sound3=", 0) == 0) {
      EXPECT_EQ(a[i].substr(0, a[i].rfind(',')), b[i].substr(0, b[i].rfind(',')));
      continue;
    }
    // The position names the line after the running one, so a state read back and saved again
    // before the script runs on names the line after that.
    if (a[i].rfind("File=", 0) == 0) {
      EXPECT_EQ(a[i], "File=0,13");
      EXPECT_EQ(b[i], "File=0,14");
      continue;
    }
    EXPECT_EQ(a[i], b[i]);
  }
}

}  // namespace
