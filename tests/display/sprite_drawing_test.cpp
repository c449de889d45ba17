// The scene drawing read back from the render target: layers and groups, draw order around the
// message text, the new scene of a transition, masks, tiles, transforms, cross-fades and effect 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "commands/command_registry.h"
#include "core/crc.h"
#include "display/frame.h"
#include "display/render_settings.h"
#include "display/renderer_device.h"
#include "display/screen_effects.h"
#include "display/screen_modes.h"
#include "display/sprite_drawing.h"
#include "display/textures.h"
#include "image/blend.h"
#include "renderer_fixture.h"
#include "scene_fixture.h"
#include "savedata/save_state.h"
#include "savedata/settings_store.h"
#include "sprite/quake.h"
#include "sprite/sprite_slots.h"
#include "support/test_colours.h"

using namespace gfx;

namespace {

using namespace scene;

// The stand-in message text: a white band over rows 16 to 23 of the whole width.
int g_textCalls;
float g_textOffset[2];
void drawWhiteBand(float dx, float dy) {
  ++g_textCalls;
  g_textOffset[0] = dx;
  g_textOffset[1] = dy;
  struct V {
    float x, y, z, rhw;
    uint32_t c;
    float u, v;
  } quad[4] = {{-0.5f, 15.5f, 0, 1, kWhite, 0, 0},
               {static_cast<float>(g_nScreenWidth) - 0.5f, 15.5f, 0, 1, kWhite, 1, 0},
               {-0.5f, 23.5f, 0, 1, kWhite, 0, 1},
               {static_cast<float>(g_nScreenWidth) - 0.5f, 23.5f, 0, 1, kWhite, 1, 1}};
  Device* d = g_pD3DDevice;
  d->setPixelShader(nullptr);
  d->setFVF(FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1);
  d->setTexture(0, nullptr);
  d->drawPrimitiveUP(PT_TRIANGLESTRIP, 2, quad, sizeof(V));
}

class SpriteDrawingTest : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    initImageTables();  // the rule ramps, as the program's start-up builds them
    resetSprites();
    g_nWindowVisible = 0;
    g_pfnDrawMessageText = drawWhiteBand;
    g_textCalls = 0;
    g_nEffectSkip = 0;
    setScreen(64, 48);
  }
  void TearDown() override {
    resetSprites();
    g_pfnDrawMessageText = nullptr;
    g_nWindowVisible = 0;
    RendererTest::TearDown();
  }
  std::vector<uint32_t> drawFrame(int newScene) {
    g_pD3DDevice->setRenderTarget(0, g_pRenderTarget);
    g_pD3DDevice->clear(0, nullptr, CLEAR_TARGET, kBlack, 1.0f, 0);
    drawScene(newScene, &g_pRenderTarget);
    return readSurface(g_pRenderTarget);
  }
};

}  // namespace

TEST_F(SpriteDrawingTest, OrdersAroundTheMessageText) {
  ASSERT_EQ(start(), 1);
  makeImage(10, 0, 16, 16, solid(kRed), 20, 24);     // x 12..27
  makeImage(5, 0, 16, 16, solid(kGreen), 28, 24);    // x 20..35, lower number: in front of 10
  makeImage(7, 0, 16, 16, solid(kBlue), 36, 24);     // x 28..43, order 1: behind both
  makeImage(3, 0, 16, 16, solid(kYellow), 52, 24);   // x 44..59, order -1: in front of the text
  makeImage(50, 0, 8, 8, solid(kMagenta), 56, 8);    // a message-window sprite, x 52..59, y 4..11
  (*spriteBuffer(50, 0))->attributes = kSpriteMessageLayer;
  place(10, 0, 0);
  place(5, 0, 0);
  place(7, 0, 1);
  place(3, 0, -1);
  place(50, 0, 0);
  struct Case {
    int windowVisible;
    bool text, messageSprite;
  } cases[] = {{0, false, false}, {1, false, true}, {2, true, false}, {3, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.windowVisible);
    g_nWindowVisible = c.windowVisible;
    g_textCalls = 0;
    std::vector<uint32_t> f = drawFrame(0);
    ASSERT_FALSE(f.empty());
    // Below the text band: the sprites alone.
    EXPECT_EQ(at(f, 16, 28), kRed);
    EXPECT_EQ(at(f, 24, 28), kGreen);
    EXPECT_EQ(at(f, 32, 28), kGreen);
    EXPECT_EQ(at(f, 40, 28), kBlue);
    EXPECT_EQ(at(f, 52, 28), kYellow);
    EXPECT_EQ(at(f, 62, 28), kBlack);
    // In the band: the text covers orders 0 and up; order -1 stays in front.
    const uint32_t covered = c.text ? kWhite : kRed;
    EXPECT_EQ(at(f, 16, 20), covered);
    EXPECT_EQ(at(f, 40, 20), c.text ? kWhite : kBlue);
    EXPECT_EQ(at(f, 2, 20), c.text ? kWhite : kBlack);
    EXPECT_EQ(at(f, 52, 20), kYellow);
    EXPECT_EQ(at(f, 56, 8), c.messageSprite ? kMagenta : kBlack);
    EXPECT_EQ(g_textCalls, c.text ? 1 : 0);
  }
}

TEST_F(SpriteDrawingTest, MessageTextFollowsTheScreenQuakeUnlessEffectsAreSkipped) {
  ASSERT_EQ(start(), 1);
  g_nWindowVisible = 2;
  g_screenQuakeX.offset = 3.0f;
  g_screenQuakeY.offset = -2.0f;
  struct Case {
    int target, effectSkip;
    float dx, dy;
  } cases[] = {{2, 0, 3.0f, -2.0f}, {1, 0, 0, 0}, {2, 1, 0, 0}, {3, 2, 3.0f, -2.0f}};
  for (const Case& c : cases) {
    g_nScreenQuakeTarget = c.target;
    g_nEffectSkip = c.effectSkip;
    drawFrame(0);
    EXPECT_EQ(g_textOffset[0], c.dx) << c.target << " " << c.effectSkip;
    EXPECT_EQ(g_textOffset[1], c.dy) << c.target << " " << c.effectSkip;
  }
  g_screenQuakeX.offset = g_screenQuakeY.offset = 0;
  g_nScreenQuakeTarget = 0;
}

TEST_F(SpriteDrawingTest, GroupMembersAreDrawnIntoTheGroupTexture) {
  ASSERT_EQ(start(), 1);
  Sprite** group = spriteBuffer(20, 0);
  ASSERT_EQ(createSpriteScaled(group, 16, 16, 0), 1);
  resetSpriteProperty(group, 0);
  (*group)->x = 48;
  (*group)->y = 36;  // covers 40..55 x 28..43
  place(20, 0, 0);
  makeImage(21, 0, 8, 8, solid(kCyan), 4, 4);   // group pixels 0..7
  makeImage(22, 0, 8, 8, solid(kRed), 8, 12);   // group pixels 4..11 x 8..15, behind 21 where they meet
  place(21, 20, 0);
  place(22, 20, 1);
  makeImage(2, 0, 8, 8, solid(kGreen), 8, 8);   // on the screen
  place(2, 0, 0);
  // A layer whose group sprite does not exist is reported and skipped.
  linkSpriteLayer(23, 30, 0);
  std::vector<uint32_t> f = drawFrame(0);
  ASSERT_FALSE(f.empty());
  EXPECT_EQ(at(f, 42, 30), kCyan);
  EXPECT_EQ(at(f, 46, 38), kRed);
  EXPECT_EQ(at(f, 53, 41), kBlack);  // the rest of the group texture is transparent
  EXPECT_EQ(at(f, 8, 8), kGreen);
  EXPECT_EQ(at(f, 20, 20), kBlack);
  EXPECT_TRUE(sawMessage("RenderTextureA 30 Not Found"));
  // The screen is the target again after the group layers.
  Surface* target = nullptr;
  g_pD3DDevice->getRenderTarget(0, &target);
  EXPECT_EQ(target, g_pRenderTarget);
  if (target) target->release();

  // Around a device reset the group texture is released and made again; SetRenderTarget2 finds it.
  releaseRenderTargetSprites();
  EXPECT_EQ((*group)->renderSurface, nullptr);
  EXPECT_EQ((*group)->tileTexture[0], nullptr);
  recreateRenderTargetSprites();
  ASSERT_NE((*group)->renderSurface, nullptr);
  EXPECT_EQ((*group)->tileTexture[0], (*group)->renderTexture);
  Surface* found = nullptr;
  EXPECT_EQ(g_pfnFindSpriteRenderSurface(20, &found), 1);
  EXPECT_EQ(found, (*group)->renderSurface);
  EXPECT_EQ(g_pfnFindSpriteRenderSurface(99, &found), 0);
  f = drawFrame(0);
  EXPECT_EQ(at(f, 42, 30), kCyan);
}

TEST_F(SpriteDrawingTest, ImageSpriteUsedAsAGroupKeepsItsPictureOverAReset) {
  ASSERT_EQ(start(), 1);
  makeImage(20, 0, 16, 16, solid(kGreen), 32, 24);
  place(20, 0, 0);
  makeImage(21, 0, 8, 8, solid(kRed), 4, 4);
  place(21, 20, 0);
  Texture* picture = (*spriteBuffer(20, 0))->tileTexture[0];
  releaseRenderTargetSprites();
  recreateRenderTargetSprites();
  EXPECT_EQ((*spriteBuffer(20, 0))->tileTexture[0], picture);
  std::vector<uint32_t> f = drawFrame(0);
  EXPECT_EQ(at(f, 32, 24), kGreen);
}

TEST_F(SpriteDrawingTest, NewSceneShowsPendingImagesButNotDeletes) {
  ASSERT_EQ(start(), 1);
  // 1: a new image is pending.
  makeImage(1, 0, 8, 8, solid(kRed), 8, 24);
  makeImage(1, 1, 8, 8, solid(kGreen), 8, 24);
  g_aSpriteSlot[1].changeFlags = kChangeImage;
  // 2: a delete is pending.
  makeImage(2, 0, 8, 8, solid(kRed), 24, 24);
  g_aSpriteSlot[2].changeFlags = kChangeDelete;
  // 3: only a property (the position) changed; the pending buffer's own texture must not show.
  makeImage(3, 0, 8, 8, solid(kRed), 40, 8);
  makeImage(3, 1, 8, 8, solid(kBlue), 40, 32);
  g_aSpriteSlot[3].changeFlags = kChangeProperty;
  // 4 and 5: alpha 0 in the buffer a scene shows draws nothing.
  makeImage(4, 0, 8, 8, solid(kWhite), 56, 8);
  makeImage(4, 1, 8, 8, solid(kWhite), 56, 8);
  (*spriteBuffer(4, 1))->alpha = 0;
  g_aSpriteSlot[4].changeFlags = kChangeProperty;
  makeImage(5, 0, 8, 8, solid(kWhite), 56, 32);
  makeImage(5, 1, 8, 8, solid(kWhite), 56, 32);
  (*spriteBuffer(5, 0))->alpha = 0;
  g_aSpriteSlot[5].changeFlags = kChangeImage;
  // 6: nothing pending; the back buffer's stale picture stays out of both scenes.
  makeImage(6, 0, 8, 8, solid(kRed), 8, 8);
  makeImage(6, 1, 8, 8, solid(kBlue), 8, 8);
  for (int n = 1; n <= 6; ++n) place(n, 0, 0);
  struct Probe {
    const char* name;
    int x, y;
    uint32_t oldScene, newScene;
  } probes[] = {
      {"pending image", 8, 24, kRed, kGreen},
      {"pending delete", 24, 24, kRed, kBlack},
      {"property change, old place", 40, 8, kRed, kBlack},
      {"property change, new place with the current texture", 40, 32, kBlack, kRed},
      {"alpha 0 pending", 56, 8, kWhite, kBlack},
      {"alpha 0 current", 56, 32, kBlack, kWhite},
      {"nothing pending", 8, 8, kRed, kRed},
  };
  std::vector<uint32_t> oldFrame = drawFrame(0);
  std::vector<uint32_t> newFrame = drawFrame(1);
  ASSERT_FALSE(oldFrame.empty());
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(at(oldFrame, p.x, p.y), p.oldScene);
    EXPECT_EQ(at(newFrame, p.x, p.y), p.newScene);
  }
}

namespace {

struct MaskCase {
  const char* name;
  int pixelShader;
  uint32_t mask;
  int factor, forward, progress;
  int red;  // expected red channel over black
};

}  // namespace

// The shader path, the processor's ramp path, and the ramp path on 16-bit textures.
struct MaskPath {
  int pixelShader;
  bool sixteenBit;
  const char* name;
};

class MaskDrawingTest : public SpriteDrawingTest, public ::testing::WithParamInterface<MaskPath> {};

TEST_P(MaskDrawingTest, MaskRampFollowsProgressAndDirection) {
  const int pixelShader = GetParam().pixelShader;
  adapterHooks().pixelShaderMajor = pixelShader;
  g_nColorMode = GetParam().sixteenBit ? 1 : 0;
  ASSERT_EQ(start(), 1);
  ASSERT_EQ(g_nPixelShaderVersion >= 2, pixelShader >= 2);
  ASSERT_EQ(g_nTextureFormat, GetParam().sixteenBit ? FMT_A4R4G4B4 : FMT_A8R8G8B8);
  // Four bits of alpha and five of red leave the half-way case near, not at, one half.
  const int tolerance = GetParam().sixteenBit ? 20 : 3;
  const MaskCase cases[] = {
      {"forward, start: hidden", pixelShader, kWhite, 64, 1, 0, 0},
      {"forward, end: shown", pixelShader, kWhite, 64, 1, 512, 255},
      {"backward, start: shown", pixelShader, kWhite, 64, 0, 0, 255},
      {"backward, end: hidden", pixelShader, kWhite, 64, 0, 512, 0},
      {"hard edge shows at once", pixelShader, kWhite, 0, 1, 0, 255},
      {"grey half way: half", pixelShader, 0xFF808080u, 255, 1, 256, 127},
      {"edge and progress past the ramp are held at its ends", pixelShader, kWhite, 5000, 1, 1023, 255},
      {"negative edge and progress", pixelShader, kWhite, -7, 0, -3, 0},
  };
  Sprite* s = makeImage(1, 0, 16, 16, solid(kRed), 32, 24);
  place(1, 0, 0);
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> mask(16 * 16, c.mask);
    int w = 16, h = 16;
    for (Texture*& t : s->maskTexture)
      if (t) {
        t->release();
        t = nullptr;
      }
    ASSERT_EQ(createSpriteTexture(spriteBuffer(1, 0), mask.data(), &w, &h), 1);
    s->maskMode = c.factor;
    s->maskValue[0] = c.forward;
    s->maskValue[1] = c.progress;
    std::vector<uint32_t> f = drawFrame(0);
    ASSERT_FALSE(f.empty());
    const int red = static_cast<int>((at(f, 32, 24) >> 16) & 0xFF);
    EXPECT_NEAR(red, c.red, tolerance);
    EXPECT_EQ(at(f, 32, 24) & 0xFFFF, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(ShaderAndRamp, MaskDrawingTest,
                         ::testing::Values(MaskPath{3, false, "Shader"}, MaskPath{0, false, "Ramp"},
                                           MaskPath{0, true, "Ramp16"}),
                         [](const ::testing::TestParamInfo<MaskPath>& info) { return std::string(info.param.name); });

TEST_F(SpriteDrawingTest, LargePictureCutIntoTilesIsDrawnExactly) {
  setScreen(1000, 600);
  g_nTextureMax = 256;
  ASSERT_EQ(start(), 1);
  ASSERT_EQ(g_nTileMax, 256);
  auto pixel = [](int x, int y) {
    return 0xFF000000u | (static_cast<uint32_t>(x * 7 + y) & 0xFF) << 16 | (static_cast<uint32_t>(x ^ y) & 0xFF) << 8 |
           (static_cast<uint32_t>(y * 3) & 0xFF);
  };
  Sprite* s = makeImage(1, 0, 1000, 600, pixel, 500, 300);
  EXPECT_EQ(s->tilesAcross, 4);
  EXPECT_EQ(s->tilesDown, 3);
  place(1, 0, 0);
  std::vector<uint32_t> f = drawFrame(0);
  ASSERT_EQ(f.size(), 1000u * 600u);
  int wrong = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 1000; ++x)
      if (at(f, x, y) != pixel(x, y) && wrong++ == 0) {
        firstX = x;
        firstY = y;
      }
  if (wrong) dump("tiles_drawn", f, 1000, 600);
  EXPECT_EQ(wrong, 0) << "first at " << firstX << "," << firstY;
}

TEST_F(SpriteDrawingTest, RotatedSpriteTurnsAboutItsAnchor) {
  ASSERT_EQ(start(), 1);
  // 20 x 10: top-left quarter red, top-right green, bottom half blue.
  Sprite* s = makeImage(1, 0, 20, 10, [](int x, int y) { return y >= 5 ? kBlue : x < 10 ? kRed : kGreen; }, 32, 30);
  setSpritePosition(spriteBuffer(1, 0), 0, 0);  // the top-left corner at (32, 30)
  place(1, 0, 0);
  struct Probe {
    int x, y;
    uint32_t want;
  };
  const Probe upright[] = {{34, 32, kRed}, {45, 32, kGreen}, {34, 38, kBlue}, {50, 38, kBlue},
                           {30, 32, kBlack}, {34, 28, kBlack}, {54, 32, kBlack}};
  std::vector<uint32_t> f = drawFrame(0);
  for (const Probe& p : upright) EXPECT_EQ(at(f, p.x, p.y), p.want) << "upright " << p.x << "," << p.y;
  // A quarter turn about z: the image's rightward edge points up the screen, its downward edge right.
  s->rotZ = 90;
  s->dirty = 1;
  const Probe turned[] = {{34, 26, kRed}, {34, 14, kGreen}, {39, 26, kBlue}, {39, 14, kBlue},
                          {34, 33, kBlack}, {44, 26, kBlack}, {29, 26, kBlack}};
  f = drawFrame(0);
  for (const Probe& p : turned) EXPECT_EQ(at(f, p.x, p.y), p.want) << "turned " << p.x << "," << p.y;
}

TEST_F(SpriteDrawingTest, CrossFadeUsesOnlyTheTilesBothBuffersHave) {
  g_nTextureMax = 16;
  ASSERT_EQ(start(), 1);
  Sprite* current = makeImage(1, 0, 32, 16, solid(kRed), 32, 24);  // two tiles, x 16..47
  Sprite* other = makeImage(1, 1, 16, 16, solid(kBlue), 32, 24);   // one tile, x 24..39
  ASSERT_EQ(current->tileCount, 2);
  ASSERT_LE(other->tileCount, 1);
  place(1, 0, 0);
  g_aSpriteSlot[1].switchState = 128;
  g_aSpriteSlot[1].changeFlags = kChangeSwitch;
  std::vector<uint32_t> f = drawFrame(0);
  ASSERT_FALSE(f.empty());
  const uint32_t mid = at(f, 32, 24);
  EXPECT_GT((mid >> 16) & 0xFF, 0x40u) << std::hex << mid;
  EXPECT_GT(mid & 0xFF, 0x40u) << std::hex << mid;
  EXPECT_EQ(at(f, 44, 24), kBlack);
  // Deleting while cross-fading: left out of the new scene only.
  g_aSpriteSlot[1].changeFlags = kChangeDelete;
  EXPECT_NE(at(drawFrame(0), 32, 24), kBlack);
  EXPECT_EQ(at(drawFrame(1), 32, 24), kBlack);
}

TEST_F(SpriteDrawingTest, ModesPastTheTablesAreHeldAndReportedOnce) {
  ASSERT_EQ(start(), 1);
  Sprite* s = makeImage(1, 0, 16, 16, solid(0xFFC04080u), 32, 24);
  place(1, 0, 0);
  s->blendMode = 12;  // held at 8, exclusion
  makeImage(2, 0, 64, 48, solid(0xFF408020u), 32, 24);  // behind it: the colour it is blended with
  place(2, 0, 0);
  g_pD3DDevice->setRenderTarget(0, g_pRenderTarget);
  drawScene(0, &g_pRenderTarget);
  std::vector<uint32_t> f = readSurface(g_pRenderTarget);
  const int exclusion[3] = {0x40 + 0xC0 - 2 * 0x40 * 0xC0 / 255, 0x80 + 0x40 - 2 * 0x80 * 0x40 / 255,
                            0x20 + 0x80 - 2 * 0x20 * 0x80 / 255};
  EXPECT_TRUE(near(at(f, 32, 24), 0xFF000000u | exclusion[0] << 16 | exclusion[1] << 8 | exclusion[2], 2))
      << std::hex << at(f, 32, 24);
  drawFrame(0);
  int reports = 0;
  for (const std::string& m : g_vecRendererMessages) reports += m.rfind("1 ", 0) == 0;
  EXPECT_EQ(reports, 1);
  // A colour mode past the shader tables draws with no pixel shader instead of reading past them.
  g_bBlendFactor = 1;
  s->blendMode = 1;
  s->colorMode = 40;
  s->maskMode = 64;
  std::vector<uint32_t> mask(16 * 16, kWhite);
  int w = 16, h = 16;
  ASSERT_EQ(createSpriteTexture(spriteBuffer(1, 0), mask.data(), &w, &h), 1);
  drawFrame(0);
  EXPECT_EQ(g_vecRendererMessages.size(), 2u);
}

// Each whole-scene draw starts from opaque black, whatever the target held: a sprite deleted or
// moved since leaves no trace, in the current scene and in a transition's new one.
TEST_F(SpriteDrawingTest, SceneStartsFromBlackOverTheLastFrame) {
  ASSERT_EQ(start(), 1);
  makeImage(1, 0, 16, 16, solid(kRed), 12, 24);  // x 4..19
  place(1, 0, 0);
  const struct {
    int newScene;
    uint32_t lastFrame;
  } cases[] = {{0, kBlue}, {1, kGreen}, {0, 0x00FFFFFFu}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.newScene);
    g_pD3DDevice->setRenderTarget(0, g_pRenderTarget);
    g_pD3DDevice->clear(0, nullptr, CLEAR_TARGET, c.lastFrame, 1.0f, 0);
    drawScene(c.newScene, &g_pRenderTarget);
    std::vector<uint32_t> f = readSurface(g_pRenderTarget);
    EXPECT_EQ(at(f, 12, 24), kRed);
    EXPECT_EQ(at(f, 40, 24), kBlack);
    EXPECT_EQ(at(f, 63, 0), kBlack);
  }
}

TEST_F(SpriteDrawingTest, MotionBlurLaysTheFrameOverThePreviousOne) {
  ASSERT_EQ(start(), 1);
  makeImage(1, 0, 32, 48, solid(kRed), 16, 24);  // the left half
  place(1, 0, 0);
  std::unordered_map<uint32_t, CommandHandler> commands;
  registerCommands(commands);
  const CommandHandler scMb = commands[crc32_hash("sc_mb")];
  ASSERT_NE(scMb, nullptr);
  scMb("1, 384", 6);  // the low byte: 128
  EXPECT_EQ(g_nMotionBlurAlpha, 128);
  EXPECT_EQ(g_pfnEffectDraw[0], MotionBlur);
  g_pD3DDevice->setRenderTarget(0, g_pRenderTarget);
  g_pD3DDevice->clear(0, nullptr, CLEAR_TARGET, kBlue, 1.0f, 0);
  EXPECT_EQ(g_pfnEffectDraw[0](0, 0, 0), 1);
  std::vector<uint32_t> f = readSurface(g_pRenderTarget);
  EXPECT_TRUE(near(at(f, 10, 10), 0xFF80007Fu, 2)) << std::hex << at(f, 10, 10);
  // Where no sprite is, the new frame's black is laid over the old frame, not over black.
  EXPECT_TRUE(near(at(f, 50, 10), 0xFF00007Fu, 2)) << std::hex << at(f, 50, 10);
  scMb("0, 0", 4);
  EXPECT_EQ(g_pfnEffectDraw[0], drawPlainScene);
  EXPECT_EQ(g_pfnEffectDraw[0](0, 0, 0), 1);
  f = readSurface(g_pRenderTarget);
  EXPECT_EQ(at(f, 10, 10), kRed);
}

TEST_F(SpriteDrawingTest, DrawCommandCommitsAndPresentsOutsideJumpMode) {
  ASSERT_EQ(start(), 1);
  g_pfnEffectDraw[0] = drawPlainScene;
  std::unordered_map<uint32_t, CommandHandler> commands;
  registerCommands(commands);
  ASSERT_EQ(commands.count(crc32_hash("draw")), 1u);
  const CommandHandler draw = commands[crc32_hash("draw")];
  makeImage(1, 0, 8, 8, solid(kRed), 32, 24);
  makeImage(1, 1, 8, 8, solid(kGreen), 32, 24);
  g_aSpriteSlot[1].changeFlags = kChangeImage;
  place(1, 0, 0);
  g_pD3DDevice->setRenderTarget(0, g_pRenderTarget);
  g_pD3DDevice->clear(0, nullptr, CLEAR_TARGET, kBlack, 1.0f, 0);
  // Jump mode: the change is committed, nothing is drawn.
  g_nRestoreMode = 1;
  draw("", 0);
  g_nRestoreMode = 0;
  EXPECT_EQ(g_aSpriteSlot[1].bufferIndex, 1);
  EXPECT_EQ(g_aSpriteSlot[1].changeFlags, 0u);
  EXPECT_EQ(at(readSurface(g_pRenderTarget), 32, 24), kBlack);
  // Otherwise one frame shows the committed state.
  (*spriteBuffer(1, 1))->x = 12;
  (*spriteBuffer(1, 1))->dirty = 1;
  draw("", 0);
  std::vector<uint32_t> f = readSurface(g_pRenderTarget);
  EXPECT_EQ(at(f, 12, 24), kGreen);
  EXPECT_EQ(at(f, 32, 24), kBlack);
}
