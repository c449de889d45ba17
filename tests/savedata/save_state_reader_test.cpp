// The save-state reader on hand-written texts: sprites of every kind with running motions, the
// backlog, the message words, variables and the position; missing lines; and the hostile texts a
// shared save can hold (paths out of the game, expressions, over-long and comma-folded texts); and a
// rich scene read back and saved again, which gives the same text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "commands/backlog_state.h"
#include "commands/log_sprites.h"
#include "core/convert.h"
#include "core/crc.h"
#include "commands/sound_commands.h"
#include "savedata/save_state.h"
#include "savedata/save_state_text.h"
#include "script_runtime/main_loop.h"
#include "script_runtime/script_state.h"
#include "script_runtime/variables.h"
#include "sprite/anim_fixture.h"
#include "sprite/message_layout.h"
#include "sprite/quake.h"
#include "sprite/sprite_motion.h"
#include "sprite/text_object.h"
#include "sound/sound_channel.h"
#include "support/command_runner.h"
#include "support/save_state_texts.h"
#include "support/sound_files.h"
#include "support/text_checks.h"

namespace {


// The sprites of the scene: a picture with running X and A motions, a group with a member drawn
// into it, a text sprite and an animation; three backlog pages; message, font, window words.
std::string sceneText() {
  SavedImage picture = savedImage(5, "bg/a.png", 8, 6);
  picture.y = 12;
  picture.drawOrder = 2;
  SavedImage group = savedImage(10, "", 32, 16);
  group.face = "\x04";
  group.x = 4;
  SavedImage member = picture;
  member.n = 11;
  member.group = 10;
  member.x = 2;
  SavedImage text = savedImage(7, "Hello", 0, 0);
  text.face = "Sans";
  text.fontSize = 16;
  text.textColor[0] = 0xFF0000;
  text.x = 3;
  SavedImage animation = savedImage(21, "mv/a.mjpg", 16, 16);
  animation.face = "\x02";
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

class SaveReaderTest : public AnimTest {
 protected:
  void SetUp() override {
    AnimTest::SetUp();
    resetInterpreterState();
    clearBacklog();
    clearLogSprites();
    g_strSaveSnapshot.clear();
    g_strSaveComment.clear();
    writePicture("bg/a.png", 8, 6, 0xFF102030);
  }
  void TearDown() override {
    resetInterpreterState();
    clearBacklog();
    AnimTest::TearDown();
  }
  static void read(const std::string& text, int preferFile2 = 0) {
    readSaveState(text.data(), text.size(), preferFile2);
  }
  static SavedImage picture(int n, const std::string& name = "bg/a.png") { return savedImage(n, name, 8, 6); }
  static std::string saveNow() {
    g_strSaveSnapshot.clear();
    makeSave();
    return g_strSaveSnapshot;
  }
  // The sprite the next commit shows (the buffer the restore built).
  static Sprite* built(int n) { return *spriteBuffer(n, 0); }
};

TEST_F(SaveReaderTest, GoldenTextRestoresTheScene) {
  g_mapIntVar["g_old"] = 1;
  g_mapIntVar["kept"] = 2;
  g_nCurAutoWait = 777;
  at(0);
  read(goldenSaveText());
  // The picture at its place, its X motion running from 300 ms in.
  ASSERT_NE(built(5), nullptr);
  EXPECT_EQ(built(5)->imageWidth, 8);
  EXPECT_FLOAT_EQ(built(5)->y, 12.0f);
  EXPECT_EQ(built(5)->alpha, 200);
  EXPECT_STREQ(slot(5).name, "bg/a.png");
  ASSERT_EQ(g_mapMotionX.count(5), 1u);
  ASSERT_NE(slot(5).motion[MOTION_X], nullptr);
  EXPECT_EQ(slot(5).motion[MOTION_X]->startTime, kBase - 300);
  EXPECT_NE(slot(5).motionMask & (1u << MOTION_X), 0u);
  commitSprite();
  at(200);
  update();
  commitSprite();
  Sprite* shown = *frontSprite(5);
  ASSERT_NE(shown, nullptr);
  EXPECT_NEAR(shown->x, 50.0f, 2.0f);
  // The text sprite with its own style; the defaults of new text sprites come back after it.
  ASSERT_NE(built(7), nullptr);
  EXPECT_STREQ(slot(7).name, "Hello");
  EXPECT_STREQ(slot(7).fontFace, "Sans");
  EXPECT_EQ(slot(7).fontSize, 16);
  EXPECT_EQ(slot(7).textColor[0], 0xFF0000u);
  EXPECT_EQ(g_textSpriteStyle.size, 20);
  EXPECT_EQ(g_strSpriteText.fontSize, 20);
  // Backlog pages and arrays.
  EXPECT_EQ(g_aBacklogText[3], "First page");
  EXPECT_STREQ(g_aBacklogTag[3], "Alice");
  EXPECT_EQ(g_aBacklogText[4], "Second page");
  EXPECT_STREQ(g_aLogSprite[3][0].imageName, "bg/a.png");
  EXPECT_EQ(g_aLogSprite[3][0].x, 1);
  EXPECT_EQ(g_aLogSprite[3][0].spriteGroup, 0x50000u);
  EXPECT_STREQ(g_aLogSprite[3][1].imageName, "a");
  EXPECT_EQ(g_aLogSprite[3][2].imageName[0], '\0');
  EXPECT_EQ(g_aLogView[9].w, 0x64);
  EXPECT_EQ(g_abBacklogLine[199], 2);
  EXPECT_EQ(g_abBacklogSave[0], 1);
  // Message words, fonts and window.
  EXPECT_EQ(g_nCurTextSpeed, 40);
  EXPECT_EQ(g_nCurAutoWait, 777);
  EXPECT_EQ(g_nBacklogPos, 5);
  EXPECT_EQ(g_nLogCount, 6);
  EXPECT_EQ(g_nSaveFlag, 1);
  EXPECT_EQ(g_nMessX, 10);
  EXPECT_EQ(g_nLogHeight, 10);
  EXPECT_EQ(g_strMessText.baseY, 20);
  // Variables: the saved g_ names, the old g_ names gone, the others kept.
  EXPECT_EQ(g_mapIntVar["g_count"], 7);
  EXPECT_EQ(g_mapIntVar["g_neg"], -2);
  EXPECT_EQ(g_mapIntVar.count("g_old"), 0u);
  EXPECT_EQ(g_mapIntVar["kept"], 2);
  EXPECT_EQ(g_mapStringVar["g_name"], "Ann, Lee");
  // The position: identity 0 resumes the start script at the saved line.
  EXPECT_EQ(g_nScriptRequest, 1);
  EXPECT_EQ(g_nScriptLine, 12);
  EXPECT_EQ(g_nEndOfLine, 1);
  EXPECT_EQ(g_bTextAlreadyRead, 1);
}

// The cell word (cell index << 8 | cell code) is written in decimal, by older saves too: the sprite
// shows the grid and the cell it names, whose decimal and hexadecimal readings differ.
TEST_F(SaveReaderTest, TheCellWordGivesBackTheGridAndTheCellItNames) {
  writePicture("bg/sheet.png", 24, 16, 0xFF405060);
  const struct {
    int word, cellIndex, cellCode;
  } cases[] = {{0x421, 4, 0x21}, {0x110, 1, 0x10}, {0x30, 0, 0x30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    SavedImage sheet = savedImage(5, "bg/sheet.png", 24, 16);
    sheet.cellWord = c.word;
    read(imageLine(sheet));
    ASSERT_NE(built(5), nullptr);
    EXPECT_EQ(built(5)->cellCode, c.cellCode);
    EXPECT_EQ(built(5)->cellIndex, c.cellIndex);
  }
}

TEST_F(SaveReaderTest, MotionLinesListInOrderWithTheSwitchFloorAndAtMost99) {
  std::string text = imageLine(picture(5));
  for (int k = 0; k < 120; ++k) text += motionLine("A", 5, k, k == 0 ? 40 : 0, 0, 1, 0, 255, 100, 0);
  text += motionLine("S", 5, 0, 100, 0, 1, 0, 0, 500, 0, "bg/a.png");
  text += motionLine("M", 5, 0, 0, 0, 1, 1, 2, 500, 0, "9");
  at(0);
  read(text);
  ASSERT_EQ(g_mapMotionA[5].size(), 99u);
  EXPECT_EQ(g_mapMotionA[5].front().startTime, kBase - 40);
  EXPECT_EQ(std::next(g_mapMotionA[5].begin())->startTime, 0u);
  ASSERT_EQ(g_mapMotionS[5].size(), 1u);
  EXPECT_EQ(g_mapMotionS[5].front().startTime, kBase - 250);  // saved 100 ms counts as 250
  EXPECT_STREQ(g_mapMotionS[5].front().name, "bg/a.png");
  EXPECT_EQ(g_mapMotionM[5].front().secondValue, 9);
}

TEST_F(SaveReaderTest, GroupMembersJoinTheGroupAndShakesContinue) {
  SavedImage group = picture(10, "");
  group.face = "\x04";
  group.width = 32;
  group.height = 16;
  SavedImage member = picture(11);
  member.group = 10;
  member.quakeAmplitude[0] = 3;
  member.quakePeriod[0] = 100;
  member.quakeElapsed[0] = 40;
  at(0);
  read(imageLine(group) + imageLine(member) + "ScQ=1, 4,0, 2,0, 0,0, 30,0, 100,0, 0,0, 1,0\n");
  ASSERT_NE(built(10), nullptr);
  EXPECT_NE(built(10)->renderTexture, nullptr);
  ASSERT_EQ(g_mapSpriteChild.count(10), 1u);
  EXPECT_EQ(g_mapSpriteChild[10].count(11), 1u);
  EXPECT_EQ(g_setSpriteQuake.count(11), 1u);
  EXPECT_EQ(slot(11).quakeStart[0], kBase - 40);
  EXPECT_EQ(g_screenQuakeX.amplitude, 4);
  EXPECT_EQ(g_screenQuakeX.start, kBase - 30);
  EXPECT_EQ(g_pfnScreenQuakeX, &stepScreenQuakeX);
  EXPECT_EQ(g_pfnScreenQuakeY, nullptr);
  EXPECT_EQ(g_nScreenQuakeTarget, 1);
}

TEST_F(SaveReaderTest, SwitchedImageAndAnimationAreRebuilt) {
  put("mv/a.mjpg", mjpg({0xFF0000, 0x00FF00}, 200));
  SavedImage switched = picture(20);
  switched.face = "\x01";
  switched.width = 12;
  switched.height = 10;
  SavedImage animation = picture(21, "mv/a.mjpg");
  animation.face = "\x02";
  SavedImage noStream = picture(22, "mv/a.mjpg");
  noStream.face = "\x02";
  read(imageLine(switched) + imageLine(animation) + imageLine(noStream) + "ImageF21=3,0,2,200,0,0\n");
  ASSERT_NE(built(20), nullptr);
  EXPECT_EQ(built(20)->imageWidth, 12);
  EXPECT_EQ(built(20)->width, 12);
  ASSERT_NE(built(21), nullptr);
  AnimStream* s = findAnimStream(21);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->repeatCount.load(), 3);
  EXPECT_EQ(s->frameCount, 2u);
  EXPECT_TRUE(s->hThread.joinable());
  // An animation without its stream line is left out.
  EXPECT_EQ(built(22), nullptr);
  EXPECT_EQ(findAnimStream(22), nullptr);
  EXPECT_EQ(slot(22).name[0], '\0');
}

TEST_F(SaveReaderTest, NotSavedSpritesStayAndEverythingElseIsRebuilt) {
  ASSERT_EQ(sp(1, "bg/a.png", int(kSpriteNotSaved)), 1);
  ASSERT_EQ(sp(2, "bg/a.png"), 1);
  commitSprite();
  Sprite* kept = *spriteBuffer(1, 0);
  Sprite* keptOther = *spriteBuffer(1, 1);
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(*spriteBuffer(2, 0), nullptr);
  // Loaded after the last commit: only its second buffer exists.
  ASSERT_EQ(allocSprite(spriteBuffer(3, 1), 4, 4, 0), 1);
  linkSpriteLayer(3, 0, 0);
  read("File=0,1\n");
  EXPECT_EQ(*spriteBuffer(3, 1), nullptr);
  EXPECT_EQ(g_mapSpriteChild[0].count(3), 0u);
  EXPECT_STREQ(slot(1).name, "bg/a.png");
  EXPECT_EQ(*spriteBuffer(1, 0), kept);
  EXPECT_EQ(*spriteBuffer(1, 1), keptOther);
  EXPECT_EQ(*spriteBuffer(2, 0), nullptr);
  EXPECT_EQ(*spriteBuffer(2, 1), nullptr);
  EXPECT_EQ(slot(2).name[0], '\0');
}

TEST_F(SaveReaderTest, MissingLinesKeepResetOrEarlierValues) {
  g_nCurTextSpeed = 33;
  g_abBacklogLine[4] = 9;
  g_aBacklogScript[4] = 77;
  g_aLogView[4] = LogView{5, 6, 7, 8};
  g_aBacklogText[4] = "old";
  g_mapStringVar["g_s"] = "old";
  g_aScreenTween[SCREEN_VIEW_W].value[0] = 50;
  read("Massage=65536,65536,0,0,0,0,0,1,0\nmsgScreenX=1,2,3,0\n");
  EXPECT_EQ(g_nCurTextSpeed, 33);
  EXPECT_EQ(g_abBacklogLine[4], 9);
  EXPECT_EQ(g_aBacklogScript[4], 77u);
  EXPECT_EQ(g_aLogView[1].x, 2);
  EXPECT_EQ(g_aLogView[4].x, 0);  // short line: values past its end read as 0
  EXPECT_EQ(g_aLogView[4].y, 0);
  EXPECT_EQ(g_aLogView[4].w, 100);
  EXPECT_EQ(g_aLogView[4].h, 100);
  EXPECT_EQ(g_aBacklogText[4], "");
  EXPECT_EQ(g_mapStringVar.count("g_s"), 0u);
  EXPECT_FLOAT_EQ(g_aScreenTween[SCREEN_VIEW_W].value[0], 100.0f);
  EXPECT_EQ(g_nScriptRequest, 1);  // no position line: the start script
  EXPECT_EQ(g_strSaveSnapshot, "");
}

TEST_F(SaveReaderTest, PositionTakesFileOrFile2AndQueuesLoadLabel) {
  const uint64_t id = 0x1234;  // "4HK" in base 32
  g_mapScriptName[id] = "script/story.txt";
  g_mapScriptName[g_idStartScript] = lltos32(g_idStartScript);
  g_mapScriptName[g_idSecondScript] = lltos32(g_idSecondScript);
  const std::string start = "File=" + lltos32(g_idStartScript) + ",7\n";
  const std::string second = "File=" + lltos32(g_idSecondScript) + ",2\n";
  struct Case {
    std::string text;
    int flag;
    int request;
    int line;
    const char* name;
  } cases[] = {
      {"File=0,3\nFile2=4HK,9\n", 0, 1, 3, ""},
      {"File=0,3\nFile2=4HK,9\n", 1, 4, 9, "script/story.txt"},
      {"File=4HK,5\n", 1, 4, 5, "script/story.txt"},
      {"File2=4HK,6\n", 0, 4, 6, "script/story.txt"},
      {"File=VV,8\n", 0, 1, 8, ""},
      {"File=0,-40\n", 0, 1, 0, ""},
      // The scripts loaded at start are taken up in their own slots, not loaded again into slot 2.
      {start, 0, 1, 7, ""},
      {second, 0, 2, 2, ""},
  };
  ASSERT_EQ(stoll32("4HK"), id);
  g_mapLabel[crc32_hash("load_lb")] = ScriptLabel{"load_lb", 0, 4};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    g_nPendingLabel = 0;
    read(c.text, c.flag);
    EXPECT_EQ(g_nScriptRequest, c.request);
    EXPECT_EQ(g_nScriptLine, c.line);
    EXPECT_STREQ(g_szScriptName, c.name);
    EXPECT_EQ(g_nPendingLabel, crc32_hash("load_lb"));
  }
  g_mapLabel.clear();
  g_nPendingLabel = 0;
  read("File=0,3\n");
  EXPECT_EQ(g_nPendingLabel, 0u);
  g_mapScriptName.erase(g_idStartScript);
  g_mapScriptName.erase(g_idSecondScript);
}

TEST_F(SaveReaderTest, VariablesAreLiteralsOfSavedNamesOnly) {
  read("Integer=g_a=5,g_b=-3,x=4,g_c=1+2,g_d=$(x),g_e f=1,g_f=+8,=3,g_=1,\n"
       "String=g_s='a,b',s='x',g_t=bad,g_u='',g_v='it''s',\n");
  EXPECT_EQ(g_mapIntVar["g_a"], 5);
  EXPECT_EQ(g_mapIntVar["g_b"], -3);
  EXPECT_EQ(g_mapIntVar["g_f"], 8);
  for (const char* name : {"x", "g_c", "g_d", "g_e f", "g_"}) EXPECT_EQ(g_mapIntVar.count(name), 0u) << name;
  EXPECT_EQ(g_mapStringVar["g_s"], "a,b");
  EXPECT_EQ(g_mapStringVar["g_u"], "");
  EXPECT_EQ(g_mapStringVar.count("s"), 0u);
  EXPECT_EQ(g_mapStringVar.count("g_t"), 0u);
}

// "g_" strings of every kind of text read back whole, with the items after them, from the quoted
// form the writer puts; a line break cuts a text, since the line ends there. Older saves hold
// one pair of apostrophes around each text, and still read.
TEST_F(SaveReaderTest, StringsWithQuotesAndCommasReadBack) {
  struct Case {
    std::string text, expected;
  } cases[] = {
      {"it's, ok", "it's, ok"},
      {"plain, with comma", "plain, with comma"},
      {"x", "x"},
      {"", ""},
      {"say \"hi\", 'you'", "say \"hi\", 'you'"},
      {"'\"'\"", "'\"'\""},
      {"C:\\dir\\", "C:\\dir\\"},
      {"\x95\x5C", "\x95\x5C"},              // 表: its second byte is a backslash
      {"\x83\x5C'\x83\x5C", "\x83\x5C'\x83\x5C"},  // ソ'ソ
      {"first\nsecond", "first"},
      {"a\r\nb", "a"},
  };
  g_mapStringVar.clear();
  for (size_t i = 0; i < std::size(cases); ++i) g_mapStringVar["g_s" + std::to_string(i)] = cases[i].text;
  g_mapIntVar["g_n"] = 7;
  const std::string text = saveNow();
  g_mapStringVar.clear();
  g_mapIntVar.clear();
  read(text);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string name = "g_s" + std::to_string(i);
    ASSERT_EQ(g_mapStringVar.count(name), 1u) << name;
    EXPECT_EQ(g_mapStringVar[name], cases[i].expected) << name;
  }
  EXPECT_EQ(g_mapIntVar["g_n"], 7);
  auto stringLine = [](const std::string& state) {
    const size_t at = state.find("\nString=");
    return state.substr(at, state.find('\n', at + 1) - at);
  };
  EXPECT_EQ(stringLine(saveNow()), stringLine(text)) << "read back, the texts save the same line";

  read("String=g_old='a, b',g_apostrophe='it''s',g_empty='',g_open='it'+,g_mix='a'\"b\",g_bare=text,\n");
  EXPECT_EQ(g_mapStringVar["g_old"], "a, b");
  EXPECT_EQ(g_mapStringVar["g_apostrophe"], "it''s");
  EXPECT_EQ(g_mapStringVar["g_empty"], "");
  for (const char* name : {"g_open", "g_mix", "g_bare"}) EXPECT_EQ(g_mapStringVar.count(name), 0u) << name;
}

TEST_F(SaveReaderTest, PathsOutsideTheGameAreRefused) {
  writePicture("m.png", 8, 6, 0xFFFFFFFF);
  writePicture("bg/it's,1.png", 8, 6, 0xFFFFFFFF);
  SavedImage up = picture(1, "../a.png");
  SavedImage absolute = picture(2, dir_->file("bg/a.png"));
  SavedImage upMask = picture(3);
  upMask.mask = "bg/../../m.png";
  SavedImage folded = picture(4, "bg/it's,1.png");
  SavedImage diff = picture(6, "bg/a.png?../x.png");
  std::string text = imageLine(up) + imageLine(absolute) + imageLine(upMask) + imageLine(folded) + imageLine(diff);
  text += motionLine("S", 3, 0, 0, 0, 1, 0, 0, 500, 0, "../evil.png");
  text += "msgBuffer0=It's a page, with commas,Bob\n";
  text += "msgImage0=" + logSpriteValue("../x.png", "", 0, 0) + logSpriteValue("bg/a,b.png", "", 7, 0) + "\n";
  read(text);
  EXPECT_EQ(built(1), nullptr);
  EXPECT_EQ(built(2), nullptr);
  EXPECT_EQ(built(6), nullptr);
  ASSERT_NE(built(3), nullptr);
  EXPECT_EQ(slot(3).maskName[0], '\0');
  EXPECT_EQ(g_mapMotionS.count(3), 0u);
  // An apostrophe and a comma in a name: the name comes back whole.
  ASSERT_NE(built(4), nullptr);
  EXPECT_STREQ(slot(4).name, "bg/it's,1.png");
  EXPECT_EQ(built(4)->imageWidth, 8);
  EXPECT_EQ(g_aBacklogText[0], "It's a page, with commas");
  EXPECT_STREQ(g_aBacklogTag[0], "Bob");
  EXPECT_STREQ(g_aLogSprite[0][0].imageName, "bg/a,b.png");
  EXPECT_EQ(g_aLogSprite[0][0].x, 7);
  EXPECT_EQ(g_aLogSprite[0][1].imageName[0], '\0');
}

TEST_F(SaveReaderTest, OverLongTextsAreCutAtCharacterBoundaries) {
  // "あ" in Shift-JIS, 2 bytes; after one ASCII byte every cut falls inside a pair.
  const std::string wide = "\x82\xA0";
  std::string longText = "x";
  for (int i = 0; i < 1200; ++i) longText += wide;
  SavedImage text = picture(8, longText.substr(0, 301));
  text.face = longText.substr(0, 41);
  text.fontSize = 12;
  std::string save = imageLine(text);
  save += "msgBuffer1=" + longText + "," + longText.substr(0, 301) + "\n";
  save += "msgImage1=" + logSpriteValue(longText.substr(0, 101), longText.substr(0, 99), 0, 0) + "\n";
  read(save);
  EXPECT_EQ(std::strlen(slot(8).name), 127u);
  EXPECT_EQ(std::strlen(slot(8).fontFace), 31u);
  EXPECT_EQ(g_aBacklogText[1].size(), 1023u);
  EXPECT_EQ(std::strlen(g_aBacklogTag[1]), 255u);
  EXPECT_EQ(std::strlen(g_aLogSprite[1][0].imageName), 63u);
  EXPECT_EQ(std::strlen(g_aLogSprite[1][0].maskName), 63u);
  EXPECT_EQ(g_aBacklogText[1].back(), '\xA0');
}

TEST_F(SaveReaderTest, NumbersNoScriptCouldSetAreHeldInRange) {
  SavedImage s = picture(5);
  s.x = 1;
  std::string text = imageLine(s);
  // Size 8 x 6, then x, y, the two scales: written over by numbers out of any script's reach.
  const std::string huge(400, '9');
  const size_t at = text.find(",8,6,1,0,1,1,");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 13, ",8,6," + huge + ",-" + huge + ",99999999999,-99999999999,");
  read(text);
  ASSERT_NE(built(5), nullptr);
  for (float v : {built(5)->x, built(5)->y, built(5)->scaleW, built(5)->scaleH}) {
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_LE(std::fabs(v), 1.0e7f);
  }
  EXPECT_FLOAT_EQ(built(5)->scaleW, 1.0e7f);
  EXPECT_FLOAT_EQ(built(5)->scaleH, -1.0e7f);
}

TEST_F(SaveReaderTest, FontSizesOutOfRangeAreRefused) {
  SavedImage text = picture(7, "Hello");
  text.face = "Sans";
  text.fontSize = 526123014;
  g_textSpriteStyle.size = 18;
  g_nMessFontSize = 22;
  read(imageLine(text) + "Font=,0,0,0,0,Sans,0,0,0,0,900000000\nWindow=0,0,0,-5,0,0,0,0,0,99999999,0,0,0,0,0\n");
  EXPECT_EQ(built(7), nullptr);
  EXPECT_EQ(slot(7).name[0], '\0');
  EXPECT_EQ(g_textSpriteStyle.size, 18);
  EXPECT_EQ(g_nMessFontSize, 22);
}

TEST_F(SaveReaderTest, ShortAndBrokenLinesReadMissingValuesAsZero) {
  read("Image5=bg/a.png\nImage6=\nImageX5_0=\nScQ=\nScXYWH=1\nMassage=\nFont=\nWindow=1\nmsgImage2=|||,\n"
       "Sound1=\nInteger=\nString=\nFile=\nImage7=bg/a.png");
  ASSERT_NE(built(5), nullptr);
  EXPECT_EQ(built(5)->alpha, 0);
  EXPECT_EQ(built(6), nullptr);
  EXPECT_EQ(built(7), nullptr);  // a last line without its line feed does not count
  EXPECT_EQ(g_nMessX, 1);
  EXPECT_EQ(g_nBacklogPos, 0);
  EXPECT_EQ(g_nScriptLine, 0);
}

class SaveReaderSoundTest : public SaveReaderTest {
 protected:
  void SetUp() override {
    SaveReaderTest::SetUp();
    runCommand("sd_create");
    const SampleFn tone = [](int i, int c) { return int16_t((i * 37 + c) % 2000); };
    put("bgm.wav", makeWave(2, 44100, 44100, tone));
    put("old.wav", makeWave(2, 44100, 44100, tone));
    put("voice.wav", makeWave(2, 44100, 44100, tone));
  }
  void TearDown() override {
    clearPendingSounds();
    shutdownSound();
    g_nHardwareSound = 0;
    SaveReaderTest::TearDown();
  }
};

TEST_F(SaveReaderSoundTest, SavedSoundsFadeInAndVoicesPlayOn) {
  // The start position follows the HardwareSound setting; both settings restore the channel.
  for (int hardware : {0, 1}) {
    SCOPED_TRACE(hardware);
    g_nHardwareSound = hardware;
    ASSERT_EQ(startSoundRequest(1, "old.wav", 0, 0, 100, 0, 0, 0), 0);
    ASSERT_EQ(startSoundRequest(2, "old.wav", 0, 0, 100, 0, 0, 0), 0);
    ASSERT_EQ(startSoundRequest(20, "voice.wav", 0, 0, 100, 0, 0, 0), 0);
    ASSERT_EQ(startSoundRequest(3, "old.wav", 0, 5000, 100, 0, 0, 0), 0);  // a delayed start
    read("Sound1=bgm.wav,0,80,-20,22050\nSound4=../voice.wav,1,100,0,0\nSound5=missing.wav,1,100,0,0\n");
    SoundChannel& bgm = g_aSoundChannel[1];
    EXPECT_EQ(bgm.getFileName(), "bgm.wav");
    EXPECT_EQ(bgm.getStatus(), 0);
    EXPECT_EQ(bgm.loopsLeft.load(), -1);  // saved loops 0: endless
    EXPECT_EQ(bgm.volumeFadeMs.load(), 1000);
    EXPECT_EQ(bgm.volumeTarget.load(), 80);
    EXPECT_EQ(bgm.pan.load(), -20);
    EXPECT_NE(g_aSoundChannel[2].getStatus(), 0);
    EXPECT_NE(g_aSoundChannel[4].getStatus(), 0);
    EXPECT_EQ(g_aSoundChannel[4].getFileName(), "");
    EXPECT_EQ(g_aSoundChannel[20].getStatus(), 0);
    EXPECT_TRUE(g_mapPendingSound.empty());
    g_aSoundChannel[20].stopSound(0);
    g_aSoundChannel[1].stopSound(0);
  }
}

TEST_F(SaveReaderSoundTest, RichSceneWritesTheSameTextAfterReadingIt) {
  put("mv/a.mjpg", mjpg({0xFF0000, 0x00FF00}, 200));
  // Ten seconds: its first pass still plays when the state is saved again.
  put("se/ding.wav", makeWave(1, 8000, 80000, [](int i, int) { return int16_t(i * 3); }));
  at(0);
  const std::string scene = sceneText();
  readSaveState(scene.data(), scene.size(), 0);
  // A sound still to start: written from its request, then from the channel it plays on.
  ASSERT_EQ(startSoundRequest(3, "se/ding.wav", 0, 5000, 80, 10, 2, 0), 0);
  const std::string first = saveNow();
  ASSERT_NE(first.find("ImageX5_1="), std::string::npos);
  ASSERT_NE(first.find("ImageF21="), std::string::npos);
  ASSERT_NE(first.find("Image11="), std::string::npos);
  ASSERT_NE(first.find("msgBuffer3=Page 3,Tag"), std::string::npos);
  ASSERT_NE(first.find("Sound3=se/ding.wav,2,80,10,0"), std::string::npos);
  readSaveState(first.data(), first.size(), 0);
  const std::string second = saveNow();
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
      EXPECT_EQ(a[i], "File=" + lltos32(g_idStartScript) + ",13");
      EXPECT_EQ(b[i], "File=" + lltos32(g_idStartScript) + ",14");
      continue;
    }
    EXPECT_EQ(a[i], b[i]);
  }
}

TEST(SavePathCheck, AcceptsOnlyRelativePathsInsideTheGame) {
  struct Case {
    const char* path;
    bool safe;
  } cases[] = {
      {"bg/a.png", true},      {"a", true},          {"bg\\a.png", true},       {"se/..a.wav", true},
      {"bg/a.png?b.png", true}, {"", false},         {"../a.png", false},       {"bg/../../a", false},
      {"/etc/passwd", false},  {"\\\\host\\s", false}, {"C:/a.png", false},     {"bg\\..\\a", false},
      {"bg/..", false},        {"a.png?../b", false}, {"a.png?/b", false},      {"bg/ .. /a", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isSafeSavePath(c.path), c.safe) << c.path;
  // A trail byte 0x5C is part of its character, not a separator.
  EXPECT_TRUE(isSafeSavePath("\x95\x5C..png"));
}

TEST(SaveTextPieces, SurplusAtTheFrontJoinsTheFirstValue) {
  EXPECT_EQ(joinLeadingPieces({"a", "b", "c", "d"}, 2), (std::vector<std::string>{"a,b,c", "d"}));
  EXPECT_EQ(joinLeadingPieces({"a", "b"}, 3), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(cutSaveText("ab\x82\xA0", 3), "ab");
  EXPECT_EQ(cutSaveText("ab\x82\xA0", 4), "ab\x82\xA0");
}

}  // namespace
