// The sprite and screen commands driven by packed scripts through the main loop: each draw keeps
// its frame at the time the script set, so what a script placed, moved, faded, switched or shook
// is read back from the pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/crc.h"
#include "display/screen_modes.h"
#include "display/sprite_drawing.h"
#include "display/renderer_device.h"
#include "savedata/save_state.h"
#include "script_runtime/script_binding.h"
#include "script_runtime/script_state.h"
#include "sprite/image_cache.h"
#include "sprite/sprite_motion.h"
#include "sprite/quake.h"
#include "sprite/sprite_slots.h"
#include "sprite_script_fixture.h"

namespace {

// An 8x8 sprite at the centre of the 64x48 screen covers x 28..35, y 20..27.
constexpr int kCentreX = 32, kCentreY = 24;

uint32_t halves(int x, int, uint32_t left, uint32_t right) { return x < 4 ? left : right; }

class SpriteCommands : public SpriteScriptTest {
 protected:
  void SetUp() override {
    SpriteScriptTest::SetUp();
    writePicture("red.png", 8, 8, kRed);
    writePicture("blue.png", 8, 8, kBlue);
    writePicture("green.png", 8, 8, kGreen);
    writePicture("white.png", 8, 8, kWhite);
    writePicture("grey.png", 8, 8, 0xFF808080u);
    writePicture("split.png", 8, 8, [](int x, int y) { return halves(x, y, kRed, kGreen); });
  }
  // The frame drawn at the given script time.
  const Frame& frameAt(uint32_t t) const {
    for (const Frame& f : frames())
      if (f.time == t) return f;
    static const Frame none{0, {}};
    ADD_FAILURE() << "no frame at " << t;
    return none;
  }
};

TEST_F(SpriteCommands, MotionsSlideFadeZoomTurnAndRecolourOverTime) {
  ScriptRunResult r = run(
      "sp 1, 'red.png', 0, 0 : sp 2, 'red.png', 0, 0 : sp 3, 'red.png', 0, 0 : sp 4, 'split.png', 0, 0\n"
      "sp 5, 'white.png', 0, 0\n"
      "draw\n"
      "sp_xy 1, 40, 6 : sp_xy 2, 12, 40 : sp_xy 3, 52, 36 : sp_xy 4, 12, 12 : sp_xy 5, 52, 12\n"
      "draw\n"  // motions start from what is shown
      "sp_ax 1, 12, 998, 0, 0x100\n"
      "sp_aa 2, 0, 998, 0, 0x100\n"
      "sp_awh 3, 200, 200, 998, 0, 0x100\n"
      "sp_arz 4, 90, 998, 0, 0x100\n"
      "sp_c 5, 4, 0x00FF00\n"
      "draw\n"
      "testClock 499 : draw\n"
      "testClock 998 : draw\n");
  EXPECT_EQ(r.result, 1);
  EXPECT_TRUE(reports().empty()) << reports().front();
  ASSERT_EQ(frames().size(), 5u);
  const Frame& start = frames()[2];
  const Frame& middle = frameAt(499);
  const Frame& end = frameAt(998);
  // Slide from x 40 to 12: the middle is at 26.
  EXPECT_EQ(start.at(40, 6), kRed);
  EXPECT_EQ(middle.at(26, 6), kRed);
  EXPECT_EQ(middle.at(34, 6), kBlack);
  EXPECT_EQ(end.at(12, 6), kRed);
  EXPECT_EQ(end.at(20, 6), kBlack);
  // Fade: half way it is half red over black; at the end it is gone.
  EXPECT_EQ(start.at(12, 40), kRed);
  EXPECT_TRUE(nearColour(middle.at(12, 40), 0xFF800000u, 3)) << std::hex << middle.at(12, 40);
  EXPECT_EQ(end.at(12, 40), kBlack);
  // Zoom to twice the size: 16 pixels around (52, 36).
  EXPECT_EQ(start.at(46, 36), kBlack);
  EXPECT_EQ(end.at(45, 36), kRed);
  EXPECT_EQ(end.at(52, 29), kRed);
  // A quarter turn: the left and right halves become top and bottom.
  EXPECT_NE(start.at(10, 12), start.at(14, 12));
  EXPECT_EQ(end.at(10, 12), end.at(14, 12));
  EXPECT_NE(end.at(12, 10), end.at(12, 14));
  // Recoloured: white modulated by green.
  EXPECT_EQ(start.at(52, 12), kGreen);
}

TEST_F(SpriteCommands, DurationsRunWithBitOneSet) {
  struct Case {
    int duration;
    int stillRunningAt, endedAt;
  } cases[] = {{0, 1, 2}, {1, 2, 3}, {500, 501, 502}, {999, 998, 999}, {1000, 1001, 1002}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.duration);
    frames().clear();
    notes().clear();
    const std::string t1 = std::to_string(k.stillRunningAt), t2 = std::to_string(k.endedAt);
    ScriptRunResult r = run("sp 1, 'red.png', 0, 0 : draw\nsp_ax 1, 12, " + std::to_string(k.duration) +
                            ", 0, 0x100\ntestClock " + t1 + " : draw : sp_alv 1, 1, %0 : testNote %0\ntestClock " + t2 +
                            " : draw : sp_alv 1, 1, %0 : testNote %0\n");
    EXPECT_EQ(notes(), (std::vector<std::string>{"1", "0"}));
  }
}

// testStarts n: one note of the start value of each motion list of sprite n, by type, as "X=7 Y=9".
void bodyTestStarts(ScriptContext c) {
  static const char* const kNames[] = {"X", "Y", "W", "H", "RX", "RY", "RZ", "A", "L", "C", "M", "S"};
  const int n = g_scriptBinding.getInt(c, 1);
  std::string line;
  for (int type = 0; type < kMotionTypeCount; ++type) {
    auto it = g_apMotionMap[type]->find(n);
    if (it == g_apMotionMap[type]->end() || it->second.empty()) continue;
    line += (line.empty() ? "" : " ") + std::string(kNames[type]) + "=" + std::to_string(it->second.front().startValue);
  }
  SpriteScriptTest::notes().push_back(line);
}

// A motion starts where the script last put the sprite, though no draw has shown it there yet:
// every add command after its setter, before the next draw, whether the sprite was committed with
// sp_ref or waits for its first draw.
TEST_F(SpriteCommands, MotionsStartWhereTheScriptLastPutTheSprite) {
  writePicture("cells.png", 16, 8, [](int x, int y) { return halves(x / 2, y, kRed, kBlue); });
  writePicture("mask.png", 8, 8, kWhite);
  g_mapCommand[crc32_hash("testStarts")] = ownScriptEntry<bodyTestStarts>;
  const struct {
    const char* placed;
    const char* added;
    const char* starts;
  } cases[] = {
      {"sp_x 1, 7", "sp_ax 1, 50, 998, 0, 0x100", "X=7"},
      {"sp_y 1, 9", "sp_ay 1, 40, 998, 0, 0x100", "Y=9"},
      {"sp_xy 1, 7, 9", "sp_axy 1, 50, 40, 998, 0, 0x100", "X=7 Y=9"},
      {"sp_xy 1, 7, 9 : sp_a 1, 30", "sp_axya 1, 50, 40, 200, 998, 0, 0x100", "X=7 Y=9 A=30"},
      {"sp_w 1, 150", "sp_aw 1, 50, 998, 0, 0x100", "W=150"},
      {"sp_h 1, 60", "sp_ah 1, 100, 998, 0, 0x100", "H=60"},
      {"sp_wh 1, 150, 60", "sp_awh 1, 50, 100, 998, 0, 0x100", "W=150 H=60"},
      {"sp_rx 1, 20", "sp_arx 1, 90, 998, 0, 0x100", "RX=20"},
      {"sp_ry 1, 25", "sp_ary 1, 90, 998, 0, 0x100", "RY=25"},
      {"sp_rz 1, 30", "sp_arz 1, 90, 998, 0, 0x100", "RZ=-30"},
      {"sp_rxyz 1, 20, 25, 30", "sp_arxyz 1, 90, 90, 90, 998, 0, 0x100", "RX=20 RY=25 RZ=-30"},
      {"sp_a 1, 30", "sp_aa 1, 200, 998, 0, 0x100", "A=30"},
      {"sp_c 1, 4, 0x123456", "sp_ac 1, 0xFFFFFF, 998, 0, 0x100", "C=1193046"},
      {"sp 1, 'cells.png', 0, 0x10 : sp_ref 1 : sp_l 1, 1", "sp_al 1, 0, 998, 0, 0x100", "L=1"},
      {"sp_mask 1, 'mask.png', 10, 20, 1, 0, 0", "sp_am 1, 10, 200, 998, 0, 0x100", "M=20"},
  };
  for (const auto& c : cases) {
    for (const char* commit : {"sp_ref 1", "cal %0 = 0"}) {  // committed, or waiting for its first draw
      SCOPED_TRACE(std::string(c.placed) + " / " + commit);
      notes().clear();
      run(std::string("sp 1, 'red.png', 0, 0 : ") + commit + "\n" + c.placed + "\n" + c.added + "\ntestStarts 1\n");
      EXPECT_TRUE(reports().empty()) << reports().front();
      EXPECT_EQ(notes(), (std::vector<std::string>{c.starts}));
      clearSpriteAll();
      std::memset(static_cast<void*>(g_aSpriteSlot), 0, sizeof g_aSpriteSlot);
    }
  }
  // Drawn: the slide of sp_xy 10, 20 then sp_ax 50 begins at 10 and is half way at 30.
  frames().clear();
  run("sp 1, 'red.png', 0, 0 : sp_ref 1 : sp_xy 1, 10, 20 : sp_ax 1, 50, 998, 0, 0x100 : draw\ntestClock 499 : draw\n");
  ASSERT_EQ(frames().size(), 2u);
  EXPECT_EQ(frames()[0].at(10, 20), kRed);
  EXPECT_EQ(frames()[0].at(15, 20), kBlack);
  EXPECT_EQ(frames()[1].at(30, 20), kRed);
  EXPECT_EQ(frames()[1].at(25, 20), kBlack);
  g_mapCommand.erase(crc32_hash("testStarts"));
}

TEST_F(SpriteCommands, ASwitchWaitsForItsDelayAndCrossFades) {
  ScriptRunResult r = run(
      "sp 1, 'red.png', 0, 0 : sp 2, 'red.png', 0, 0 : sp_xy 2, 12, 12 : draw\n"
      "sp_st 1, 'blue.png', 0, 8, 8, 400, 200\n"
      "sp_st 2, 'green.png', 0, 8, 8, 0, 0\n"
      "testClock 100 : draw\n"
      "testClock 400 : draw\n"
      "testClock 700 : draw\n"
      "sp_gn 1, $0 : testNote $0\n");
  EXPECT_EQ(r.result, 1);
  EXPECT_TRUE(reports().empty()) << reports().front();
  EXPECT_EQ(frameAt(100).at(kCentreX, kCentreY), kRed);
  EXPECT_EQ(frameAt(100).at(12, 12), kGreen);  // no delay, no fade: shown at the next commit
  const uint32_t mixed = frameAt(400).at(kCentreX, kCentreY);
  EXPECT_TRUE(nearColour(mixed, 0xFF80007Fu, 6)) << std::hex << mixed;
  EXPECT_EQ(frameAt(700).at(kCentreX, kCentreY), kBlue);
  EXPECT_EQ(notes(), (std::vector<std::string>{"blue.png"}));
}

// A switch waiting out its delay leaves the picture shown until it is due, also when a frame comes
// at once after the request (the sprite vanished for the whole delay).
TEST_F(SpriteCommands, ADelayedSwitchShowsThePictureUntilItIsDue) {
  ScriptRunResult r = run(
      "sp 1, 'red.png', 0, 0 : draw\n"
      "sp_st 1, 'blue.png', 0, 8, 8, 400, 1500\n"
      "draw\n"
      "testClock 500 : draw\n"
      "testClock 5000 : draw\n"
      "sp_gn 1, $0 : testNote $0\n");
  EXPECT_EQ(r.result, 1);
  EXPECT_TRUE(reports().empty()) << reports().front();
  EXPECT_EQ(frameAt(500).at(kCentreX, kCentreY), kRed);
  EXPECT_EQ(frameAt(5000).at(kCentreX, kCentreY), kBlue);
  EXPECT_EQ(notes(), (std::vector<std::string>{"blue.png"}));
}

// Setters between a commit and a cross-fade's switch in the same commit reach the picture faded
// from too: the getters read where the script put the sprite during the fade, as after it.
TEST_F(SpriteCommands, SettersBeforeACrossFadeReachThePictureItFadesFrom) {
  ScriptRunResult r = run(
      "sp 1, 'red.png', 0, 0 : draw\n"
      "sp_xy 1, 12, 12 : sp_a 1, 200 : sp_st 1, 'blue.png', 0, 8, 8, 400, 0\n"
      "testClock 200 : draw\n"
      "sp_gxy 1, 0, 0, %0, %1 : sp_ga 1, %2 : testNote %0, %1, %2\n"
      "testClock 600 : draw\n"
      "sp_gxy 1, 0, 0, %0, %1 : sp_ga 1, %2 : testNote %0, %1, %2\n");
  EXPECT_EQ(r.result, 1);
  EXPECT_TRUE(reports().empty()) << reports().front();
  EXPECT_EQ(notes(), (std::vector<std::string>{"8,8,200", "8,8,200"}));
  EXPECT_EQ(frameAt(200).at(kCentreX, kCentreY), kBlack) << "nothing at the old place";
}

TEST_F(SpriteCommands, GroupsDrawTheirMembersIntoTheGroupSprite) {
  writePicture("black.png", 8, 8, kBlack);
  ScriptRunResult r = run(
      "sp 0, 'black.png', 0, 0 : spg 100, 32, 32, 0 : sp 1, 'red.png', 0, 0 : draw\n"
      "sp_g 1, 100 : sp_xy 1, 4, 4 : draw\n"
      "sp_g 1, 0 : draw\n");
  EXPECT_TRUE(reports().empty()) << reports().front();
  ASSERT_EQ(frames().size(), 3u);
  // Inside the group's 32x32 texture at (4, 4); the group is centred on the screen.
  EXPECT_EQ(frames()[1].at(19, 11), kRed);
  EXPECT_EQ(frames()[1].at(kCentreX, kCentreY), kBlack);
  // Back on the screen.
  EXPECT_EQ(frames()[2].at(3, 3), kRed);
}

// A group made again starts empty: its old member goes, and the number is free for a new sprite on
// the screen.
TEST_F(SpriteCommands, AGroupMadeAgainStartsEmpty) {
  writePicture("black.png", 8, 8, kBlack);
  ScriptRunResult r = run(
      "sp 0, 'black.png', 0, 0 : spg 100, 32, 32, 0 : sp 1, 'red.png', 0, 0 : draw\n"
      "sp_g 1, 100 : sp_xy 1, 4, 4 : draw\n"
      "spg 100, 32, 32, 0 : sp_exist 1, %0 : testNote %0 : draw\n"
      "sp 1, 'blue.png', 0, 0 : sp_xy 1, 4, 4 : draw\n"
      "sp_g 1, 100 : draw\n");
  EXPECT_TRUE(reports().empty()) << reports().front();
  EXPECT_EQ(notes(), (std::vector<std::string>{"0"}));
  ASSERT_EQ(frames().size(), 5u);
  EXPECT_EQ(frames()[1].at(19, 11), kRed);
  EXPECT_EQ(frames()[2].at(19, 11), kBlack) << "the old member is not drawn into the new group";
  EXPECT_EQ(frames()[3].at(3, 3), kBlue) << "the number shows a new sprite on the screen";
  EXPECT_EQ(frames()[4].at(19, 11), kBlue) << "and joins the new group";
}

// Moving a sprite needs its own image and its group's sprite, the screen's (sprite 0) too.
TEST_F(SpriteCommands, AGroupMoveNeedsBothSprites) {
  writePicture("black.png", 8, 8, kBlack);
  struct Case {
    std::string script;
    std::vector<std::string> reports;
  } cases[] = {
      {"sp 1, 'red.png', 0, 0 : draw : sp_g 1, 0", {"0 画像が読み込まれていません"}},
      {"sp 0, 'black.png', 0, 0 : sp 1, 'red.png', 0, 0 : draw : sp_g 1, 0", {}},
      {"sp 1, 'red.png', 0, 0 : draw : sp_g 1, 100", {"100 画像が読み込まれていません"}},
      {"spg 100, 16, 16, 0 : draw : sp_g 2, 100", {"2 画像が読み込まれていません"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.script);
    reports().clear();
    run(k.script + "\n");
    EXPECT_EQ(reports(), k.reports);
    clearSpriteAll();
  }
}

int g_bandCalls = 0;
// The stand-in message text: a white band over rows 16 to 23.
void drawWhiteBand(float, float) {
  ++g_bandCalls;
  struct V {
    float x, y, z, rhw;
    uint32_t c;
    float u, v;
  } quad[4] = {{-0.5f, 15.5f, 0, 1, kWhite, 0, 0},
               {63.5f, 15.5f, 0, 1, kWhite, 1, 0},
               {-0.5f, 23.5f, 0, 1, kWhite, 0, 1},
               {63.5f, 23.5f, 0, 1, kWhite, 1, 1}};
  gfx::Device* d = g_pD3DDevice;
  d->setPixelShader(nullptr);
  d->setFVF(gfx::FVF_XYZRHW | gfx::FVF_DIFFUSE | gfx::FVF_TEX1);
  d->setTexture(0, nullptr);
  d->drawPrimitiveUP(gfx::PT_TRIANGLESTRIP, 2, quad, sizeof(V));
}

TEST_F(SpriteCommands, NegativeOrdersComeInFrontOfTheMessageText) {
  // The band goes in from inside the run: the run's start installs the program's own hooks.
  g_mapCommand[crc32_hash("testWhiteBand")] = [](const char*, int) { g_pfnDrawMessageText = drawWhiteBand; };
  g_nWindowVisible = 2;
  ScriptRunResult r = run(
      "testWhiteBand\n"
      "sp 1, 'red.png', 0, 0 : sp 2, 'red.png', 0, 0 : sp 3, 'green.png', 0, 0 : sp 4, 'blue.png', 0, 0 : draw\n"
      "sp_x 1, 12 : sp_x 2, 50 : sp_xy 3, 32, 40 : sp_xy 4, 36, 40\n"
      "sp_o 2, -1 : sp_o 3, 1\n"
      "sp_go 2, %0 : testNote %0\n"
      "draw\n");
  g_pfnDrawMessageText = nullptr;
  g_mapCommand.erase(crc32_hash("testWhiteBand"));
  EXPECT_GT(g_bandCalls, 0) << "the stand-in drew";
  EXPECT_TRUE(reports().empty()) << reports().front();
  EXPECT_EQ(notes(), (std::vector<std::string>{"-1"}));
  const Frame& f = frames().back();
  EXPECT_EQ(f.at(12, 21), kWhite);  // order 0: behind the text
  EXPECT_EQ(f.at(12, 25), kRed);
  EXPECT_EQ(f.at(50, 21), kRed);  // order -1: in front
  EXPECT_EQ(f.at(34, 40), kBlue);  // order 1 goes below order 0
}

TEST_F(SpriteCommands, AnOrderOrGroupChangeNeedsTheSpriteInItsGroup) {
  ScriptRunResult r = run(
      "sp 0, 'red.png', 0, 0 : spg 200, 32, 32, 0 : spg 100, 16, 16, 0 : sp 1, 'red.png', 0, 0 : draw\n"
      "sp_g 1, 100 : sp_g 100, 200 : draw\n"  // group 100 inside another group is dropped
      "sp_o 1, 5\n"
      "sp_g 1, 0\n");
  EXPECT_EQ(reports(), (std::vector<std::string>{"1 オーダーが正しく設定されてません",
                                                 "1 オーダーが正しく設定されてません"}));
}

TEST_F(SpriteCommands, GettersSeeWhereQueuedMotionsEnd) {
  ScriptRunResult r = run(
      "sp 1, 'red.png', 0, 0 : draw\n"
      "sp_ax 1, 10, 1000, 0, 0x100 : sp_aa 1, 64, 1000, 0, 0x100 : sp_aw 1, 50, 1000, 0, 0x100\n"
      "sp_gxy 1, 0, 0, %0, %1 : testNote %0, %1\n"
      "sp_ga 1, %0 : testNote %0\n"
      "sp_gwh 1, %0, %1 : testNote %0, %1\n"
      "sp_gsz 1, %0, %1 : testNote %0, %1\n"
      "sp_giwh 1, %0, %1 : testNote %0, %1\n"
      "sp_gixy 1, %0, %1 : testNote %0, %1\n"
      "sp_gcl 1, %0 : sp_gn 1, $0 : testNote %0, $0\n"
      "sp_x 1, 40 : sp_a 1, 200\n"
      "sp_gxy 1, 1, 1, %0, %1 : testNote %0, %1\n"
      "sp_ga 1, %0 : testNote %0\n"
      "testClock 1002 : draw\n"
      "sp_gxy 1, 1, 1, %0, %1 : testNote %0, %1\n");
  EXPECT_TRUE(reports().empty()) << reports().front();
  EXPECT_EQ(notes(), (std::vector<std::string>{"6,20", "64", "50,100", "8,8", "8,8", "0,0", "0,red.png", "40,24",
                                                "200", "40,24"}));
  // The slide was re-aimed at 40 and the fade at 200; both ended there, at half the size.
  const Frame& f = frames().back();
  EXPECT_TRUE(nearColour(f.at(39, kCentreY), 0xFFC80000u, 3)) << std::hex << f.at(39, kCentreY);
  EXPECT_EQ(f.at(36, kCentreY), kBlack);
}

// sp_gwh gives back the whole percent a setter or a motion's end set, for every value from 1 to 300
// (as floats, 0.53 times 100 is 52.99...), and the next motion starts from it.
TEST_F(SpriteCommands, ScalesReadBackAsSetForEveryPercentTo300) {
  g_mapCommand[crc32_hash("testStarts")] = ownScriptEntry<bodyTestStarts>;
  const struct {
    const char* name;
    const char* set;  // sets sprite 1 to %i percent both ways
  } cases[] = {
      // Getters read the shown buffer: a draw shows what the setters wrote.
      {"sp_w and sp_h", "sp_w 1, %i : sp_h 1, %i : draw"},
      {"sp_wh", "sp_wh 1, %i, %i : draw"},
      {"sp_ae", "sp_awh 1, %i, %i, 100, 0, 0x100 : sp_ae 1"},
      {"sp_aew, sp_aeh", "sp_aw 1, %i, 100, 0, 0x100 : sp_ah 1, %i, 100, 0, 0x100 : sp_aew 1 : sp_aeh 1"},
      {"the motion's last frame", "cal %t = %t + 1000 : testClock %t : sp_awh 1, %i, %i, 100, 0, 0x100 : "
                                  "cal %t = %t + 200 : testClock %t : draw"},
  };
  std::vector<std::string> expected;
  for (int i = 1; i <= 300; ++i) {
    expected.push_back(std::to_string(i) + "," + std::to_string(i));
    expected.push_back("W=" + std::to_string(i) + " H=" + std::to_string(i));
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    notes().clear();
    run(std::string("int i\nint t\nint w\nint h\nsp 1, 'red.png', 0, 0 : draw\nfor %i, 1, 300\n") + c.set +
        "\nsp_gwh 1, %w, %h : testNote %w, %h\nsp_awh 1, 1, 1, 1000, 0, 0x100 : testStarts 1 : sp_ae 1\nnext\n");
    EXPECT_TRUE(reports().empty()) << reports().front();
    EXPECT_EQ(notes(), expected);
    clearSpriteAll();
    std::memset(static_cast<void*>(g_aSpriteSlot), 0, sizeof g_aSpriteSlot);
  }
  // A real gives its integer part; a queued motion is re-aimed at it, and ends there.
  notes().clear();
  run("int w\nint h\nsp 1, 'red.png', 0, 0 : draw\nsp_wh 1, 53.5, 299.99 : draw : sp_gwh 1, %w, %h : testNote %w, %h\n"
      "sp_awh 1, 10, 10, 1000, 0, 0x100 : sp_wh 1, 59.9, 105 : sp_gwh 1, %w, %h : testNote %w, %h\n"
      "sp_ae 1 : sp_gwh 1, %w, %h : testNote %w, %h\n");
  EXPECT_EQ(notes(), (std::vector<std::string>{"53,299", "59,105", "59,105"}));
  g_mapCommand.erase(crc32_hash("testStarts"));
}

TEST_F(SpriteCommands, SizesOfHighResolutionPicturesAreInBasePixels) {
  writePicture("z/red.png", 16, 16, kRed);
  g_fResolutionScale = 2.0f;
  g_fHighResScale = 2.0f;
  ScriptRunResult r = run(
      "sp 1, 'red.png', 0, 0\n"
      "sp_gsz 1, %0, %1 : testNote %0, %1\n"
      "sp_giwh 1, %0, %1 : testNote %0, %1\n");
  EXPECT_TRUE(reports().empty()) << reports().front();
  EXPECT_EQ(notes(), (std::vector<std::string>{"8,8", "16,16"}));
}

TEST_F(SpriteCommands, LoadTimeEffectsArePackedAndApplyToEveryLaterImage) {
  ScriptRunResult r = run(
      "sp_blur 7, 65535, 65535 : sp_mosaic 7, 65535, 1 : sp_bc 7, -10, 5 : sp_color 7, 0, 0, -5\n"
      "sp_hsl 7, -1, -1, -1\n"
      "sp_neg 1, 1 : sp 1, 'red.png', 0, 0\n"
      "sp_gray 2, 0.5 : sp 2, 'blue.png', 0, 0 : sp_xy 2, 12, 12\n"
      "sp_rot 3, 1 : sp 3, 'split.png', 0, 0 : sp_xy 3, 52, 12\n"
      "sp_color 4, -100, 0, 0 : sp 4, 'grey.png', 0, 0 : sp_xy 4, 12, 40\n"
      "draw\n"
      "sp_d 1 : draw : sp 1, 'red.png', 0, 0 : draw\n");
  EXPECT_TRUE(reports().empty()) << reports().front();
  const SpriteSlot& s = g_aSpriteSlot[7];
  EXPECT_EQ(s.blur, 0xFFFFFFFFu);
  EXPECT_EQ(s.mosaic, 0xFFFF0001u);
  EXPECT_EQ(static_cast<uint32_t>(s.brightContrast), 0xF605u);
  EXPECT_EQ(static_cast<uint32_t>(s.colorShift), 0xFBu);
  EXPECT_EQ(static_cast<uint32_t>(s.hsl), 0xFFFFFFFFu);
  const Frame& f = frames()[0];
  EXPECT_EQ(f.at(kCentreX, kCentreY), 0xFF00FFFFu);  // negative red
  const uint32_t grey = f.at(12, 12);
  EXPECT_EQ(grey & 0xFF, (grey >> 8) & 0xFF);
  EXPECT_EQ(grey & 0xFF, (grey >> 16) & 0xFF);
  EXPECT_NE(grey, kBlack);
  EXPECT_EQ(f.at(49, 12), kGreen);  // flipped: green on the left
  EXPECT_EQ(f.at(55, 12), kRed);
  const uint32_t shifted = f.at(12, 40);  // only red changes
  EXPECT_NE((shifted >> 16) & 0xFF, 0x80u);
  EXPECT_EQ(shifted & 0xFFFF, 0x8080u);
  // The delete kept the effect: the new image is negative too.
  EXPECT_EQ(frames().back().at(kCentreX, kCentreY), 0xFF00FFFFu);
}

TEST_F(SpriteCommands, ShakesMoveASpriteOrTheWholeScreen) {
  ScriptRunResult r = run(
      "sp 1, 'red.png', 0, 0 : sp 2, 'green.png', 0, 0 : sp_ref 2 : sp_y 2, 40 : draw\n"
      "sp_qx 1, 10, 100, 0, 0, 0, 0\n"                 // half waves of 10 pixels, endless
      "testClock 25 : draw\n"
      "testClock 50 : draw\n"
      "sp_qx 1, 10, 9, 0, 0, 0, 0\n"                   // a period under 10 stops it
      "sc_qy 1, -8, 100, 1, 0, 0, 0\n"                 // the screen, once, ordinary sprites
      "testClock 75 : draw\n"
      "testClock 100 : draw\n"
      "testClock 150 : draw\n"
      "testJump 1 : sp_qx 1, 10, 100, 3, 0, 0, 0 : testJump 0\n"
      "testClock 175 : draw\n"
      "testJump 1 : sp_qy 1, 10, 100, 0, 0, 0, 0 : testJump 0\n"
      "testClock 200 : draw\n");
  EXPECT_TRUE(reports().empty()) << reports().front();
  EXPECT_EQ(frameAt(25).at(37, kCentreY), kRed);  // 5 to the right: x 33..40
  EXPECT_EQ(frameAt(25).at(32, 40), kGreen);
  EXPECT_EQ(frameAt(50).at(45, kCentreY), kRed);  // 10 to the right: x 38..45
  EXPECT_EQ(frameAt(50).at(36, kCentreY), kBlack);
  EXPECT_EQ(frameAt(75).at(29, 17), kRed);  // back in place; the screen 4 up: y 16..23
  EXPECT_EQ(frameAt(75).at(29, 25), kBlack);
  EXPECT_EQ(frameAt(100).at(kCentreX, 13), kRed);  // 8 up: y 12..19
  EXPECT_EQ(frameAt(100).at(kCentreX, 33), kGreen);
  EXPECT_EQ(frameAt(150).at(kCentreX, 21), kRed);  // its one cycle is over
  EXPECT_EQ(frameAt(150).at(kCentreX, 13), kBlack);
  // In jump mode a finite shake does not start; an endless one does.
  EXPECT_EQ(frameAt(175).at(kCentreX, 21), kRed);
  EXPECT_EQ(frameAt(200).at(kCentreX, 21), kBlack);  // 5 down: y 25..32
  EXPECT_EQ(frameAt(200).at(kCentreX, 31), kRed);
}

TEST_F(SpriteCommands, ViewTweensStartFromTheRunningEndAndShortOnesApplyAtTheCommit) {
  ScriptRunResult r = run(
      "sp 1, 'red.png', 0, 0 : draw\n"
      "sc_x 8, 1000, 0, 0\n"
      "testClock 500 : sc_x 16, 1000, 0, 0 : draw\n"   // starts from 8, the first one's end
      "testClock 1000 : draw\n"
      "testClock 1500 : draw\n"
      "sc_y 6, 5, 0, 0\n"                              // under 10 ms: at the next commit
      "testClock 1600 : draw\n"
      "sc_w 200, 9, 0, 0\n"
      "testClock 1700 : draw\n"
      "testJump 1 : sc_xy 3, 4, 1000, 0, 0 : testJump 0\n");
  EXPECT_TRUE(reports().empty()) << reports().front();
  EXPECT_EQ(frameAt(500).at(kCentreX + 8 - 4, kCentreY), kRed);
  EXPECT_EQ(frameAt(500).at(kCentreX + 8 - 5, kCentreY), kBlack);
  EXPECT_EQ(frameAt(1000).at(kCentreX + 12 - 4, kCentreY), kRed);
  EXPECT_EQ(frameAt(1000).at(kCentreX + 12 - 5, kCentreY), kBlack);
  EXPECT_EQ(frameAt(1500).at(kCentreX + 16 + 3, kCentreY), kRed);
  EXPECT_EQ(frameAt(1600).at(kCentreX + 16, kCentreY + 6 + 3), kRed);
  EXPECT_EQ(frameAt(1600).at(kCentreX + 16, kCentreY - 4), kBlack);
  // Zoomed twice about the centre: 16 pixels wide, its place twice as far out.
  EXPECT_EQ(frameAt(1700).at(kCentreX + 16 + 7, kCentreY + 6), kRed);
  // Jump mode set both entries of both pairs.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(g_aScreenTween[SCREEN_VIEW_X].value[i], 3.0f);
    EXPECT_EQ(g_aScreenTween[SCREEN_VIEW_Y].value[i], 4.0f);
  }
}

TEST_F(SpriteCommands, InJumpModeFiniteMotionsEndAtOnce) {
  ScriptRunResult r = run(
      "sp 1, 'red.png', 0, 0 : draw\n"
      "testJump 1\n"
      "sp_ax 1, 10, 1000, 0, 0x100 : sp_ay 1, 20, 1000, 0, 0\n"
      "sp_alv 1, 1, %0 : testNote %0\n"
      "testJump 0\n"
      "draw\n");
  EXPECT_EQ(notes(), (std::vector<std::string>{"2"}));  // only the endless Y motion runs
  EXPECT_EQ(frames().back().at(10, kCentreY), kRed);
}

TEST_F(SpriteCommands, BadNumbersAndValuesAreRefused) {
  struct Case {
    const char* line;
    const char* report;  // null: refused without report
  } cases[] = {
      {"sp 1000, 'red.png', 0, 0", "1000 スプライト番号が不正です"},
      {"sp_x -1, 5", "-1 スプライト番号が不正です"},
      {"sp_gxy 1000, 0, 0, %0, %1", "1000 スプライト番号が不正です"},
      {"sp_g 1, 1000", "1000 スプライト番号が不正です"},
      {"sp_aex 1000", "1000 スプライト番号が不正です"},
      {"sp_qx 5000, 10, 100, 0, 0, 0, 0", "5000 スプライト番号が不正です"},
      {"sp_ax 1000, 10, 100, 0, 0x100", "1000 スプライト番号が不正です"},
      {"sp_aa 5, 0, 100, 0, 0x100", "5 画像が読み込まれていません"},
      {"sp_aex 5", "5 画像が読み込まれていません"},
      {"sp_qy 5, 10, 100, 0, 0, 0, 0", "5 画像が読み込まれていません"},
      {"sp_b 1, 9", "1 描画方法が不正です"},
      {"sp_b 1, -1", "1 描画方法が不正です"},
      {"sp_c 1, 8, 0", "1 色の合成方法が不正です"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    reports().clear();
    frames().clear();
    notes().clear();
    ScriptRunResult r = run(std::string("sp 1, 'red.png', 0, 0 : draw\n") + k.line +
                            "\nsp_alv -5, 2000, %0 : testNote %0\ndraw\n");
    EXPECT_EQ(reports(), std::vector<std::string>{k.report});
    EXPECT_EQ(notes(), std::vector<std::string>{"0"});  // nothing moves
    EXPECT_EQ(frames().back().at(kCentreX, kCentreY), kRed);
  }
}

TEST_F(SpriteCommands, RangesAreHeldInsideTheTable) {
  ScriptRunResult r = run(
      "sp 998, 'red.png', 0, 0 : sp 999, 'blue.png', 0, 0 : draw : sp_x 999, 12 : draw\n"
      "sp_ax 999, 20, 1000, 0, 0 : sp_alv -5, 2000, %0 : testNote %0\n"
      "sp_dx 10, 9 : draw\n"
      "sp_dx 999, 5000 : draw\n");
  EXPECT_TRUE(reports().empty()) << reports().front();
  EXPECT_EQ(notes(), std::vector<std::string>{"1"});
  ASSERT_EQ(frames().size(), 4u);
  EXPECT_EQ(frames()[0].at(kCentreX, kCentreY), kRed);  // the lower number in front
  EXPECT_EQ(frames()[2].at(12, kCentreY), kBlue);
  EXPECT_EQ(frames()[3].at(kCentreX, kCentreY), kRed);
  EXPECT_EQ(frames()[3].at(12, kCentreY), kBlack);  // 999 is gone, 998 stays
}

TEST_F(SpriteCommands, ExistDeleteAndRefresh) {
  ScriptRunResult r = run(
      "sp 1, 'red.png', 0, 0 : sp_exist 1, %0 : testNote %0\n"
      "sp_d 1 : sp_exist 1, %0 : testNote %0\n"
      "draw : sp_exist 1, %0 : testNote %0\n"
      "sp 2, 'red.png', 0, 0 : sp_ref 2 : sp_x 2, 12 : sp_ref 2 : draw\n"
      "sp_ax 2, 40, 1000, 0, 0x120 : sp_exist 2, %0 : testNote %0\n");
  EXPECT_TRUE(reports().empty()) << reports().front();
  EXPECT_EQ(notes(), (std::vector<std::string>{"2", "1", "0", "1"}));
  EXPECT_EQ(frames().back().at(12, kCentreY), kRed);
}

TEST_F(SpriteCommands, CutsDifferenceImagesAndReloads) {
  writePicture("quad.png", 16, 16, [](int x, int y) { return y < 8 ? (x < 8 ? kRed : kGreen) : (x < 8 ? kBlue : kWhite); });
  writePicture("ev/a1.png", 8, 8, kRed);
  writePicture("ev/a0.png", 8, 8, kBlue);
  writePicture("ev/a2.png", 4, 4, [](int, int) { return kGreen; }, "a1.png", 2, 2);
  ScriptRunResult r = run(
      "sp_cut 1, 'quad.png', 0, 0, 8, 0, 8, 8 : sp_giwh 1, %0, %1 : testNote %0, %1\n"
      "sp_cut 2, 'quad.png', 0, 0, -1, 8, 8, 8 : sp_xy 2, 12, 12\n"   // x -1: centred
      "sp 3, 'ev/a2.png', 0, 0 : sp_xy 3, 52, 12\n"
      "sp 4, 'ev/a2.png?a0.png', 0, 0 : sp_xy 4, 52, 36\n"
      "draw\n"
      "sp_reload 1 : sp_giwh 1, %0, %1 : testNote %0, %1 : draw\n"
      "sp 1, 'quad.png', 0, 0 : sp_giwh 1, %0, %1 : testNote %0, %1 : draw\n");
  EXPECT_TRUE(reports().empty()) << reports().front();
  EXPECT_EQ(notes(), (std::vector<std::string>{"8,8", "8,8", "16,16"}));
  const Frame& f = frames()[0];
  EXPECT_EQ(f.at(kCentreX, kCentreY), kGreen);  // the top-right quarter
  EXPECT_EQ(f.at(10, 10), kBlue);              // centred cut of the lower half: blue | white
  EXPECT_EQ(f.at(14, 14), kWhite);
  EXPECT_EQ(f.at(49, 9), kRed);  // the base around the difference
  EXPECT_EQ(f.at(52, 12), kGreen);
  EXPECT_EQ(f.at(49, 33), kBlue);  // the base named after '?'
  EXPECT_EQ(f.at(52, 36), kGreen);
  EXPECT_EQ(frames()[1].at(kCentreX, kCentreY), kGreen);  // the reload cuts again
  EXPECT_EQ(frames()[2].at(26, 18), kRed);              // the whole picture
}

TEST_F(SpriteCommands, AMaskNeedsAnImageAndChangesWhatIsShown) {
  writePicture("mask.png", 8, 8, [](int x, int) { return x < 4 ? kBlack : kWhite; });
  ScriptRunResult r = run(
      "sp_mask 1, 'mask.png', 1, 0, 1, 0, 0\n"
      "sp 1, 'red.png', 0, 0 : draw\n"
      "sp_mask 1, 'mask.png', 1, 256, 256, 0, 0 : draw\n");
  EXPECT_EQ(reports(), std::vector<std::string>{"1 画像が読み込まれていません"});
  ASSERT_EQ(frames().size(), 2u);
  EXPECT_EQ(frames()[0].at(29, kCentreY), kRed);
  EXPECT_EQ(frames()[0].at(34, kCentreY), kRed);
  EXPECT_NE(frames()[1].at(29, kCentreY), frames()[1].at(34, kCentreY));
}

}  // namespace
