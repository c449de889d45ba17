// Sprite slots: loading into the back buffer, the commit's swaps, copies and deletes, group
// membership, the image switch and its size rule, masks, text slots and the reload buffer pair.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/engine_hooks.h"
#include "display/screen_modes.h"
#include "platform/gfx/gfx_device.h"
#include "savedata/save_state.h"
#include "slot_fixture.h"
#include "sprite/image_cache.h"
#include "sprite/image_loading.h"
#include "sprite/quake.h"
#include "sprite/text_sprite.h"

namespace {

// The first pixel the sprite's textures were written from.
uint32_t firstPixel(const Sprite* s) { return s && s->pixels ? s->pixels[0] : 0; }

// Level 0 of a texture as 32-bit values.
std::vector<uint32_t> texturePixels(gfx::Texture* t) {
  std::vector<uint32_t> out;
  gfx::LockedRect lr{};
  if (!t || gfx::failed(t->lockRect(0, &lr, nullptr, 0))) return out;
  out.resize(static_cast<size_t>(t->width()) * t->height());
  for (uint32_t y = 0; y < t->height(); ++y)
    std::memcpy(&out[y * t->width()], static_cast<uint8_t*>(lr.bits) + y * lr.pitch, t->width() * 4);
  t->unlockRect(0);
  return out;
}

bool inGroup(int group, int n) {
  auto g = g_mapSpriteChild.find(group);
  return g != g_mapSpriteChild.end() && g->second.count(n) != 0;
}

}  // namespace

TEST_F(SlotTest, ALoadShowsAtTheNextCommit) {
  writePicture("bg/a.png", 8, 4, 0xFF112233u);
  ASSERT_EQ(sp(5, "bg\\a.png"), 1);
  EXPECT_EQ(slot(5).changeFlags, kChangeImage);
  EXPECT_STREQ(slot(5).name, "bg/a.png");
  EXPECT_EQ(sourceKind(slot(5)), kSourceLoaded);
  ASSERT_NE(back(5), nullptr);
  ASSERT_NE(front(5), nullptr);  // made blank beside the new image
  EXPECT_EQ(front(5)->pixels, nullptr);
  EXPECT_TRUE(inGroup(0, 5));

  commitSprite();
  EXPECT_EQ(slot(5).bufferIndex, 1);
  EXPECT_EQ(slot(5).changeFlags, 0u);
  EXPECT_EQ(front(5)->imageWidth, 8);
  EXPECT_EQ(firstPixel(front(5)), 0xFF112233u);
  EXPECT_FLOAT_EQ(back(5)->x, 32.0f);  // both buffers carry the reset properties
  EXPECT_EQ(back(5)->alpha, 255);
}

TEST_F(SlotTest, PropertyChangeAloneCopiesAndImageChangeGoesWithIt) {
  writePicture("a.png", 8, 4, 0xFF0000FFu);
  writePicture("b.png", 6, 6, 0xFF00FF00u);
  ASSERT_EQ(sp(3, "a.png"), 1);
  commitSprite();
  const int index = slot(3).bufferIndex;

  // A property command writes the back buffer and flags 0x1: no swap, the front takes it.
  back(3)->alpha = 100;
  slot(3).changeFlags |= kChangeProperty;
  commitSprite();
  EXPECT_EQ(slot(3).bufferIndex, index);
  EXPECT_EQ(front(3)->alpha, 100);
  EXPECT_EQ(firstPixel(front(3)), 0xFF0000FFu);

  // A property change and a new image before one commit: nothing shows until the commit, then both.
  back(3)->x = 10.0f;
  slot(3).changeFlags |= kChangeProperty;
  ASSERT_EQ(sp(3, "b.png", 0), 1);
  EXPECT_EQ(slot(3).changeFlags, kChangeImage | kChangeReplace);
  EXPECT_FLOAT_EQ(front(3)->x, 32.0f);
  EXPECT_EQ(firstPixel(front(3)), 0xFF0000FFu);
  commitSprite();
  EXPECT_NE(slot(3).bufferIndex, index);
  EXPECT_FLOAT_EQ(front(3)->x, 10.0f);
  EXPECT_EQ(front(3)->alpha, 100);
  EXPECT_EQ(firstPixel(front(3)), 0xFF00FF00u);
  EXPECT_EQ(back(3)->pixels, nullptr);  // the old image was released
  EXPECT_EQ(back(3)->tileTexture[0], nullptr);
}

TEST_F(SlotTest, ANewImageKeepsThePlaceOfTheShownOne) {
  writePicture("a.png", 8, 4, 0xFF0000FFu);
  writePicture("b.png", 8, 4, 0xFF00FF00u);
  ASSERT_EQ(sp(7, "a.png"), 1);
  commitSprite();
  back(7)->x = 5.0f;
  back(7)->alpha = 40;
  slot(7).changeFlags |= kChangeProperty;
  commitSprite();
  ASSERT_EQ(sp(7, "b.png", 8), 1);
  EXPECT_EQ(back(7)->attributes, 8u);
  EXPECT_FLOAT_EQ(back(7)->x, 5.0f);
  EXPECT_EQ(back(7)->vertex[0][0].color, front(7)->vertex[0][0].color);
  commitSprite();
  EXPECT_EQ(firstPixel(front(7)), 0xFF00FF00u);
  EXPECT_EQ(front(7)->alpha, 40);
}

TEST_F(SlotTest, DeletingAGroupSpriteTakesItsMembersInTheSameCommit) {
  writePicture("a.png", 4, 4, 0xFF445566u);
  for (int n : {10, 11, 12, 13, 14}) ASSERT_EQ(sp(n, "a.png"), 1);
  commitSprite();
  // 11 and 12 are drawn into 10, 13 into 12 (nested); 14 stays on the screen.
  auto moveInto = [](int n, int group) {
    unlinkSpriteLayer(n, 0);
    front(n)->group = back(n)->group = group;
    linkSpriteLayer(n, group, 0);
  };
  moveInto(11, 10);
  moveInto(12, 10);
  moveInto(13, 12);
  static std::vector<int> forgotten;
  forgotten.clear();
  g_pfnForgetSpriteMotions = [](int n) { forgotten.push_back(n); };
  g_setSpriteQuake.insert(13);
  slot(10).changeFlags = kChangeDelete;
  slot(10).negative = 1;
  commitSprite();
  for (int n : {10, 11, 12, 13}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(*spriteBuffer(n, 0), nullptr);
    EXPECT_EQ(*spriteBuffer(n, 1), nullptr);
    EXPECT_EQ(slot(n).name[0], '\0');
    EXPECT_EQ(slot(n).changeFlags, 0u);
  }
  // Members before their group sprite, each once.
  EXPECT_EQ(forgotten, (std::vector<int>{11, 13, 12, 10}));
  EXPECT_EQ(g_setSpriteQuake.count(13), 0u);
  EXPECT_NE(front(14), nullptr);
  EXPECT_EQ(g_mapSpriteChild.count(10), 0u);  // emptied groups of deleted group sprites are dropped
  EXPECT_EQ(g_mapSpriteChild.count(12), 0u);
  EXPECT_EQ(g_mapSpriteLayer.count(10), 0u);
  EXPECT_EQ(slot(10).negative, 1);  // the load-time effects stay with the number
}

TEST_F(SlotTest, DeletingSpriteZeroLeavesTheScreenSprites) {
  writePicture("a.png", 4, 4, 0xFF445566u);
  for (int n : {0, 1, 2}) ASSERT_EQ(sp(n, "a.png"), 1);
  commitSprite();
  slot(0).changeFlags = kChangeDelete;
  commitSprite();
  EXPECT_EQ(front(0), nullptr);
  EXPECT_NE(front(1), nullptr);
  EXPECT_NE(front(2), nullptr);
  EXPECT_TRUE(inGroup(0, 1));
  EXPECT_TRUE(inGroup(0, 2));
}

TEST_F(SlotTest, GroupsWhoseGroupSpriteLeftTheScreenAreDropped) {
  writePicture("a.png", 4, 4, 0xFF445566u);
  for (int n : {20, 21, 30, 31}) ASSERT_EQ(sp(n, "a.png"), 1);
  commitSprite();
  unlinkSpriteLayer(21, 0);
  linkSpriteLayer(21, 20, 0);
  unlinkSpriteLayer(31, 0);
  linkSpriteLayer(31, 30, 0);
  // 30 moves into group 20: it is no longer a member of the screen, so its own group is dropped.
  unlinkSpriteLayer(30, 0);
  linkSpriteLayer(30, 20, 0);
  commitSprite();
  EXPECT_EQ(g_mapSpriteChild.count(20), 1u);
  EXPECT_EQ(g_mapSpriteChild.count(30), 0u);
  EXPECT_EQ(g_mapSpriteLayer.count(30), 0u);
}

TEST_F(SlotTest, AScreenSizeChangeMarksEveryGroupMemberInBothBuffers) {
  writePicture("a.png", 4, 4, 0xFF445566u);
  for (int n : {40, 41, 42, 43}) ASSERT_EQ(sp(n, "a.png"), 1);
  commitSprite();
  for (auto [n, group] : {std::pair{41, 40}, std::pair{43, 41}}) {
    unlinkSpriteLayer(n, 0);
    front(n)->group = back(n)->group = group;
    linkSpriteLayer(n, group, 0);
  }
  for (int n : {40, 41, 42, 43}) front(n)->dirty = back(n)->dirty = 0;
  markChildSpritesDirty();
  for (int n : {41, 43}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(front(n)->dirty, 1);
    EXPECT_EQ(back(n)->dirty, 1);
  }
  for (int n : {40, 42}) EXPECT_EQ(front(n)->dirty + back(n)->dirty, 0) << n;
}

// A new screen shape (the aspect switch) needs every sprite's matrices made again, in both buffers:
// matrices made for 16:9 would stretch the picture of a 4:3 screen.
TEST_F(SlotTest, AnAspectChangeMarksEverySpriteInBothBuffers) {
  writePicture("a.png", 4, 4, 0xFF445566u);
  for (int n : {0, 7, 500, 999}) ASSERT_EQ(sp(n, "a.png"), 1);
  commitSprite();
  for (int n : {0, 7, 500, 999}) front(n)->dirty = back(n)->dirty = 0;
  markAllSpritesDirty();
  for (int n : {0, 7, 500, 999}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(front(n)->dirty, 1);
    EXPECT_EQ(back(n)->dirty, 1);
  }
}

TEST_F(SlotTest, EffectsSetBeforeALoadApplyToEveryLaterImage) {
  writePicture("a.png", 4, 4, 0xFF102030u);
  slot(4).negative = 1;
  ASSERT_EQ(sp(4, "a.png"), 1);
  commitSprite();
  EXPECT_EQ(firstPixel(front(4)), 0xFFEFDFCFu);
  slot(4).changeFlags = kChangeDelete;
  commitSprite();
  EXPECT_EQ(front(4), nullptr);
  ASSERT_EQ(sp(4, "a.png"), 1);
  commitSprite();
  EXPECT_EQ(firstPixel(front(4)), 0xFFEFDFCFu);
}

TEST_F(SlotTest, ALoadAfterAPendingDeleteReplacesTheSprite) {
  writePicture("a.png", 4, 4, 0xFF0000FFu);
  writePicture("b.png", 6, 2, 0xFF00FF00u);
  ASSERT_EQ(sp(8, "a.png"), 1);
  commitSprite();
  ASSERT_EQ(sp(9, "a.png"), 1);
  commitSprite();
  // 8 is drawn into group 9 with an anchor and an order of its own.
  unlinkSpriteLayer(8, 0);
  front(8)->group = back(8)->group = 9;
  linkSpriteLayer(8, 9, 2);
  slot(8).drawOrder = 2;
  back(8)->x = 3.0f;
  setSpritePosition(backSprite(8), 0, 0);
  slot(8).changeFlags = kChangeDelete;
  ASSERT_EQ(sp(8, "b.png", 0), 1);
  EXPECT_EQ(slot(8).changeFlags, kChangeImage | kChangeReplace);
  commitSprite();
  ASSERT_NE(front(8), nullptr);
  EXPECT_EQ(firstPixel(front(8)), 0xFF00FF00u);
  EXPECT_FLOAT_EQ(front(8)->x, 32.0f);
  EXPECT_EQ(front(8)->anchorX, 1);
  EXPECT_EQ(front(8)->group, 0);
  EXPECT_EQ(slot(8).drawOrder, 0);
  EXPECT_TRUE(inGroup(0, 8));
  EXPECT_FALSE(inGroup(9, 8));  // drawn once, on the screen
  EXPECT_EQ(g_mapSpriteChild[0][8], 8);
}

TEST_F(SlotTest, DeleteAtEndRetiresTheSpriteBeforeANewImage) {
  writePicture("a.png", 4, 4, 0xFF0000FFu);
  ASSERT_EQ(sp(6, "a.png"), 1);
  commitSprite();
  slot(6).deleteAtEnd = 1;
  back(6)->x = 1.0f;
  ASSERT_EQ(sp(6, "a.png"), 1);
  EXPECT_EQ(slot(6).deleteAtEnd, 0);
  commitSprite();
  EXPECT_FLOAT_EQ(front(6)->x, 32.0f);  // a fresh sprite, not the retired one's place
}

TEST_F(SlotTest, JumpModeMakesABlankWithoutReadingTheFile) {
  g_nRestoreMode = 1;
  ASSERT_EQ(sp(12, "missing.png", 0, 0x21), 1);
  EXPECT_TRUE(reports().empty());
  ASSERT_NE(back(12), nullptr);
  EXPECT_EQ(back(12)->cellCode, 0x21);
  EXPECT_EQ(back(12)->pixels, nullptr);
  commitSprite();
  EXPECT_STREQ(slot(12).name, "missing.png");
}

TEST_F(SlotTest, AMissingImageLeavesTheSlotAlone) {
  writePicture("a.png", 4, 4, 0xFF0000FFu);
  ASSERT_EQ(sp(2, "a.png"), 1);
  commitSprite();
  EXPECT_EQ(sp(2, "nothing.png"), 0);
  EXPECT_STREQ(slot(2).name, "a.png");
  EXPECT_EQ(slot(2).changeFlags, 0u);
  EXPECT_EQ(firstPixel(front(2)), 0xFF0000FFu);
  int bad = 1000;
  EXPECT_EQ(loadSprite(&bad, nullptr, "a.png", 0, 0), 0);
  EXPECT_TRUE(sawReport("1000 スプライト番号が不正です"));
}

TEST_F(SlotTest, ImageSwitchNeedsTheShownSize) {
  writePicture("a.png", 8, 4, 0xFF0000FFu);
  writePicture("small.png", 4, 2, 0xFF00FF00u);
  ASSERT_EQ(sp(5, "a.png"), 1);
  commitSprite();
  int n = 5;
  // A canvas of another size than the shown image is refused and the image stays.
  EXPECT_EQ(switchSpriteImage(&n, "small.png", 0, 10, 10, 0, 0), 0);
  EXPECT_TRUE(sawReport("5 切り替え前の画像サイズと違います２"));
  EXPECT_STREQ(slot(5).name, "a.png");
  EXPECT_EQ(slot(5).changeFlags, 0u);

  // The shown size: the picture stands centred on the bottom of a transparent canvas.
  ASSERT_EQ(switchSpriteImage(&n, "small.png", 0, 8, 4, 0, 0), 1);
  EXPECT_EQ(sourceKind(slot(5)), kSourceSwitched);
  EXPECT_EQ(slot(5).changeFlags, kChangeImage);
  EXPECT_EQ(back(5)->imageLeft, 2);
  EXPECT_EQ(back(5)->imageTop, 2);
  commitSprite();
  ASSERT_NE(front(5)->pixels, nullptr);
  EXPECT_EQ(front(5)->pixels[0], 0u);
  EXPECT_EQ(front(5)->pixels[2 * 8 + 2], 0xFF00FF00u);
  EXPECT_EQ(front(5)->pixels[3 * 8 + 5], 0xFF00FF00u);
  EXPECT_EQ(front(5)->pixels[3 * 8 + 6], 0u);
  EXPECT_EQ(back(5)->pixels, nullptr);  // a switched image never lingers in the back buffer

  // While a cross-fade is pending its switch ends first; the size rule then holds for its image.
  slot(5).switchState = 1;
  slot(5).changeFlags = kChangeSwitch;
  const int index = slot(5).bufferIndex;
  EXPECT_EQ(switchSpriteImage(&n, "small.png", 0, 10, 10, 0, 0), 0);
  EXPECT_TRUE(sawReport("5 切り替え前の画像サイズと違います１"));
  EXPECT_EQ(slot(5).switchState, 0);
  EXPECT_NE(slot(5).bufferIndex, index);
}

TEST_F(SlotTest, CrossFadeAndDelayGoThroughMotionS) {
  struct Added {
    int type, n, end, second;
    uint32_t duration;
    int easing;
    uint32_t flags;
  };
  static std::vector<Added> added;
  static std::vector<std::string> queued;
  static uint32_t queuedStart;
  added.clear();
  queued.clear();
  g_pfnAddSpriteMotion = [](int type, int n, int end, int second, uint32_t duration, int easing,
                            uint32_t flags) {
    added.push_back({type, n, end, second, duration, easing, flags});
    g_aSpriteSlot[n].motionMask |= 1u << type;
  };
  g_pfnQueueSpriteSwitch = [](int n, uint32_t start, uint32_t duration, const char* path) {
    queuedStart = start;
    queued.push_back(std::to_string(n) + ":" + std::to_string(duration) + ":" + path);
  };
  writePicture("a.png", 8, 4, 0xFF0000FFu);
  writePicture("b.png", 8, 4, 0xFF00FF00u);
  ASSERT_EQ(sp(5, "a.png"), 1);
  commitSprite();
  int n = 5;
  ASSERT_EQ(switchSpriteImage(&n, "b.png", 0, 8, 4, 300, 0), 1);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].type, kMotionS);
  EXPECT_EQ(added[0].end, 256);
  EXPECT_EQ(added[0].second, 1);
  EXPECT_EQ(added[0].duration, 302u);
  EXPECT_EQ(added[0].flags, 0x110u);
  EXPECT_EQ(slot(5).changeFlags, kChangeSwitch);
  EXPECT_EQ(slot(5).switchState, 1);
  const int index = slot(5).bufferIndex;
  commitSprite();  // the cross-fade swaps by itself
  EXPECT_EQ(slot(5).bufferIndex, index);
  EXPECT_EQ(slot(5).changeFlags, kChangeSwitch);

  // A delayed switch only queues its entry (the S list already runs: no placeholder).
  added.clear();
  ASSERT_EQ(switchSpriteImage(&n, "x\\b.png", 0, 8, 4, 100, 250), 1);
  EXPECT_TRUE(added.empty());
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0], "5:102:x/b.png");
  EXPECT_EQ(queuedStart, s_now + 250);
  EXPECT_STREQ(slot(5).name, "b.png");
}

TEST_F(SlotTest, MaskSmallerThanTheSpriteIsCentredOnTransparency) {
  writePicture("a.png", 8, 8, 0xFF0000FFu);
  writePicture("m.png", 4, 2, 0xFF808080u);
  ASSERT_EQ(sp(1, "a.png"), 1);
  commitSprite();
  ASSERT_EQ(loadTexture2("m.png", frontSprite(1), 0, 0), 1);
  gfx::Texture* mask = front(1)->maskTexture[0];
  ASSERT_NE(mask, nullptr);
  std::vector<uint32_t> px = texturePixels(mask);
  ASSERT_GE(px.size(), 64u);
  const int tw = static_cast<int>(mask->width());
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 2 && x < 6 && y >= 3 && y < 5;
      ASSERT_EQ(px[y * tw + x], inside ? 0xFF808080u : 0u) << x << "," << y;
    }
  // An offset moves it; a missing mask fails with the loader's report only.
  ASSERT_EQ(loadTexture2("m.png", frontSprite(1), -2, 3), 1);
  px = texturePixels(front(1)->maskTexture[0]);
  EXPECT_EQ(px[6 * tw + 0], 0xFF808080u);
  EXPECT_EQ(px[3 * tw + 2], 0u);
  EXPECT_EQ(loadTexture2("none.png", frontSprite(1), 0, 0), 0);
}

TEST_F(SlotTest, TextSlotTakesTheStyle) {
  // The program's first style, whatever tests of other suites in this process set meanwhile.
  const TextSpriteStyle before = g_textSpriteStyle;
  g_textSpriteStyle = TextSpriteStyle{"ＭＳ ゴシック", 26, 14, {0xFFFFFFu, 0xFFFFFFu, 0u}};
  SpriteSlot s{};
  g_fResolutionScale = 1.5f;
  setTextSpriteSlot(&s, "こんにちは");
  EXPECT_STREQ(s.name, "こんにちは");
  EXPECT_STREQ(s.fontFace, "ＭＳ ゴシック");
  EXPECT_EQ(s.fontSize, 39);
  EXPECT_EQ(s.fontStyle, 14);
  EXPECT_EQ(s.textColor[0], 0xFFFFFFu);
  EXPECT_EQ(s.textColor[2], 0u);
  // A text too long for the name: the name holds what fits, the slot keeps the whole text.
  std::string longText = std::string(127, 'a') + "b";
  SpriteSlot& table = slot(12);
  setTextSpriteSlot(&table, longText.c_str());
  EXPECT_EQ(std::string(table.name), std::string(127, 'a'));
  EXPECT_EQ(spriteText(&table), longText);
  setTextSpriteSlot(&table, "c");
  EXPECT_EQ(spriteText(&table), "c");
  g_textSpriteStyle.size = 25;
  g_fResolutionScale = 0.5f;
  setTextSpriteSlot(&s, "b");
  EXPECT_EQ(s.fontSize, 13);  // 12.5 rounds up
  g_textSpriteStyle = before;
}

TEST_F(SlotTest, ReloadedBufferMakesItsPairAndShowsAtTheCommit) {
  writePicture("a.png", 4, 4, 0xFF0000FFu);
  SpriteSlot& s = slot(40);
  s.drawOrder = -1;
  Sprite** f = spriteBuffer(40, 0);
  ASSERT_EQ(loadSpriteImage("a.png", f, slotLoadSettings(s), 0, 0), 1);
  resetSpriteProperty(f, 0);
  (*f)->alpha = 128;
  (*f)->x = 7.0f;
  int n = 40;
  ASSERT_EQ(allocSpriteBuffer(f, spriteBuffer(40, 1), &s, &n, 0), 1);
  EXPECT_EQ(s.bufferIndex, 1);
  EXPECT_EQ(s.changeFlags, kChangeImage);
  EXPECT_EQ(g_mapSpriteChild[0][40], 40 - 1024);
  Sprite* b = *spriteBuffer(40, 1);
  ASSERT_NE(b, nullptr);
  EXPECT_FLOAT_EQ(b->x, 7.0f);
  EXPECT_EQ(b->vertex[0][0].color, 0x80FFFFFFu);
  commitSprite();
  EXPECT_EQ(front(40), *f);
  EXPECT_EQ(firstPixel(front(40)), 0xFF0000FFu);
}

TEST_F(SlotTest, JumpModeSwitchShowsItsBlankAtTheNextCommit) {
  static int motions;
  motions = 0;
  g_pfnAddSpriteMotion = [](int, int, int, int, uint32_t, int, uint32_t) { ++motions; };
  writePicture("a.png", 8, 4, 0xFF0000FFu);
  ASSERT_EQ(sp(5, "a.png"), 1);
  commitSprite();
  g_nRestoreMode = 1;
  int n = 5;
  // No motion would ever end a cross-fade while replaying, so none is started.
  ASSERT_EQ(switchSpriteImage(&n, "b.png", 0, 8, 4, 500, 0), 1);
  EXPECT_EQ(motions, 0);
  EXPECT_EQ(slot(5).switchState, 0);
  commitSprite();
  EXPECT_EQ(slot(5).changeFlags, 0u);
  EXPECT_EQ(front(5)->pixels, nullptr);  // the blank stands in for the image
  EXPECT_EQ(front(5)->imageWidth, 8);
  EXPECT_STREQ(slot(5).name, "b.png");
  EXPECT_EQ(sourceKind(slot(5)), kSourceSwitched);
}

TEST_F(SlotTest, ClearingEverythingLeavesNoSpriteImageOrThumbnail) {
  writePicture("a.png", 4, 4, 0xFF0000FFu);
  ASSERT_EQ(sp(1, "a.png"), 1);
  ASSERT_EQ(sp(2, "a.png"), 1);
  commitSprite();
  g_nRestoreMode = 1;
  ASSERT_EQ(makeScreenShot(16, 12, 0), 1);
  g_setSpriteQuake.insert(2);
  EXPECT_GT(getCacheCount(), 0u);
  clearSpriteAll();
  for (int n : {1, 2}) {
    EXPECT_EQ(*spriteBuffer(n, 0), nullptr);
    EXPECT_EQ(*spriteBuffer(n, 1), nullptr);
  }
  EXPECT_TRUE(g_mapSpriteChild.empty());
  EXPECT_TRUE(g_mapSpriteLayer.empty());
  EXPECT_TRUE(g_setSpriteQuake.empty());
  EXPECT_EQ(getCacheCount(), 0u);
  EXPECT_EQ(g_pScreenShot, nullptr);
}
