// The button commands over sprite buffers made in the test: the rectangle taken from a sprite (anchors,
// high-resolution pictures, groups, pending images, queued motions), the button map keyed by sprite
// number, the refused numbers, and the alpha test over cells and scaled pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/command_runner.h"
#include "commands/button_commands.h"
#include "display/input.h"
#include "script_runtime/variables.h"
#include "sprite/image_cache.h"
#include "sprite/sprite_motion.h"
#include "sprite/sprite_slots.h"

namespace {

struct Rect4 {
  int left, top, right, bottom, centerX, centerY;
  bool operator==(const Rect4&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rect4& r) {
  return os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << " centre " << r.centerX << ", "
            << r.centerY << ")";
}
Rect4 rectOf(const ButtonRecord& b) { return {b.left, b.top, b.right, b.bottom, b.centerX, b.centerY}; }

class ButtonCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    runCommand("clearBtn");
    g_fHighResScale = 1.0f;
    g_nHoverButton = -1;
  }
  void TearDown() override {
    for (int n : used_) {
      for (int b = 0; b < 2; ++b) {
        Sprite*& s = g_apSprite[n * 2 + b];
        if (s) std::free(s->pixels);
        std::free(s);
        s = nullptr;
      }
      std::memset(static_cast<void*>(&g_aSpriteSlot[n]), 0, sizeof(SpriteSlot));
    }
    runCommand("clearBtn");
    clearSpriteMotions();
    g_fHighResScale = 1.0f;
  }
  // Entries of an X motion for sprite n ending at the values given, in order.
  static void queueX(int n, std::initializer_list<int32_t> ends) {
    for (int32_t e : ends) {
      MotionEntry m{};
      m.endValue = e;
      m.repeat = 1;
      m.duration = 1000;
      g_mapMotionX[n].push_back(m);
    }
  }
  // A buffer of sprite n (0 front, 1 back while bufferIndex is 0) with a displayed size and place.
  Sprite* buffer(int n, int which, float x, float y, int w, int h, int anchorX = 0, int anchorY = 0) {
    used_.push_back(n);
    Sprite*& s = g_apSprite[n * 2 + which];
    if (!s) {
      s = static_cast<Sprite*>(std::aligned_alloc(16, sizeof(Sprite)));
      std::memset(static_cast<void*>(s), 0, sizeof(Sprite));
    }
    s->x = x, s->y = y, s->width = w, s->height = h, s->anchorX = anchorX, s->anchorY = anchorY;
    s->imageWidth = w, s->imageHeight = h;
    return s;
  }
  std::vector<int> used_;
};

TEST_F(ButtonCommands, RectangleFromTheSprite) {
  struct Case {
    const char* what;
    float x, y;
    int w, h, anchorX, anchorY, scaleMode;
    Rect4 want;
  } cases[] = {
      {"top-left anchor", 100, 50, 64, 32, 0, 0, 0, {100, 50, 164, 82, 132, 66}},
      {"centred", 100, 50, 64, 32, 1, 1, 0, {68, 34, 132, 66, 100, 50}},
      {"right and bottom", 100, 50, 64, 32, 2, 2, 0, {36, 18, 100, 50, 68, 34}},
      {"fractions are cut", 10.9f, -3.7f, 9, 5, 1, 1, 0, {6, -5, 15, 0, 10, -3}},
      {"high-resolution picture of 1.5 times the pixels", 100, 50, 96, 48, 0, 0, 2, {100, 50, 164, 82, 132, 66}},
  };
  g_fHighResScale = 1.5f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    buffer(10, 0, c.x, c.y, c.w, c.h, c.anchorX, c.anchorY)->scaleMode = c.scaleMode;
    runCommand("setBtn", "4, 10, 0");
    ASSERT_EQ(g_mapButton.count(10), 1u);
    EXPECT_EQ(g_mapButton[10], 4);
    EXPECT_EQ(rectOf(g_aButton[4]), c.want);
  }
}

TEST_F(ButtonCommands, GroupsPendingImagesAndQueuedMotionsMoveTheRectangle) {
  // A member of group 7, whose front buffer sits at (200.7, 10) anchored at its centre (40 wide).
  buffer(7, 0, 200.7f, 10, 40, 20, 1, 0);
  buffer(11, 0, 5, 6, 10, 10)->group = 7;
  runCommand("setBtn", "1, 11, 0");
  EXPECT_EQ(rectOf(g_aButton[1]), (Rect4{185, 16, 195, 26, 190, 21}));

  // A new image waits in the back buffer: setBtn takes that one.
  buffer(12, 0, 0, 0, 10, 10);
  buffer(12, 1, 300, 300, 20, 20);
  g_aSpriteSlot[12].changeFlags = kChangeImage;
  runCommand("setBtn", "2, 12, 0");
  EXPECT_EQ(rectOf(g_aButton[2]), (Rect4{300, 300, 320, 320, 310, 310}));

  // Motions queued on X: the rectangle goes where the last one ends; the position commands ask
  // for the back buffer.
  buffer(13, 0, 0, 0, 10, 10);
  queueX(13, {100, 500});
  runCommand("setBtn", "3, 13, 0");
  EXPECT_EQ(rectOf(g_aButton[3]), (Rect4{0, 0, 10, 10, 5, 5})) << "no X motion runs: the buffer's place";
  g_aSpriteSlot[13].motionMask = 1u << MOTION_X;
  runCommand("setBtn", "3, 13, 0");
  EXPECT_EQ(rectOf(g_aButton[3]), (Rect4{500, 0, 510, 10, 505, 5}));
  g_aSpriteSlot[13].motionMask = 0;
  buffer(13, 1, 40, 50, 10, 10);
  updateBtnRect(13);
  EXPECT_EQ(rectOf(g_aButton[3]), (Rect4{40, 50, 50, 60, 45, 55}));
  updateBtnRect(14);  // a sprite without a button: nothing
  EXPECT_EQ(g_mapButton.size(), 3u);
}

// A script places a sprite and binds its button before the next draw: the rectangle is where the
// sprite will be drawn, the back buffer while any change waits for the commit, and a group moved
// the same way moves its members' buttons.
TEST_F(ButtonCommands, SetBtnTakesWhereTheNextDrawPutsTheSprite) {
  const struct {
    const char* what;
    uint32_t changeFlags;
    Rect4 want;
  } cases[] = {
      {"nothing pending: the front", 0, {0, 0, 10, 10, 5, 5}},
      {"moved after its commit (sp_ref, then sp_xy)", kChangeProperty, {600, 400, 610, 410, 605, 405}},
      {"a first image waits", kChangeImage, {600, 400, 610, 410, 605, 405}},
      {"a new image replaces the shown one, then moved", kChangeImage | kChangeReplace | kChangeProperty,
       {600, 400, 610, 410, 605, 405}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    buffer(15, 0, 0, 0, 10, 10);
    buffer(15, 1, 600, 400, 10, 10);
    g_aSpriteSlot[15].changeFlags = c.changeFlags;
    runCommand("setBtn", "4, 15, 0");
    EXPECT_EQ(rectOf(g_aButton[4]), c.want);
  }
  // Group 16 was moved to (100, 50) since its last draw; its member sits at (5, 6) inside it.
  buffer(16, 0, 0, 0, 40, 20);
  buffer(16, 1, 100, 50, 40, 20);
  g_aSpriteSlot[16].changeFlags = kChangeProperty;
  buffer(17, 0, 5, 6, 10, 10)->group = 16;
  runCommand("setBtn", "5, 17, 0");
  EXPECT_EQ(rectOf(g_aButton[5]), (Rect4{105, 56, 115, 66, 110, 61}));
}

TEST_F(ButtonCommands, FlagsAndTheRefusedNumbers) {
  buffer(20, 0, 0, 0, 8, 8);
  runCommand("setBtn", "9, 20, 0xA380");
  EXPECT_EQ(g_aButton[9].alphaThreshold, 0x80);
  EXPECT_EQ(g_aButton[9].value, 3);
  EXPECT_EQ(g_aButton[9].keepKeys, 0xA);
  EXPECT_EQ(g_aButton[9].sprite, 20);
  EXPECT_EQ(g_aButton[9].toolTip[0], 0);

  BoxRecorder boxes;
  runCommand("setBtn", "256, 20, 0");
  runCommand("setBtn", "-1, 20, 0");
  runCommand("setBtnRect", "300, 0, 10, 0, 10");
  runCommand("setBtn", "5, 1000, 0");
  runCommand("setBtn", "5, 21, 0");  // no image
  EXPECT_EQ(boxes.texts.size(), 5u);
  EXPECT_TRUE(boxes.saw("256 ボタン番号が不正です"));
  EXPECT_TRUE(boxes.saw("1000 スプライト番号が不正です"));
  EXPECT_TRUE(boxes.saw("21 画像が読み込まれていません"));
  EXPECT_EQ(g_mapButton.size(), 1u) << "nothing else changed";
  EXPECT_EQ(g_aButton[5].sprite, -1);
}

TEST_F(ButtonCommands, RectangleOnlyButtonsShareOneEntry) {
  runCommand("setBtnRect", "1, 10, 50, 20, 41");
  EXPECT_EQ(rectOf(g_aButton[1]), (Rect4{10, 20, 50, 41, 30, 30}));
  EXPECT_EQ(g_aButton[1].sprite, -1);
  runCommand("setBtnRect", "2, 0, 4, 0, 4");
  EXPECT_EQ(g_mapButton.at(-1), 2) << "the second replaces the first in the map";
  EXPECT_EQ(g_aButton[1].right, 50) << "the first record stays in the table";
  // A button moved to another sprite leaves no entry under its old one.
  buffer(30, 0, 0, 0, 4, 4);
  buffer(31, 0, 0, 0, 4, 4);
  runCommand("setBtn", "6, 30, 0");
  runCommand("setBtn", "6, 31, 0");
  EXPECT_EQ(g_mapButton.count(30), 0u);
  runCommand("eraseBtn", "30");
  EXPECT_EQ(g_aButton[6].sprite, 31) << "erasing the old sprite leaves the button on the new one";
  runCommand("setBtnRect", "6, 0, 1, 0, 1");
  EXPECT_EQ(g_mapButton.count(31), 0u);
}

TEST_F(ButtonCommands, GetBtnToolTipsEraseAndClear) {
  buffer(40, 0, 0, 0, 8, 8);
  runCommand("setBtn", "7, 40, 0");
  runCommand("getBtn", "7, %0");
  EXPECT_EQ(g_aIntVar[0], 40);
  const struct {
    uint32_t changeFlags;
    int deleteAtEnd;
  } gone[] = {{kChangeDelete, 0}, {0, 1}};
  for (const auto& g : gone) {
    g_aSpriteSlot[40].changeFlags = g.changeFlags;
    g_aSpriteSlot[40].deleteAtEnd = g.deleteAtEnd;
    runCommand("getBtn", "7, %0");
    EXPECT_EQ(g_aIntVar[0], -1);
  }
  g_aSpriteSlot[40].changeFlags = 0;
  g_aSpriteSlot[40].deleteAtEnd = 0;

  runCommand("setBtnTool", "7, 'はい'");
  EXPECT_STREQ(g_aButton[7].toolTip, "はい");
  const std::string longText(300, 'x');
  runCommand("setBtnTool", "7, '" + longText + "'");
  EXPECT_EQ(std::strlen(g_aButton[7].toolTip), 255u);
  {
    BoxRecorder boxes;
    runCommand("setBtnTool", "8, 'no'");  // button 8 is bound to nothing
    EXPECT_TRUE(boxes.saw("ボタン番号が不正です"));
  }

  // Erasing a button finishes its sprite's motions: the last end value is taken at once.
  queueX(40, {30, 77});
  g_aSpriteSlot[40].motionMask = 1u << MOTION_X;
  queueX(41, {5});
  runCommand("eraseBtn", "41");
  EXPECT_EQ(g_mapMotionX.count(41), 1u) << "a sprite without a button: nothing";
  runCommand("eraseBtn", "40");
  EXPECT_EQ(g_mapMotionX.count(40), 0u);
  EXPECT_EQ(g_aSpriteSlot[40].motionMask, 0u);
  EXPECT_EQ(g_apSprite[80]->x, 77.0f);
  EXPECT_EQ(g_mapButton.count(40), 0u);
  runCommand("getBtn", "7, %0");
  EXPECT_EQ(g_aIntVar[0], -1);

  runCommand("setBtn", "7, 40, 0");
  forgetSpriteButtons(40);
  EXPECT_TRUE(g_mapButton.empty());
  EXPECT_EQ(g_aButton[7].sprite, -1);
  runCommand("setBtn", "7, 40, 0");
  runCommand("setBtnRect", "8, 0, 1, 0, 1");
  runCommand("clearBtn");
  EXPECT_TRUE(g_mapButton.empty());
  for (const ButtonRecord& b : g_aButton) EXPECT_EQ(b.sprite, -1);

  runCommand("setBtnNow", "12");
  runCommand("getBtnNow", "%1");
  EXPECT_EQ(g_aIntVar[1], 12);
  EXPECT_EQ(g_nHoverButton, 12);
}

// The alpha test reads the shown cell's pixel under the cursor, the block's pixels scaled apart
// in x and y; anything outside the cell is no hit, and without pixels the rectangle decides.
TEST_F(ButtonCommands, AlphaTestStaysInsideTheShownCell) {
  // A block of 2 x 2 cells of 10 x 8 pixels; cell (column c, row r) has alpha 40 + 60 * (c * 2 + r).
  std::vector<uint32_t> pixels(20 * 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 20; ++x) pixels[size_t(y) * 20 + x] = uint32_t(40 + 60 * ((x / 10) * 2 + y / 8)) << 24;
  ButtonRecord b;
  b.left = 100;
  b.top = 200;
  SpriteHitView v;
  v.pixels = pixels.data();
  v.imageWidth = 20;
  v.imageHeight = 16;
  v.cellWidth = 10;
  v.cellHeight = 8;
  struct Case {
    const char* what;
    int threshold, cellLeft, cellTop;
    float scale;
    int x, y;
    bool hit;
  } cases[] = {
      {"no threshold", 0, 0, 0, 1, 100, 200, true},
      {"cell 0 is below 100", 100, 0, 0, 1, 105, 204, false},
      {"cell (0, 1) is 100", 100, 0, 8, 1, 105, 204, true},
      {"cell (1, 1) is 220", 220, 10, 8, 1, 109, 207, true},
      {"past the cell's width reads nothing of the next cell", 1, 0, 0, 1, 110, 200, false},
      {"scale 1.5: the last row is 7.5, inside", 160, 10, 0, 1.5f, 106, 205, true},
      {"scale 1.5: past the cell", 1, 10, 0, 1.5f, 107, 200, false},
      {"left of the rectangle", 1, 0, 0, 1, 99, 200, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    b.alphaThreshold = c.threshold;
    v.cellLeft = c.cellLeft;
    v.cellTop = c.cellTop;
    v.pixelScale = c.scale;
    EXPECT_EQ(buttonAlphaHit(b, v, c.x, c.y), c.hit);
  }
  v.pixels = nullptr;
  b.alphaThreshold = 255;
  EXPECT_TRUE(buttonAlphaHit(b, v, 150, 250)) << "released pixels: the rectangle decides";
}

TEST_F(ButtonCommands, HitViewOfASpritesFrontBuffer) {
  g_fHighResScale = 2.0f;
  Sprite* s = buffer(50, 0, 0, 0, 32, 16);
  s->imageWidth = 96;  // three columns
  s->imageHeight = 32;  // two rows
  s->cellCode = (2 << 4) | 1;
  s->cellIndex = 3;  // down the columns first: column 1, row 1
  s->scaleMode = 2;
  s->attributes = kSpriteMessageLayer;
  s->pixels = static_cast<uint32_t*>(std::calloc(96 * 32, 4));
  SpriteHitView v;
  ASSERT_TRUE(getSpriteHitView(50, v));
  EXPECT_EQ(v.flags, 1);
  EXPECT_EQ(v.cellLeft, 32);
  EXPECT_EQ(v.cellTop, 16);
  EXPECT_EQ(v.cellWidth, 32);
  EXPECT_EQ(v.cellHeight, 16);
  EXPECT_EQ(v.pixelScale, 2.0f);
  EXPECT_EQ(v.pixels, s->pixels);
  EXPECT_FALSE(getSpriteHitView(51, v)) << "no buffer";
  EXPECT_FALSE(getSpriteHitView(1000, v));
  EXPECT_FALSE(getSpriteHitView(-1, v));
}

}  // namespace
