// Motion lists stepped by the frame update on a settable clock: add modes and flags, repeat counts
// travelling along a list, dropping, endless lists, jump mode, each type's step, the image switch
// of motion S, and the reports.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "display/renderer_device.h"
#include "savedata/save_state.h"
#include "script_runtime/engine_wiring.h"
#include "slot_fixture.h"
#include "commands/sprite_tween_commands.h"
#include "sprite/sprite_motion.h"

namespace {

// Drives motion lists through the real hook and frame update, with time set by hand. add puts an
// entry on the list of one property of one sprite, frameAt moves the clock and steps the running
// entries, and the tests then compare buffers, list lengths and the slot's running bits. The lists
// live in global maps, one per motion type, while each slot points at its running entry. The later
// tests cover the image switch, forced finishing and relinking after a load.
class MotionTest : public SlotTest {
 protected:
  // The base TearDown sets the hooks to null after each test and the suite installs them just
  // once, so they are installed again here.
  void SetUp() override {
    SlotTest::SetUp();
    installEngineHooks();
  }
  // The motions go first, because the slots point into the motion lists and the base class wipes
  // the slots.
  void TearDown() override {
    clearSpriteMotions();
    SlotTest::TearDown();
  }
  // A committed 8x8 sprite: both buffers exist, as for any sprite a script moves.
  void place(int n, const char* picture = "a.png", int w = 8, int h = 8, int cellCode = 0) {
    // The picture is a ramp and the sprite starts at x = 32, which the expected positions below
    // build on. A failed ASSERT leaves just this helper, not the calling test.
    writePicture(picture, w, h, 0xFF0000FFu, true);
    ASSERT_EQ(sp(n, picture, 0, cellCode), 1);
    commitSprite();
    ASSERT_NE(front(n), nullptr);
    ASSERT_NE(back(n), nullptr);
  }
  // In the flags the digits from 0x100 up are the repeat count, with 0 for endless. The low digit
  // is 0 to replace the list, 1 to append and 3 to queue; 0x10 drops an entry once played and 0x20
  // deletes the sprite at the end. So 0x221 appends, plays twice and then deletes. The hook takes
  // second before duration, unlike this helper.
  static void add(int type, int n, int end, uint32_t duration, uint32_t flags, int easing = 0, int second = 0) {
    addSpriteMotionHook(type, n, end, second, duration, easing, flags);
  }
  // One frame update at start + t.
  static void frameAt(uint32_t t) {
    // 1000 is the clock value from SetUp, so an entry added before the first frame starts at t =
    // 0.
    s_now = 1000 + t;
    updateSpriteFrame();
  }
  static size_t listSize(int type, int n) {
    // find does not create an entry for n, as operator[] would; another test expects the maps to
    // stay empty.
    auto it = g_apMotionMap[type]->find(n);
    return it == g_apMotionMap[type]->end() ? 0 : it->second.size();
  }
  static bool runs(int type, int n) { return (slot(n).motionMask >> type) & 1; }
};

TEST_F(MotionTest, ReplacingAnEndlessListJumpsToItsLastEndAndStartsFromThere) {
  place(1);
  add(MOTION_X, 1, 100, 1000, 0x000);  // endless
  frameAt(300);
  add(MOTION_X, 1, 50, 1000, 0x100);  // replace, once
  // At 300 x had reached 32 + 0.3 x 68 = 52.4. Replacing first jumps to the old end, 100, and the
  // new entry takes that as its start, so it is at 75 half way.
  EXPECT_FLOAT_EQ(front(1)->x, 100.0f);
  EXPECT_FLOAT_EQ(back(1)->x, 100.0f);
  ASSERT_EQ(listSize(MOTION_X, 1), 1u);
  frameAt(800);  // the new entry started at 300
  EXPECT_FLOAT_EQ(front(1)->x, 75.0f);
  frameAt(1300);
  EXPECT_FLOAT_EQ(front(1)->x, 50.0f);
  EXPECT_FALSE(runs(MOTION_X, 1));
}

// With no list running, an endless append or queue is refused with a report, while one with a
// repeat count is accepted. Jump mode lifts the refusal, and since that entry is endless it keeps
// running instead of ending at once.
TEST_F(MotionTest, AppendAndQueueFlagsNeedARunningList) {
  struct Case {
    uint32_t flags;
    int jump;
    bool added;
  } cases[] = {{0x301, 0, true}, {0x1, 0, false}, {0x3, 0, false}, {0x1, 1, true}, {0x103, 0, true}, {0x0, 0, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.flags);
    place(2);
    // Reports pile up over the rounds; without this, a refusal in one case would be seen again in
    // the next.
    reports().clear();
    g_nRestoreMode = k.jump;
    add(MOTION_Y, 2, 10, 500, k.flags);
    g_nRestoreMode = 0;
    EXPECT_EQ(listSize(MOTION_Y, 2), k.added ? 1u : 0u);
    EXPECT_EQ(runs(MOTION_Y, 2), k.added);
    EXPECT_EQ(sawReport("2 追加フラグが不正です"), !k.added);
    clearSpriteMotions();
  }
}

TEST_F(MotionTest, TheRepeatCountTravelsAlongTheListAndTheLastEntryDeletes) {
  place(3);
  add(MOTION_X, 3, 10, 100, 0x200);  // repeat 2
  add(MOTION_X, 3, 20, 100, 0x221);  // append; delete the sprite when the list ends
  EXPECT_EQ(slot(3).deleteAtEnd, kMotionDeleteAtEnd);
  struct Sample {
    uint32_t t;
    float x;
    bool running;
  } samples[] = {{100, 10, true}, {150, 15, true}, {200, 20, true}, {250, 21, true},
                 {300, 10, true}, {350, 15, true}, {400, 20, false}, {450, 20, false}};
  // On the second pass entry 1 starts again from its own 32, not from the 20 where the list
  // stopped, which gives 21 at t = 250. The list ends at 400, after both passes.
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.t);
    frameAt(s.t);
    EXPECT_FLOAT_EQ(front(3)->x, s.x);
    EXPECT_EQ(runs(MOTION_X, 3), s.running);
  }
  // The end of the list just marks the sprite; both buffers exist until the commit frees them.
  EXPECT_TRUE(slot(3).changeFlags & kChangeDelete);
  commitSprite();
  EXPECT_EQ(*spriteBuffer(3, 0), nullptr);
  EXPECT_EQ(*spriteBuffer(3, 1), nullptr);
}

TEST_F(MotionTest, QueueModeReplaysTheRunningEntriesOnceThenTheNewOneByItsCount) {
  place(4);
  add(MOTION_X, 4, 10, 100, 0x000);  // an endless list of three
  add(MOTION_X, 4, 20, 100, 0x001);
  add(MOTION_X, 4, 30, 100, 0x001);
  frameAt(100);
  frameAt(150);  // entry 2 runs
  // Queueing turns the endless list finite: the entries still to play in this cycle take the new
  // count and are dropped after one play, and entry 1, already played, goes at once.
  add(MOTION_X, 4, 40, 100, 0x203);
  ASSERT_EQ(listSize(MOTION_X, 4), 3u);  // entry 1 is gone
  for (const MotionEntry& e : g_mapMotionX[4]) {
    if (e.endValue == 40) continue;
    EXPECT_EQ(e.mode, kMotionDropAfterPlay);
    EXPECT_EQ(e.repeat, 2);
  }
  struct Sample {
    uint32_t t;
    float x;
    size_t entries;
  } samples[] = {{200, 20, 2}, {250, 25, 2}, {300, 30, 1}, {350, 35, 1}, {400, 40, 1}, {450, 35, 1}, {500, 40, 0}};
  // Entries 2 and 3 leave at 200 and 300. The new one then runs from 30 to 40 twice, so x is back
  // at 35 at t = 450 and the list is empty at 500.
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.t);
    frameAt(s.t);
    EXPECT_FLOAT_EQ(front(4)->x, s.x);
    EXPECT_EQ(listSize(MOTION_X, 4), s.entries);
  }
  EXPECT_FALSE(runs(MOTION_X, 4));
}

TEST_F(MotionTest, EndlessListsEndOnlyWithFinishAll) {
  place(5);
  add(MOTION_W, 5, 200, 100, 0x000);
  add(MOTION_W, 5, 50, 100, 0x001);
  for (uint32_t t = 100; t <= 500; t += 100) frameAt(t);  // past two whole cycles: the count is below 0
  ASSERT_TRUE(runs(MOTION_W, 5));
  // Endless starts at a count of 0 and each cycle takes one off, so a negative count must still be
  // read as endless.
  EXPECT_LT(slot(5).motion[MOTION_W]->repeat, 0);
  finishSpriteMotionW(frontSprite(5), backSprite(5), &slot(5), 5);
  EXPECT_TRUE(runs(MOTION_W, 5));
  EXPECT_EQ(listSize(MOTION_W, 5), 2u);
  finishSpriteMotionAll(frontSprite(5), backSprite(5), &slot(5), 5);
  EXPECT_FALSE(runs(MOTION_W, 5));
  EXPECT_EQ(listSize(MOTION_W, 5), 0u);
  // Ending an endless list leaves the end value of its last entry, 50 percent, in both buffers.
  EXPECT_FLOAT_EQ(front(5)->scaleW, 0.5f);
  EXPECT_FLOAT_EQ(back(5)->scaleW, 0.5f);
}

TEST_F(MotionTest, FiniteMotionsEndAtOnceInJumpModeAndEndlessOnesRun) {
  place(6);
  g_nRestoreMode = 1;
  // In jump mode a finite motion ends inside the add itself, so the values are checked without a
  // frame.
  add(MOTION_X, 6, 7, 1000, 0x100);
  EXPECT_FLOAT_EQ(front(6)->x, 7.0f);
  EXPECT_FLOAT_EQ(back(6)->x, 7.0f);
  EXPECT_FALSE(runs(MOTION_X, 6));
  EXPECT_EQ(listSize(MOTION_X, 6), 0u);
  add(MOTION_Y, 6, 9, 1000, 0x000);
  EXPECT_TRUE(runs(MOTION_Y, 6));
  add(MOTION_A, 6, 0, 1000, 0x120);  // finite with delete: the sprite goes at the next commit
  EXPECT_TRUE(slot(6).changeFlags & kChangeDelete);
  g_nRestoreMode = 0;
}

TEST_F(MotionTest, EachTypeWritesItsPropertyIntoBothBuffers) {
  place(7);
  // Known starting values, the same in both buffers, since the motions ease from what the sprite
  // holds.
  for (Sprite* s : {front(7), back(7)}) {
    s->color = 0x00204060u;
    s->maskValue[0] = 5;
    s->maskValue[1] = 100;
  }
  add(MOTION_W, 7, 50, 100, 0x100);           // percent
  add(MOTION_H, 7, 300, 100, 0x100);
  add(MOTION_RZ, 7, -90, 100, 0x100);
  add(MOTION_A, 7, 0, 100, 0x100);
  add(MOTION_C, 7, 0x8000FF, 100, 0x100);     // each channel on its own
  add(MOTION_M, 7, 300, 100, 0x100, 0, 44);   // holds 44, eases the second value from 100
  // Half way, alpha is 127.5 and comes out as 128, the 0x80 of the vertex colours. Red goes from
  // 0x20 to 0x80 through 0x50, green from 0x40 to 0 through 0x20, and blue from 0x60 to 0xFF
  // through 0xAF.
  frameAt(50);
  for (Sprite* s : {front(7), back(7)}) {
    EXPECT_FLOAT_EQ(s->scaleW, 0.75f);
    EXPECT_FLOAT_EQ(s->scaleH, 2.0f);
    EXPECT_FLOAT_EQ(s->rotZ, -45.0f);
    EXPECT_EQ(s->alpha, 128);
    EXPECT_EQ(s->vertex[0][0].color, 0x80FFFFFFu);
    EXPECT_EQ(s->vertex[0][3].color, 0x80FFFFFFu);
    EXPECT_EQ(s->color, 0xFF5020AFu);
    EXPECT_EQ(s->maskValue[0], 44);
    EXPECT_EQ(s->maskValue[1], 200);
  }
  frameAt(100);
  for (Sprite* s : {front(7), back(7)}) {
    EXPECT_FLOAT_EQ(s->scaleW, 0.5f);
    EXPECT_FLOAT_EQ(s->scaleH, 3.0f);
    EXPECT_EQ(s->alpha, 0);
    EXPECT_EQ(s->vertex[0][0].color, 0x00FFFFFFu);
    EXPECT_EQ(s->color, 0xFF8000FFu);
    EXPECT_EQ(s->maskValue[1], 300);
  }
  EXPECT_EQ(slot(7).motionMask, 0u);
}

TEST_F(MotionTest, AnLListShowsOneCellPerEntry) {
  place(8, "cells.png", 24, 8, 0x20);  // three columns of 8x8 cells
  add(MOTION_L, 8, 0, 100, 0x100);
  add(MOTION_L, 8, 1, 100, 0x101);
  add(MOTION_L, 8, 2, 100, 0x101);
  auto u0 = [] { return (*spriteBuffer(8, 0))->vertex[0][0].u; };
  const float step = static_cast<float>(front(8)->width) / static_cast<float>(front(8)->textureWidth);
  struct Sample {
    uint32_t t;
    int cell;
  } samples[] = {{50, 0}, {100, 0}, {150, 1}, {200, 1}, {250, 2}, {300, 2}};
  // The frame that ends an entry still shows that entry's cell, so t = 100 gives cell 0 and the
  // next cell appears at 150.
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.t);
    frameAt(s.t);
    EXPECT_EQ((*spriteBuffer(8, 0))->cellIndex, s.cell);
    EXPECT_FLOAT_EQ(u0(), step * static_cast<float>(s.cell));
  }
  // An entry that is already over at its first step still shows its cell.
  add(MOTION_L, 8, 1, 2, 0x100);
  // The entry was added at 300 and lasts 2 ms, so this first step comes 98 ms after its end.
  frameAt(400);
  EXPECT_EQ((*spriteBuffer(8, 0))->cellIndex, 1);
  EXPECT_FLOAT_EQ(u0(), step);
}

TEST_F(MotionTest, DroppedEntriesLeaveTheListAndALoneDroppingEntryEndsIt) {
  place(9);
  add(MOTION_X, 9, 10, 100, 0x010);  // played once, then dropped
  add(MOTION_X, 9, 20, 100, 0x001);
  frameAt(100);
  EXPECT_EQ(listSize(MOTION_X, 9), 1u);
  frameAt(200);
  frameAt(250);
  // The second entry runs again from 10, the value where it first began, so half way is 15.
  EXPECT_FLOAT_EQ(front(9)->x, 15.0f);  // the endless rest repeats from its own start value
  EXPECT_EQ(listSize(MOTION_X, 9), 1u);
  EXPECT_TRUE(runs(MOTION_X, 9));

  add(MOTION_Y, 9, 5, 100, 0x010);  // endless, but dropped after its one play
  // Added at 250 for 100 ms, the entry is over by 350. The slot's pointer is checked now and the
  // list one frame later.
  frameAt(400);
  EXPECT_FLOAT_EQ(front(9)->y, 5.0f);
  EXPECT_FALSE(runs(MOTION_Y, 9));
  EXPECT_EQ(slot(9).motion[MOTION_Y], nullptr);
  frameAt(500);
  EXPECT_EQ(listSize(MOTION_Y, 9), 0u);
}

TEST_F(MotionTest, BadNumbersAndSpritesWithoutImageAddNothing) {
  place(10);
  struct Case {
    int n;
    const char* report;
  } cases[] = {{1000, "1000 スプライト番号が不正です"}, {-1, "-1 スプライト番号が不正です"},
               {11, "11 画像が読み込まれていません"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.n);
    reports().clear();
    add(MOTION_X, k.n, 10, 100, 0x100);
    add(MOTION_A, k.n, 10, 100, 0x100);
    EXPECT_TRUE(sawReport(k.report));
    // Each refused add reports once, and no map gets even an empty list for the number.
    EXPECT_EQ(reports().size(), 2u);
    for (MotionMap* map : g_apMotionMap) EXPECT_TRUE(map->empty());
  }
  // 11 is the one valid index among the cases, so its slot can be checked for leftovers.
  EXPECT_EQ(slot(11).motionMask, 0u);
  EXPECT_EQ(slot(11).deleteAtEnd, 0);
}

TEST_F(MotionTest, LongDurationsAndWideChangesStayInRange) {
  place(12);
  add(MOTION_X, 12, 1000, 0xFFFFFFFEu, 0x100);
  // The duration is far above INT_MAX, so elapsed time and duration have to be handled as
  // unsigned; half way gives 32 + 484 = 516.
  frameAt(0x7FFFFFFFu);  // half the time
  EXPECT_NEAR(front(12)->x, 32.0f + (1000.0f - 32.0f) / 2.0f, 1.0f);
  front(12)->y = back(12)->y = -2147483648.0f;
  add(MOTION_Y, 12, INT_MAX, 1000, 0x100, 0);
  add(MOTION_A, 12, 0, 0xFFFFFFFEu, 0x100, 2);
  frameAt(0x7FFFFFFFu + 500u);
  // The change from -2147483648 to INT_MAX does not fit in an int. Half way is close to 0, with a
  // wide tolerance for float rounding.
  EXPECT_NEAR(front(12)->y, 0.0f, 1000.0f);
  // After 500 ms of such a long fade, alpha has hardly moved; an overflow could take it to 0.
  EXPECT_GT(front(12)->alpha, 0);
}

TEST_F(MotionTest, ASpriteThatLostItsImageDropsItsMotions) {
  place(13);
  place(14);
  add(MOTION_X, 13, 10, 100, 0x100);
  add(MOTION_X, 14, 10, 100, 0x100);
  // Two ways to lose an image: sprite 13 loses its buffer and sprite 14 its name. Each has its own
  // report, but both drop the list and the running bit.
  destroySprite(spriteBuffer(13, 0));
  slot(14).name[0] = '\0';
  frameAt(50);
  EXPECT_TRUE(sawReport("13 画像が読み込まれていません(imList1)"));
  EXPECT_TRUE(sawReport("14 画像が読み込まれていません(imList2)"));
  EXPECT_EQ(listSize(MOTION_X, 13), 0u);
  EXPECT_EQ(listSize(MOTION_X, 14), 0u);
  EXPECT_EQ(slot(13).motionMask, 0u);
  EXPECT_EQ(slot(14).motionMask, 0u);
}

TEST_F(MotionTest, ADelayedSwitchHappensEvenWhenItsFirstFrameComesLate) {
  place(15);
  writePicture("b.png", 8, 8, 0xFF00FF00u);
  const int n = 15;
  ASSERT_EQ(switchSpriteImage(&n, "b.png", 0, 8, 8, 0, 500), 1);
  frameAt(100);
  EXPECT_STREQ(slot(15).name, "a.png");
  // No frame falls between start and end, so this one step has to begin the switch and complete
  // it.
  frameAt(600);  // due at 500, its 2 ms already over
  EXPECT_STREQ(slot(15).name, "b.png");
  EXPECT_EQ(front(15)->pixels[0], 0xFF00FF00u);
  EXPECT_EQ(slot(15).switchState, 0);
  EXPECT_FALSE(runs(MOTION_S, 15));
}

TEST_F(MotionTest, ACrossFadeWeighsTheTwoImagesAndEndsWithTheNewOneInFront) {
  place(16);
  writePicture("b.png", 8, 8, 0xFF00FF00u);
  const int n = 16;
  ASSERT_EQ(switchSpriteImage(&n, "b.png", 0, 8, 8, 200, 0), 1);
  EXPECT_EQ(slot(16).switchState, 1);
  EXPECT_EQ(slot(16).changeFlags, kChangeSwitch);
  commitSprite();  // the commit leaves a pending cross-fade alone
  EXPECT_EQ(front(16)->pixels[0], 0xFF0000FFu);
  frameAt(100);
  if (g_nPixelShaderVersion >= 2) {
    // The 200 ms fade lasts 202 ms in all: 100 x 256 / 202 = 126, and | 1 makes it 127. The low
    // bit keeps the state from being 0, which means no switch.
    EXPECT_EQ(slot(16).switchState, (100 * 256 / 202) | 1);
  }
  frameAt(250);
  EXPECT_EQ(slot(16).switchState, 0);
  EXPECT_EQ(front(16)->pixels[0], 0xFF00FF00u);
  EXPECT_EQ(slot(16).changeFlags & kChangeSwitch, 0u);
  EXPECT_FALSE(runs(MOTION_S, 16));
}

// Texel (0, 0) of a sprite's first texture.
uint32_t firstTexel(const Sprite* s) {
  gfx::Texture* t = s ? s->tileTexture[0] : nullptr;
  gfx::LockedRect lr{};
  // A missing or unreadable texture gives 0, which no opaque colour equals, so the comparisons
  // fail.
  if (!t || gfx::failed(t->lockRect(0, &lr, nullptr, 0))) return 0;
  const uint32_t texel = *static_cast<const uint32_t*>(lr.bits);
  t->unlockRect(0);
  return texel;
}

// The image library's cross-fade of two opaque pixels: from p towards q by k = 255 x weight / 256,
// red and blue in one word, green alone.
uint32_t crossFadeOpaque(uint32_t p, uint32_t q, int weight) {
  const uint32_t k = (255u * uint32_t(weight)) >> 8;
  // A falling channel wraps below zero and the last mask removes the excess. For weight 127, k is
  // 126, and blue going from 255 to 0 gives 129.
  const uint32_t rb = (((((q & 0xFF00FFu) - (p & 0xFF00FFu)) * k) >> 8) + (p & 0xFF00FFu)) & 0xFF00FFu;
  const int pg = int(p >> 8 & 0xFF), qg = int(q >> 8 & 0xFF);
  // floor rounds a falling green down as a right shift would, where an integer division would
  // round towards zero.
  const int g = pg + int(std::floor((qg - pg) * int(k) / 256.0));
  return 0xFF000000u | rb | uint32_t(g) << 8;
}

// Without pixel shaders the renderer cannot blend the two buffers: the S step mixes the old picture
// towards the new one itself, at the same odd weight, into the front's texture, and the end shows
// the new picture's texels in front.
TEST_F(MotionTest, WithoutPixelShadersTheStepMixesTheCrossFadeIntoTheFrontTexture) {
  // The destructor puts the shader version back even when a failed ASSERT leaves the test early;
  // saved is read before the 0 is written.
  struct ShaderVersion {
    int saved = g_nPixelShaderVersion;
    ~ShaderVersion() { g_nPixelShaderVersion = saved; }
  } restore;
  g_nPixelShaderVersion = 0;
  const uint32_t oldColour = 0xFF0000FFu, newColour = 0xFF00FF00u;
  writePicture("solid.png", 8, 8, oldColour);
  writePicture("b.png", 8, 8, newColour);
  const int n = 16;
  ASSERT_EQ(sp(n, "solid.png"), 1);
  commitSprite();
  ASSERT_EQ(switchSpriteImage(&n, "b.png", 0, 8, 8, 200, 0), 1);
  commitSprite();
  EXPECT_EQ(firstTexel(front(n)), oldColour);
  for (uint32_t t : {50u, 100u, 150u}) {
    SCOPED_TRACE(t);
    frameAt(t);
    // The weights are 63, 127 and 191.
    const int weight = int(t * 256 / 202) | 1;
    EXPECT_EQ(slot(n).switchState, weight);
    EXPECT_EQ(firstTexel(front(n)), crossFadeOpaque(oldColour, newColour, weight));
    EXPECT_EQ(front(n)->pixels[0], oldColour) << "the old picture stays the source of every step";
  }
  frameAt(250);
  EXPECT_EQ(slot(n).switchState, 0);
  EXPECT_EQ(firstTexel(front(n)), newColour);
  EXPECT_FALSE(runs(MOTION_S, n));
}

TEST_F(MotionTest, FinishingAllEndsAPendingCrossFadeWithTheNewImageInFront) {
  place(17);
  writePicture("b.png", 8, 8, 0xFF00FF00u);
  const int n = 17;
  ASSERT_EQ(switchSpriteImage(&n, "b.png", 0, 8, 8, 400, 0), 1);
  add(MOTION_X, 17, 5, 1000, 0x120);  // finite, deletes the sprite when it ends
  frameAt(100);
  ASSERT_NE(slot(17).switchState, 0);
  const int before = slot(17).bufferIndex;
  finishSpriteMotionAll(frontSprite(17), backSprite(17), &slot(17), 17);
  EXPECT_EQ(slot(17).switchState, 0);
  EXPECT_EQ(slot(17).motionMask, 0u);
  // The fade ends by swapping the buffers, so the index flips and the new image is in front, with
  // the finished x of 5.
  EXPECT_EQ(slot(17).bufferIndex, before ^ 1);
  EXPECT_EQ(front(17)->pixels[0], 0xFF00FF00u);
  EXPECT_FLOAT_EQ(front(17)->x, 5.0f);
  EXPECT_EQ(slot(17).changeFlags, kChangeDelete);  // the finished motion's delete still comes
}

TEST_F(MotionTest, RelinkedListsRunOnFromTheirStoredElapsedTime) {
  place(18);
  place(19);
  add(MOTION_X, 18, 132, 1000, 0x100);
  add(MOTION_X, 18, 0, 1000, 0x101);
  add(MOTION_X, 19, 50, 1000, 0x100);
  // As the save-state reader leaves them: elapsed times in startTime, no running entry.
  for (int n : {18, 19}) {
    slot(n).motion[MOTION_X] = nullptr;
    slot(n).motionMask = 0;
  }
  // Here startTime holds time already run; relinking turns it into a start on the clock, 3000 -
  // 500 = 2500.
  g_mapMotionX[18].front().startTime = 500;
  g_mapMotionX[19].front().startTime = 0;
  const uint32_t now = 1000 + 2000;
  relinkSpriteMotions(&g_mapMotionX, MOTION_X, &now);
  EXPECT_EQ(slot(18).motion[MOTION_X], &g_mapMotionX[18].front());
  EXPECT_TRUE(runs(MOTION_X, 18));
  EXPECT_TRUE(runs(MOTION_X, 19));
  EXPECT_EQ(g_mapMotionX[18].front().startTime, now - 500);
  // This sets the clock to 3000, the same as now, so no more time passes: sprite 18 is 500 ms in
  // and sprite 19 is still at its start.
  frameAt(2000);
  EXPECT_FLOAT_EQ(front(18)->x, 82.0f);  // half way from 32 to 132
  EXPECT_FLOAT_EQ(front(19)->x, 32.0f);
}

}  // namespace
