// The backlog through the main loop: the sprites and view each page end logs, the 200-page ring
// read n pages back, the page text and return point a script writes, and the page picture that
// getImgLog rebuilds, compared with the frame the renderer drew of the same scene.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/backlog_state.h"
#include "core/crc.h"
#include "commands/log_sprites.h"
#include "script_runtime/script_binding.h"
#include "script_runtime/script_state.h"
#include "sprite/message_layout.h"
#include "sprite/sprite_slots.h"
#include "sprite_script_fixture.h"

namespace {

// testPage state, count: the page as the layout leaves it after its waits, three lines down.
void bodyTestPage(ScriptContext c) {
  g_nPageState = g_scriptBinding.getInt(c, 1);
  g_nPageCount = g_scriptBinding.getInt(c, 2);
  g_nMessLine = 3;
}

// testFar n: sprite n placed, turned and scaled beyond what an int holds (as a far overshoot can).
void bodyTestFar(ScriptContext c) {
  Sprite* s = *frontSprite(g_scriptBinding.getInt(c, 1));
  if (!s) return;
  s->x = 3e9f;
  s->y = -3e9f;
  s->rotZ = -3e9f;
  s->scaleW = 1e9f;
}

int spriteOf(const LogSprite& e) { return int(e.spriteGroup >> 16); }
int groupOf(const LogSprite& e) { return int(e.spriteGroup & 0xFFFF); }

// The sprite numbers logged with a page, in order.
std::vector<int> loggedSprites(int page) {
  std::vector<int> numbers;
  for (const LogSprite& e : g_aLogSprite[page]) {
    if (!e.imageName[0]) break;
    numbers.push_back(spriteOf(e));
  }
  return numbers;
}

class BacklogCommands : public SpriteScriptTest {
 protected:
  void SetUp() override {
    SpriteScriptTest::SetUp();
    writePicture("red.png", 8, 8, kRed);
    writePicture("blue.png", 8, 8, kBlue);
    writePicture("green.png", 8, 8, kGreen);
  }
  void TearDown() override {
    clearBacklog();
    g_nLogCount = 0;
    g_nMessBlankLineEnd = 0;
    SpriteScriptTest::TearDown();
  }
};

TEST_F(BacklogCommands, APageEndLogsTheFirstSixteenVisibleSpritesInDrawOrder) {
  ScriptRunResult r = run(
      "formatMess\n"
      "for %0, 0, 16\nsp %0, 'red.png', 0, 0\nnext\n"
      "sp 30, 'blue.png', 1, 0\n"                 // the message layer is not logged
      "sp 31, 'blue.png', 0, 0 : sp_a 31, 0\n"    // nor a sprite that cannot be seen
      "sp 32, 'blue.png', 0, 0 : draw : sp_d 32\n"  // nor one on its way out
      "draw\nclearMess\n");
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(g_nBacklogPos, 1);
  // Largest sort key first: the highest numbers are drawn first, sprite 0 would be the 17th.
  std::vector<int> expected;
  for (int n = 16; n >= 1; --n) expected.push_back(n);
  EXPECT_EQ(loggedSprites(0), expected);
  EXPECT_STREQ(g_aLogSprite[0][0].imageName, "red.png");
  EXPECT_EQ(g_aLogSprite[0][0].alpha, 255);
  EXPECT_EQ(g_aLogSprite[0][0].scaleW, 100);
  EXPECT_TRUE(loggedSprites(1).empty()) << "the new page has logged nothing yet";
}

TEST_F(BacklogCommands, ASpriteBeyondTheIntRangeIsLoggedAtItsEdge) {
  g_mapCommand[crc32_hash("testFar")] = ownScriptEntry<bodyTestFar>;
  ASSERT_EQ(run("formatMess\nsp 1, 'red.png', 0, 0 : draw : testFar 1\nclearMess\n").result, 1);
  g_mapCommand.erase(crc32_hash("testFar"));
  const LogSprite& e = g_aLogSprite[0][0];
  ASSERT_EQ(spriteOf(e), 1);
  EXPECT_EQ(e.x, int16_t(INT32_MAX));
  EXPECT_EQ(e.y, int16_t(INT32_MIN));
  EXPECT_EQ(e.rotation, int16_t(-int64_t(INT32_MIN) % 360));
  EXPECT_EQ(e.scaleW, int16_t(INT32_MAX));
}

TEST_F(BacklogCommands, GroupMembersComeBeforeTheScreenAndTheGroupIsLoggedWithItsSize) {
  ScriptRunResult r = run(
      "formatMess\n"
      "spg 100, 32, 24, 0 : sp 1, 'red.png', 0, 0 : sp 2, 'blue.png', 0, 0 : draw\n"
      "sp_g 1, 100 : draw\nclearMess\n");
  EXPECT_EQ(r.result, 1);
  ASSERT_EQ(loggedSprites(0), (std::vector<int>{1, 100, 2}));
  EXPECT_EQ(groupOf(g_aLogSprite[0][0]), 100);
  const LogSprite& group = g_aLogSprite[0][1];
  EXPECT_STREQ(group.imageName, "a");
  EXPECT_EQ(group.kindBlend & 0xF, kLogKindGroup);
  EXPECT_EQ(group.widthWord >> 2, 32);
  EXPECT_EQ(group.heightWord >> 2, 24);
  EXPECT_EQ(groupOf(g_aLogSprite[0][2]), 0);
}

TEST_F(BacklogCommands, RunningMotionsAndViewTweensAreLoggedAtTheirEnds) {
  ScriptRunResult r = run(
      "formatMess\n"
      "sp 1, 'red.png', 0, 0 : sp_xy 1, 10, 10 : sp 2, 'blue.png', 0, 0 : sp_xy 2, 20, 30 : draw\n"
      "sp_ax 1, 50, 1000, 0, 0x100 : sp_aa 1, 128, 1000, 0, 0x100 : sp_arz 2, 45, 1000, 0, 0x100\n"
      "sc_xy 6, -4, 1000, 0, 0 : draw\n"
      "testClock 500 : draw\nclearMess\n");
  EXPECT_EQ(r.result, 1);
  ASSERT_EQ(loggedSprites(0), (std::vector<int>{2, 1}));
  const LogSprite& moving = g_aLogSprite[0][1];
  EXPECT_EQ(moving.x, 50) << "the slide's end, not where it is half way";
  EXPECT_EQ(moving.y, 10);
  EXPECT_EQ(moving.alpha, 128);
  EXPECT_EQ(g_aLogSprite[0][0].rotation, 45) << "the script's degrees";
  EXPECT_EQ(g_aLogView[0].x, 6);
  EXPECT_EQ(g_aLogView[0].y, -4);
  EXPECT_EQ(g_aLogView[0].w, 100);
}

TEST_F(BacklogCommands, ClearMess2LogsTheSpritesOnlyWhenItEndsThePage) {
  g_mapCommand[crc32_hash("testPage")] = ownScriptEntry<bodyTestPage>;
  struct Case {
    const char* name;
    const char* page;  // page state, page waits counted
    int pageAfter, lineAfter;
  };
  const Case cases[] = {
      {"a page wait pending: the page ends and the text goes", "2, 0", 1, 0},
      {"the blank-line rule after counted waits: the page ends, the text stays", "1, 1", 1, 4},
      {"nothing counted yet: only the auto deadline", "1, 0", 0, 3},
  };
  for (const Case& c : cases) {
    ScriptRunResult r = run(std::string("formatMess\nsetMessLine 0, 4\nsp 1, 'red.png', 0, 0 : draw\n") +
                            "testPage " + c.page + "\nclearMess2\n");
    EXPECT_EQ(r.result, 1) << c.name;
    EXPECT_EQ(g_nBacklogPos, c.pageAfter) << c.name;
    EXPECT_EQ(g_nMessLine, c.lineAfter) << c.name;
    EXPECT_EQ(loggedSprites(0), c.pageAfter ? std::vector<int>{1} : std::vector<int>{}) << c.name;
  }
  g_mapCommand.erase(crc32_hash("testPage"));
}

TEST_F(BacklogCommands, TheRingKeeps200PagesAndReadsAnyCountBackModulo200) {
  ScriptRunResult r = run(
      "formatMess\nsetLog 'p0', 1, 0 : clearMess : setLog 'p1', 2, 0 : clearMess : setLog 'p2', 3, 0\n"
      "getLog 0, $0 : getLog 2, $1 : getLog 402, $2 : getLog -198, $3 : getLog -1, $4 : getLogLine 201, %0\n"
      "testNote $0, $1, $2, $3, $4, %0\n"
      "for %1, 1, 205\nclearMess\nnext\n"
      "getLogCount %2 : getLog 205, $5 : testNote %2, $5\n");
  EXPECT_EQ(r.result, 1);
  ASSERT_EQ(notes().size(), 2u);
  // 402 back and 198 forward both land on page 0; 201 back is page 1.
  EXPECT_EQ(notes()[0], "p2,p0,p0,p0,,2");
  EXPECT_EQ(notes()[1], "200,") << "the ring holds 200 pages; the oldest were emptied on the way round";
  EXPECT_EQ(g_nBacklogPos, (2 + 205) % 200);
}

TEST(BacklogPages, AnyCountBackFindsItsPageEvenAtTheIntLimits) {
  const struct {
    int pos, back, page;
  } cases[] = {
      {2, 0, 2}, {2, 402, 0}, {2, -1, 3}, {0, 1, 199},
      {2, INT_MIN, 50},    // 2 + 2^31: past INT_MAX in 32 bits
      {199, INT_MIN, 47},  // 199 + 2^31
      {0, INT_MAX, 153},   // -(2^31 - 1)
      {199, -INT_MAX, 46}, // 199 + 2^31 - 1
  };
  const int saved = g_nBacklogPos;
  for (const auto& c : cases) {
    g_nBacklogPos = c.pos;
    EXPECT_EQ(backlogPageBack(c.back), c.page) << c.pos << " - " << c.back;
  }
  g_nBacklogPos = saved;
}

TEST_F(BacklogCommands, SetLogWritesThePageWholeAndItsReturnPoint) {
  const std::string longText(1500, 'x');
  std::string tag;
  for (int i = 0; i < 150; ++i) tag += "\x82\xA0";  // 300 bytes of a double-byte character
  ScriptRunResult r = run(
      "formatMess\nsetSaveFlag 7\n"
      "setLog '" + longText + "', 5, 0\n"                    // line 2: no page, no call
      "getLog 0, $0 : getLogLine 0, %0 : getSaveLog 0, %1 : testNote $0, %0, %1\n"
      "setLog 'ab', 1, 0 : setLog 'cd', 1, 1 : getLog 0, $1 : testNote $1\n"
      "setTagLog '" + tag + "' : getTagLog 0, $2 : testNote $2\n"
      "gosub *inner\n"                                        // line 6
      "end\n"
      "*inner\n"
      "setLog 'in', 1, 0\n"
      "return\n");
  EXPECT_EQ(r.result, 1);
  ASSERT_EQ(notes().size(), 3u);
  EXPECT_EQ(notes()[0], longText + ",5,7") << "no fixed buffer cuts the page text";
  EXPECT_EQ(notes()[1], "abcd");
  EXPECT_EQ(notes()[2], tag.substr(0, 254)) << "the tag is cut before a character that does not fit";
  // Inside a gosub the return point is the calling line of the outermost call.
  EXPECT_EQ(g_aBacklogScript[0], g_idStartScript);
  EXPECT_EQ(g_aBacklogScriptLine[0], 5);
  EXPECT_EQ(g_abBacklogSave[0], 7);
}

TEST_F(BacklogCommands, SetLogOutsideACallReturnsToTheNextLine) {
  ScriptRunResult r = run("formatMess\ncal %0 = 1\nsetLog 'x', 1, 0\n");
  EXPECT_EQ(r.result, 1);
  // The running script is named, so a rollback to the page replays to it (none named ran on to
  // the first unread page).
  EXPECT_EQ(g_aBacklogScript[0], g_idStartScript);
  EXPECT_EQ(g_aBacklogScriptLine[0], 3);
}

TEST_F(BacklogCommands, ThePagePictureMatchesTheFrameTheRendererDrew) {
  writePicture("bg.png", 64, 48, [](int x, int y) { return 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 5) << 8 | 0x40; });
  // Alpha falling off to the right, over two cells stacked (red above, green below).
  writePicture("soft.png", 8, 8, [](int x, int) { return uint32_t(255 - x * 30) << 24 | 0x00FFFFFFu; });
  writePicture("cells.png", 8, 16, [](int, int y) { return y < 8 ? kRed : kGreen; });
  ScriptRunResult r = run(
      "formatMess\n"
      "sp 9, 'bg.png', 0, 0\n"  // the highest number is drawn first, furthest back
      "sp 2, 'red.png', 0, 0 : sp_xy 2, 3, 5\n"
      "sp 3, 'blue.png', 0, 0 : sp_xy 3, 20, 10 : sp_a 3, 128\n"
      "sp 4, 'green.png', 0, 0 : sp_xy 4, 40, 30 : sp_b 4, 2\n"
      "sp 5, 'soft.png', 0, 0 : sp_xy 5, 50, 8\n"
      "sp 6, 'red.png', 0, 0 : sp_xy 6, 32, 24 : sp_cxy 6, 1, 1 : sp_c 6, 4, 0x8080FF\n"
      "sp 7, 'cells.png', 0, 0x01 : sp_xy 7, 10, 30 : sp_l 7, 1\n"
      "draw\nclearMess\n"
      "sp_dx 2, 9 : getImgLog 10, 1 : draw\n");
  EXPECT_EQ(r.result, 1);
  EXPECT_TRUE(reports().empty()) << reports().front();
  ASSERT_EQ(frames().size(), 2u);
  const Frame& scene = frames()[0];
  const Frame& logged = frames()[1];
  EXPECT_EQ(logged.at(5, 7), kRed) << "the picture is there at all";
  EXPECT_EQ(logged.at(8, 28), kGreen) << "the second cell is shown";
  int worst = 0, wx = 0, wy = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      for (int shift = 0; shift <= 16; shift += 8) {
        const int d = std::abs(int(scene.at(x, y) >> shift & 0xFF) - int(logged.at(x, y) >> shift & 0xFF));
        if (d > worst) {
          worst = d;
          wx = x;
          wy = y;
        }
      }
  // Blending rounds by one step differently on the CPU and on the GPU; nothing else may differ.
  EXPECT_LE(worst, 1) << "at " << wx << "," << wy << std::hex << " scene " << scene.at(wx, wy) << " log "
                      << logged.at(wx, wy);
}

// Pixels of a frame in the corner from (30, 20) that are not black.
template <typename Frame>
int litInCorner(const Frame& f) {
  int lit = 0;
  for (int y = 20; y < 48; ++y)
    for (int x = 30; x < 64; ++x) lit += f.at(x, y) != kBlack;
  return lit;
}

// The page picture draws again what it can from the files its entries name. A text sprite (the log
// keeps neither its font nor its colours), a picture of an earlier page and a sprite whose image or
// mask name the log cannot hold whole name no file: they are left out of the log, without a report,
// and the sprites after them are still drawn. Whichever face a text sprite has: its first byte once
// read as the picture's kind. Sprite 4 is the one of each case, in the corner from (30, 20); red
// sprite 3 and blue sprite 2 are pictures beside it.
TEST_F(BacklogCommands, SpritesNotDrawnFromAFileAreLeftOutOfThePagePictureWithoutAReport) {
  writePicture("yellow.png", 8, 8, kYellow);
  const std::string longName = std::string(60, 'l') + ".png";  // 64 bytes: one more than the log holds
  writePicture(longName, 8, 8, kYellow);
  writePicture("halfmask.png", 8, 8, [](int x, int) { return x < 4 ? kBlack : kWhite; });
  writePicture("m" + longName, 8, 8, [](int x, int) { return x < 4 ? kBlack : kWhite; });
  const std::string corner = " : sp_cxy 4, 0, 0 : sp_xy 4, 30, 20\n";
  auto textSprite = [&](const std::string& face) {
    return "ssp_set '" + face + "', 16, 0, 0xFFFFFF, 0xFFFFFF, 0\nssp 4, 'abc', 0" + corner;
  };
  struct Case {
    std::string name, setup;
    bool shown;      // the scene shows sprite 4 in the corner
    bool inPicture;  // and so does the page picture
    bool logged = inPicture;
  } cases[] = {
      {"text sprite, face read as a plain picture", textSprite("IPAGothic"), true, false},
      {"text sprite, face read as a movie", textSprite("ＭＳ ゴシック"), true, false},
      {"text sprite, face read as a group", textSprite("DejaVu Sans"), true, false},
      {"text sprite, face read as a switched picture", textSprite("Arial"), true, false},
      {"log-text sprite", "ssp_set 'IPAGothic', 16, 0, 0xFFFFFF, 0xFFFFFF, 0\nlogsp 4, 'abc', 0, 2" + corner, true, false},
      {"picture of an earlier page", "sp 4, 'yellow.png', 0, 0" + corner + "draw\nclearMess\nsp_d 4 : getImgLog 4, 1\n", true,
       false},
      {"picture whose name the log cannot hold", "sp 4, '" + longName + "', 0, 0" + corner, true, false},
      {"picture whose mask name the log cannot hold",
       "sp 4, 'yellow.png', 0, 0 : sp_mask 4, 'm" + longName + "', 1, 256, 65, 0, 0" + corner, true, false},
      {"picture wholly off the screen", "sp 4, 'yellow.png', 0, 0 : sp_xy 4, 1000, 20\n", false, false, true},
      {"text sprite made a picture", "ssp 4, 'abc', 0 : sp 4, 'yellow.png', 0, 0" + corner, true, true},
      {"text sprite switched to a picture later",
       "ssp 4, 'abc', 0" + corner + "draw\nsp_st 4, 'yellow.png', 0, 8, 8, 0, 100\ntestClock 200 : draw\n", true, true},
      {"masked picture", "sp 4, 'yellow.png', 0, 0 : sp_mask 4, 'halfmask.png', 1, 256, 65, 0, 0" + corner, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frames().clear();
    ScriptRunResult r = run("setMessCreate 10, 10\nsetMessLog 10, 5, 20, 24, 2, 4\nformatMess\n" + c.setup +
                            "sp 3, 'red.png', 0, 0 : sp_cxy 3, 0, 0 : sp_xy 3, 2, 2\n"
                            "sp 2, 'blue.png', 0, 0 : sp_cxy 2, 0, 0 : sp_xy 2, 2, 30\n"
                            "draw\nclearMess\nsp_dx 2, 4 : getImgLog 10, 1 : draw\n");
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(reports(), std::vector<std::string>{});
    EXPECT_EQ(r.boxes, std::vector<std::string>{});
    EXPECT_EQ(r.output.find("-BLD"), std::string::npos) << r.output;
    ASSERT_GE(frames().size(), 2u);
    const Frame& scene = frames()[frames().size() - 2];
    const Frame& logged = frames().back();
    EXPECT_EQ(litInCorner(scene) > 0, c.shown) << litInCorner(scene);
    EXPECT_EQ(litInCorner(logged) > 0, c.inPicture) << litInCorner(logged);
    EXPECT_EQ(logged.at(4, 4), kRed) << "the picture is there";
    EXPECT_EQ(logged.at(4, 32), kBlue) << "a sprite after the one left out is drawn";
    const int page = backlogPageBack(1);
    EXPECT_EQ(loggedSprites(page), c.logged ? (std::vector<int>{4, 3, 2}) : (std::vector<int>{3, 2}));
    clearSpriteAll();
    clearBacklog();
    g_nLogCount = 0;
  }
}

// Where the red pixels of a frame lie: their count and centre.
struct Blob {
  int count = 0;
  double x = 0, y = 0;
};
template <typename Frame>
Blob redBlob(const Frame& f) {
  Blob b;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint32_t p = f.at(x, y);
      if ((p >> 16 & 0xFF) > 128 && (p >> 8 & 0xFF) < 64) {
        ++b.count;
        b.x += x;
        b.y += y;
      }
    }
  if (b.count) {
    b.x /= b.count;
    b.y /= b.count;
  }
  return b;
}

TEST_F(BacklogCommands, TurnedZoomedAndViewMovedSpritesLandWhereTheRendererDrewThem) {
  // A bar longer than wide shows the direction of a turn.
  writePicture("bar.png", 16, 4, kRed);
  writePicture("halfmask.png", 16, 4, [](int x, int) { return x < 8 ? kBlack : kWhite; });
  struct Case {
    const char* name;
    const char* setup;
    int pixels;  // red pixels the scene shows, about
  };
  const Case cases[] = {
      {"turned about its centre", "sp_xy 1, 30, 20 : sp_cxy 1, 1, 1 : sp_rz 1, 30", 64},
      {"turned about its top-left corner", "sp_xy 1, 20, 12 : sp_cxy 1, 0, 0 : sp_rz 1, -40", 64},
      {"zoomed unevenly", "sp_xy 1, 10, 10 : sp_wh 1, 150, 200", 192},
      {"zoomed evenly and turned", "sp_xy 1, 32, 24 : sp_cxy 1, 2, 2 : sp_wh 1, 150, 150 : sp_rz 1, 60", 144},
      {"masked by a rule picture: half shown", "sp_xy 1, 20, 20 : sp_mask 1, 'halfmask.png', 1, 256, 65, 0, 0", 32},
      {"under a moved and zoomed view", "sp_xy 1, 20, 20 : sc_xy 5, 3, 1, 0, 0 : sc_wh 150, 150, 1, 0, 0", 144},
  };
  for (const Case& c : cases) {
    frames().clear();
    ScriptRunResult r = run(std::string("formatMess\nsp 1, 'bar.png', 0, 0 : ") + c.setup +
                            "\ndraw : testClock 10 : draw\nclearMess\nsp_d 1 : sc_xy 0, 0, 1, 0, 0 : "
                            "sc_wh 100, 100, 1, 0, 0 : getImgLog 10, 1 : testClock 20 : draw\n");
    EXPECT_EQ(r.result, 1) << c.name;
    ASSERT_EQ(frames().size(), 3u) << c.name;
    const Blob scene = redBlob(frames()[1]), logged = redBlob(frames()[2]);
    EXPECT_NEAR(scene.count, c.pixels, c.pixels / 5) << c.name;
    EXPECT_NEAR(logged.count, scene.count, scene.count / 8 + 2) << c.name;
    EXPECT_NEAR(logged.x, scene.x, 1.0) << c.name;
    EXPECT_NEAR(logged.y, scene.y, 1.0) << c.name;
  }
}

TEST_F(BacklogCommands, ThePagePictureTakesTheSizeSetAfterIt) {
  writePicture("big.png", 16, 16, kRed);
  struct Case {
    const char* name;
    const char* show;  // what runs after the page ended, before the frame is drawn
  };
  const Case cases[] = {
      {"into an empty slot", "getImgLog 10, 1 : sp_wh 10, 50, 50"},
      {"into an empty slot deleted first", "sp_d 10 : getImgLog 10, 1 : sp_wh 10, 50, 50"},
      {"over a picture shown before", "getImgLog 10, 1 : draw\nsp_d 10 : getImgLog 10, 1 : sp_wh 10, 50, 50"},
      {"over a picture just set", "getImgLog 10, 1 : sp_d 10 : getImgLog 10, 1 : sp_wh 10, 50, 50"},
  };
  for (const Case& c : cases) {
    frames().clear();
    ScriptRunResult r = run(std::string("formatMess\nsp 1, 'big.png', 0, 0 : draw\nclearMess\nsp_d 1\n") + c.show +
                            " : draw\n");
    EXPECT_EQ(r.result, 1) << c.name;
    ASSERT_FALSE(frames().empty()) << c.name;
    // The 16x16 square of the page, halved from the top-left corner: 8x8.
    EXPECT_EQ(redBlob(frames().back()).count, 64) << c.name;
    clearBacklog();
    g_nLogCount = 0;
  }
}

// A log sprite is a text box of the log layout: (size + character gap) x (log width + 2) + 5 wide
// and (line gap + size) x lines + 5 high, each made even, and 2 more with bold. logsp_reset draws
// the shown text again in the style set since; in jump mode the box is a 1x1 blank and the redraw is left
// out. Size 20 (IPA Gothic, plain white or red, no edge), log width 10 (12), gaps 2 and 4.
TEST_F(BacklogCommands, LogSpritesAreTextBoxesOfTheLogLayout) {
  const std::string white = "ssp_set 'IPAGothic', 20, 0, 0xFFFFFF, 0xFFFFFF, 0\n";
  const std::string bold = "ssp_set 'IPAGothic', 20, 1, 0xFFFFFF, 0xFFFFFF, 0\n";
  const std::string red = "ssp_set 'IPAGothic', 20, 0, 0xFF0000, 0xFF0000, 0\n";
  const std::string box = "logsp 1, 'あいう', 0, 3\n";
  struct Case {
    const char* name;
    std::string script;
    const char* note;  // size and name
    uint32_t textColour;  // 0: no text shown
    std::vector<std::string> reports;
  } cases[] = {
      {"plain", white + box, "270,78,あいう", kWhite, {}},
      {"bold", bold + box, "272,80,あいう", kWhite, {}},
      {"redrawn in red", white + box + "draw\n" + red + "logsp_reset 1\n", "270,78,あいう", kRed, {}},
      {"not redrawn", white + box + "draw\n" + red, "270,78,あいう", kWhite, {}},
      {"in jump mode", white + "testJump 1\n" + box + "testJump 0\n", "1,1,あいう", 0, {}},
      {"redraw in jump mode", white + box + "draw\n" + red + "testJump 1 : logsp_reset 1 : testJump 0\n", "270,78,あいう", kWhite,
       {}},
      {"redraw without a sprite", white + box + "logsp_reset 2\n", "270,78,あいう", kWhite,
       {"2 画像が読み込まれていません"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    notes().clear();
    reports().clear();
    frames().clear();
    run("setMessCreate 10, 10\nsetMessLog 10, 5, 20, 24, 2, 4\n" + k.script +
        "draw : sp_giwh 1, %0, %1 : sp_gn 1, $0 : testNote %0, %1, $0\nsp_cxy 1, 0, 0 : sp_xy 1, 0, 0 : draw\n");
    EXPECT_EQ(reports(), k.reports);
    EXPECT_EQ(notes(), (std::vector<std::string>{k.note}));
    // The first character's pixels, top left.
    int white = 0, red = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) {
        white += frames().back().at(x, y) == kWhite;
        red += frames().back().at(x, y) == kRed;
      }
    EXPECT_EQ(white > 0, k.textColour == kWhite) << white;
    EXPECT_EQ(red > 0, k.textColour == kRed) << red;
    clearSpriteAll();
  }
}

}  // namespace
