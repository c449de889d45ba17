// Runs of draws and texture pages of the device: what merges into one GL draw call, that merged
// draws give the pixels of draws sent one by one, that neighbouring layers of a page never bleed
// into each other, and that locks, copies, read-backs and target changes send a waiting run first.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

#include "gfx_fixture.h"

using namespace gfx;

namespace {

uint32_t cellPixel(int picture, int x, int y) {
  return 0xFF000000u | static_cast<uint32_t>((picture * 53 + x * 29) & 255) << 16 |
         static_cast<uint32_t>((picture * 17 + y * 41) & 255) << 8 | static_cast<uint32_t>((x * y + picture) & 255);
}

std::vector<uint32_t> cellPicture(int picture, int w, int h) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = cellPixel(picture, x, y);
  return px;
}

// The renderer's sprite states: texture colour, texture alpha times diffuse, alpha blending.
void setSpriteStages(Device* d) {
  d->setRenderState(RS_CULLMODE, CULL_NONE);
  d->setRenderState(RS_ALPHABLENDENABLE, 1);
  d->setRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
  d->setRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
  d->setTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
  d->setTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
  d->setTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
  d->setTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
  d->setTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
  d->setTextureStageState(1, TSS_COLOROP, TOP_DISABLE);
  d->setTextureStageState(1, TSS_ALPHAOP, TOP_DISABLE);
}

// A quad with its own texture-coordinate range (u0..u1, v0..v1) over [x0, x1) x [y0, y1).
void drawCoveringQuad(Device* d, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
  TexturedVertex v[4] = {
      {x0 - 0.5f, y0 - 0.5f, 0, 1, 0xFFFFFFFF, u0, v0},
      {x1 - 0.5f, y0 - 0.5f, 0, 1, 0xFFFFFFFF, u1, v0},
      {x0 - 0.5f, y1 - 0.5f, 0, 1, 0xFFFFFFFF, u0, v1},
      {x1 - 0.5f, y1 - 0.5f, 0, 1, 0xFFFFFFFF, u1, v1},
  };
  d->setFVF(FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1);
  d->drawPrimitiveUP(PT_TRIANGLESTRIP, 2, v, sizeof(TexturedVertex));
}

}  // namespace

class GfxDrawRunTest : public GfxTest {
 public:
  using GfxTest::kWindowH;
  using GfxTest::kWindowW;
  using GfxTest::makeTarget;
  using GfxTest::readBack;

 protected:
  void SetUp() override {
    GfxTest::SetUp();
    target_ = makeTarget(kWindowW, kWindowH);
    ASSERT_NE(target_, nullptr);
    target_->getSurfaceLevel(0, &surface_);
    device_->setRenderTarget(0, surface_);
    setSpriteStages(device_);
  }
  void TearDown() override {
    if (surface_) surface_->release();
    if (target_) target_->release();
    GfxTest::TearDown();
  }
  void clearTarget() { device_->clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0); }
  uint64_t glDraws() const { return device_->drawCounts().glDraws; }

  Texture* target_ = nullptr;
  Surface* surface_ = nullptr;
};

// Draws that differ only in their texture (of one size) share a GL draw call; any other
// difference between neighbours starts a new one. Each case draws 24 quads 1:1 and checks both
// the number of GL calls and every pixel.
struct RunCase {
  const char* name;
  int (*side)(int quad);           // texture side of each quad
  bool blendEveryOther;            // a different blend state on every other quad
  uint64_t glDraws;
};

const RunCase kRunCases[] = {
    {"one size, same state", [](int) { return 16; }, false, 1},
    {"two sizes taking turns", [](int q) { return q % 2 ? 16 : 18; }, false, 24},
    {"two sizes in two halves", [](int q) { return q < 12 ? 16 : 18; }, false, 2},
    {"state taking turns", [](int) { return 16; }, true, 24},
    {"large textures each their own", [](int) { return 260; }, false, 24},
};

TEST_F(GfxDrawRunTest, RunsOfCompatibleDrawsGoOutAsOneDrawCall) {
  for (const RunCase& c : kRunCases) {
    SCOPED_TRACE(c.name);
    // Made first: a page that grows sends what waits, as it must.
    std::vector<Texture*> textures;
    for (int q = 0; q < 24; ++q) textures.push_back(makeTexture(c.side(q), c.side(q), cellPicture(q, c.side(q), c.side(q))));
    std::vector<uint32_t> want(static_cast<size_t>(kWindowW) * kWindowH, 0xFF000000u);
    clearTarget();
    const uint64_t before = glDraws();
    for (int q = 0; q < 24; ++q) {
      const int side = c.side(q);
      device_->setRenderState(RS_SRCBLEND, c.blendEveryOther && q % 2 ? BLEND_ONE : BLEND_SRCALPHA);
      device_->setTexture(0, textures[static_cast<size_t>(q)]);
      const int x = (q % 8) * 40, y = (q / 8) * 40;
      const int w = std::min(side, 36), h = std::min(side, 36);
      const float u1 = static_cast<float>(w) / side, v1 = static_cast<float>(h) / side;
      drawCoveringQuad(device_, x, y, x + w, y + h, 0, 0, u1, v1);
      for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) want[static_cast<size_t>(y + py) * kWindowW + x + px] = cellPixel(q, px, py);
    }
    std::vector<uint32_t> got = readBack(surface_);
    EXPECT_EQ(glDraws() - before, c.glDraws);
    EXPECT_EQ(got, want);
    if (got != want) dump(std::string("gfx_runs_") + c.name, got, kWindowW, kWindowH);
    device_->setRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    device_->setTexture(0, nullptr);
    for (Texture* t : textures) t->release();
  }
}

// Transformed, rotated, scaled and faded sprites of different pictures, with linear filtering and
// with the two-texture mask shader: merged into runs they give exactly the pixels of the same
// draws sent one at a time.
TEST_F(GfxDrawRunTest, MergedDrawsGiveThePixelsOfDrawsSentOneByOne) {
  struct V { float x, y, z; uint32_t c; float u0, v0, u1, v1; };
  std::vector<Texture*> pictures, masks;
  for (int p = 0; p < 12; ++p) {
    std::vector<uint32_t> px = cellPicture(p, 32, 32);
    for (size_t i = 0; i < px.size(); ++i) px[i] = (px[i] & 0x00FFFFFFu) | static_cast<uint32_t>((i * 7 + p * 31) & 255) << 24;
    pictures.push_back(makeTexture(32, 32, px));
    masks.push_back(makeTexture(32, 32, cellPicture(p + 40, 32, 32)));
  }
  PixelShader* mask = nullptr;
  ASSERT_EQ(device_->createPixelShader(108, &mask), kOk);
  auto drawScene = [&] {
    clearTarget();
    for (int s = 0; s < 2; ++s) {
      device_->setSamplerState(s, SAMP_MINFILTER, TEXF_LINEAR);
      device_->setSamplerState(s, SAMP_MAGFILTER, TEXF_LINEAR);
    }
    Matrix id{}, proj{};
    for (int i = 0; i < 4; ++i) id.m[i][i] = 1;
    proj.m[0][0] = 2.0f / kWindowW;
    proj.m[1][1] = -2.0f / kWindowH;
    proj.m[2][2] = 1;
    proj.m[3][0] = -1;
    proj.m[3][1] = 1;
    proj.m[3][3] = 1;
    device_->setTransform(TS_VIEW, &id);
    device_->setTransform(TS_PROJECTION, &proj);
    for (int shaded = 0; shaded < 2; ++shaded) {
      device_->setPixelShader(shaded ? mask : nullptr);
      device_->setFVF(FVF_XYZ | FVF_DIFFUSE | FVF_TEX2);
      const float c[2][4] = {{3.0f, 0, 0, 0}, {1.6f, 0, 0, 0}};  // alpha falls with the mask's red
      device_->setPixelShaderConstantF(0, &c[0][0], 2);
      for (int p = 0; p < 12; ++p) {
        const float angle = 0.37f * p + shaded, scale = 0.6f + 0.15f * p;
        Matrix world{};
        world.m[0][0] = std::cos(angle) * 16 * scale;
        world.m[0][1] = std::sin(angle) * 16 * scale;
        world.m[1][0] = -std::sin(angle) * 16;
        world.m[1][1] = std::cos(angle) * 16;
        world.m[2][2] = 1;
        world.m[3][0] = 30.3f + (p % 6) * 50;
        world.m[3][1] = 40.7f + (p / 6) * 60 + shaded * 120;
        world.m[3][3] = 1;
        device_->setTransform(TS_WORLD, &world);
        const uint32_t diffuse = static_cast<uint32_t>(120 + p * 11) << 24 | 0xFFFFFF;
        V v[4] = {{-1, -1, 0, diffuse, 0, 0, 0, 0}, {1, -1, 0, diffuse, 1, 0, 1, 0},
                  {-1, 1, 0, diffuse, 0, 1, 0, 1}, {1, 1, 0, diffuse, 1, 1, 1, 1}};
        device_->setTexture(0, pictures[static_cast<size_t>(p)]);
        device_->setTexture(1, shaded ? masks[static_cast<size_t>(p)] : nullptr);
        device_->drawPrimitiveUP(PT_TRIANGLESTRIP, 2, v, sizeof(V));
      }
    }
    device_->setPixelShader(nullptr);
    device_->setTexture(1, nullptr);
    return readBack(surface_);
  };
  const uint64_t before = glDraws();
  const std::vector<uint32_t> merged = drawScene();
  EXPECT_EQ(glDraws() - before, 2u) << "one run without and one with the shader";
  device_->setDrawMerging(false);
  const std::vector<uint32_t> single = drawScene();
  device_->setDrawMerging(true);
  int covered = 0;
  for (uint32_t p : single) covered += p != 0xFF000000u;
  EXPECT_GT(covered, 10000) << "the scene draws something";
  EXPECT_EQ(merged, single);
  if (merged != single) {
    dump("gfx_merged", merged, kWindowW, kWindowH);
    dump("gfx_single", single, kWindowW, kWindowH);
  }
  mask->release();
  for (Texture* t : pictures) t->release();
  for (Texture* t : masks) t->release();
}

// A picture drawn from a shared page, between neighbours of contrasting colours, against the same
// picture in a page of its own: point and linear filtering, clamped and wrapped addressing and
// mip-mapped minification sample past the picture's edges, and nothing of a neighbour shows.
struct EdgeCase {
  const char* name;
  uint32_t filter;
  uint32_t address;
  float u0, u1;      // coordinates past the edges
  int drawnSide;     // < 16 minifies (into the second level)
};

const EdgeCase kEdgeCases[] = {
    {"point, clamped, magnified", TEXF_POINT, TADDRESS_CLAMP, -0.3f, 1.3f, 96},
    {"linear, clamped, magnified", TEXF_LINEAR, TADDRESS_CLAMP, -0.3f, 1.3f, 96},
    {"linear, wrapped, magnified", TEXF_LINEAR, TADDRESS_WRAP, -0.6f, 1.6f, 96},
    {"point, wrapped, one to one", TEXF_POINT, TADDRESS_WRAP, -1.0f, 2.0f, 48},
    {"linear, mirrored, magnified", TEXF_LINEAR, TADDRESS_MIRROR, -0.5f, 1.5f, 80},
    {"linear mip-mapped, clamped, minified", TEXF_LINEAR, TADDRESS_CLAMP, -0.2f, 1.2f, 6},
};

TEST_F(GfxDrawRunTest, PicturesInOnePageDoNotBleedIntoEachOther) {
  // Red-and-blue pictures between green ones: green in the drawing can only come from a neighbour.
  auto picture = [](bool green, int side, int level) {
    std::vector<uint32_t> px(static_cast<size_t>(side) * side);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        const uint32_t a = static_cast<uint32_t>(160 + (x * 7 + y * 3 + level * 40) % 96) << 24;
        px[static_cast<size_t>(y) * side + x] =
            green ? a | 0x0000FF00u : a | static_cast<uint32_t>((x * 16 + level * 50) & 255) << 16 | ((y * 16) & 255);
      }
    return px;
  };
  auto make = [&](bool green) {
    Texture* t = nullptr;
    EXPECT_EQ(device_->createTexture(16, 16, 2, 0, FMT_A8R8G8B8, POOL_MANAGED, &t, nullptr), kOk);
    for (uint32_t level = 0; level < 2; ++level) {
      const int side = 16 >> level;
      const std::vector<uint32_t> px = picture(green, side, static_cast<int>(level));
      LockedRect lr{};
      EXPECT_EQ(t->lockRect(level, &lr, nullptr, 0), kOk);
      for (int y = 0; y < side; ++y)
        std::memcpy(static_cast<uint8_t*>(lr.bits) + static_cast<size_t>(y) * lr.pitch, &px[static_cast<size_t>(y) * side],
                    static_cast<size_t>(side) * 4);
      t->unlockRect(level);
    }
    return t;
  };
  const size_t pagesBefore = device_->texturePageCount();
  Texture* before = make(true);
  Texture* shared = make(false);
  Texture* after = make(true);
  EXPECT_EQ(device_->texturePageCount(), pagesBefore + 1) << "the three share one page";
  adapterHooks().sharedTexturePages = false;
  Texture* alone = make(false);
  adapterHooks().sharedTexturePages = true;

  for (const EdgeCase& c : kEdgeCases) {
    SCOPED_TRACE(c.name);
    device_->setSamplerState(0, SAMP_MINFILTER, c.filter);
    device_->setSamplerState(0, SAMP_MAGFILTER, c.filter);
    device_->setSamplerState(0, SAMP_MIPFILTER, c.drawnSide < 16 ? TEXF_LINEAR : TEXF_NONE);
    device_->setSamplerState(0, SAMP_ADDRESSU, c.address);
    device_->setSamplerState(0, SAMP_ADDRESSV, c.address);
    auto drawOf = [&](Texture* t) {
      clearTarget();
      device_->setTexture(0, t);
      const float s = static_cast<float>(c.drawnSide);
      drawCoveringQuad(device_, 8, 8, 8 + s, 8 + s, c.u0, c.u0, c.u1, c.u1);
      return readBack(surface_);
    };
    const std::vector<uint32_t> fromPage = drawOf(shared), fromOwn = drawOf(alone);
    int green = 0;
    for (uint32_t p : fromPage) green += ((p >> 8) & 0xFF) != 0;
    EXPECT_EQ(green, 0) << "pixels with a neighbour's green";
    EXPECT_EQ(fromPage, fromOwn);
    if (fromPage != fromOwn) dump(std::string("gfx_page_edge_") + c.name, fromPage, kWindowW, kWindowH);
  }
  EXPECT_EQ(device_->texturePageCount(), pagesBefore + 2) << "the lone picture's page, made when it was drawn";
  device_->setTexture(0, nullptr);
  for (uint32_t s : {SAMP_ADDRESSU, SAMP_ADDRESSV}) device_->setSamplerState(0, s, TADDRESS_WRAP);
  for (Texture* t : {before, shared, after, alone}) t->release();
}

// A texture drawn and then changed before its run went out: the waiting draw keeps the old
// pixels, the draw after the change shows the new ones, whichever thread wrote them.
struct ChangeCase {
  const char* name;
  bool otherThread;
};

const ChangeCase kChangeCases[] = {{"written on the device's thread", false}, {"written by a decoder thread", true}};

TEST_F(GfxDrawRunTest, TextureChangedWhileItsDrawWaitsKeepsTheDrawnPixels) {
  for (const ChangeCase& c : kChangeCases) {
    SCOPED_TRACE(c.name);
    Texture* neighbour = makeTexture(8, 8, cellPicture(1, 8, 8));
    Texture* t = makeTexture(8, 8, std::vector<uint32_t>(64, 0xFFFF0000u));
    clearTarget();
    device_->setTexture(0, neighbour);
    drawCoveringQuad(device_, 0, 0, 8, 8, 0, 0, 1, 1);
    device_->setTexture(0, t);
    drawCoveringQuad(device_, 10, 0, 18, 8, 0, 0, 1, 1);
    auto paintBlue = [t] {
      LockedRect lr{};
      if (t->lockRect(0, &lr, nullptr, 0) != kOk) return;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
          const uint32_t blue = 0xFF0000FFu;
          std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * 4, &blue, 4);
        }
      t->unlockRect(0);
    };
    if (c.otherThread)
      std::thread(paintBlue).join();
    else
      paintBlue();
    drawCoveringQuad(device_, 20, 0, 28, 8, 0, 0, 1, 1);
    const std::vector<uint32_t> got = readBack(surface_);
    EXPECT_EQ(got[3 * kWindowW + 3], cellPixel(1, 3, 3));
    EXPECT_EQ(got[3 * kWindowW + 13], 0xFFFF0000u) << "the draw before the change";
    EXPECT_EQ(got[3 * kWindowW + 23], 0xFF0000FFu) << "the draw after it";
    device_->setTexture(0, nullptr);
    t->release();
    neighbour->release();
  }
}

// Whatever reads, copies or retargets the drawing sends the waiting run at once (the GL call count
// grows by the run before anything else is drawn), and what it reads holds the run's pixels.
struct SendCase {
  const char* name;
  bool releasesTexture;
  // Acts on the target with a run waiting in it; returns the pixel at (4, 4) of what it read, or 0
  // when it reads nothing (the target is read afterwards).
  std::function<uint32_t(GfxDrawRunTest&, Device*, Surface* target, Texture* drawn)> act;
};

const SendCase kSendCases[] = {
    {"read-back", false, [](GfxDrawRunTest&, Device* d, Surface* target, Texture*) {
       Surface* mem = nullptr;
       d->createOffscreenPlainSurface(target->width(), target->height(), target->format(), POOL_SYSTEMMEM, &mem, nullptr);
       d->getRenderTargetData(target, mem);
       LockedRect lr{};
       mem->lockRect(&lr, nullptr, 0);
       uint32_t p;
       std::memcpy(&p, static_cast<uint8_t*>(lr.bits) + 4 * lr.pitch + 16, 4);
       mem->unlockRect();
       mem->release();
       return p;
     }},
    {"target change", false, [](GfxDrawRunTest& test, Device* d, Surface*, Texture*) {
       Texture* other = test.makeTarget(GfxDrawRunTest::kWindowW, GfxDrawRunTest::kWindowH);
       Surface* s = nullptr;
       other->getSurfaceLevel(0, &s);
       d->setRenderTarget(0, s);
       s->release();
       other->release();
       return 0u;
     }},
    {"stretch copy", false, [](GfxDrawRunTest& test, Device* d, Surface* target, Texture*) {
       Texture* other = test.makeTarget(GfxDrawRunTest::kWindowW, GfxDrawRunTest::kWindowH);
       Surface* s = nullptr;
       other->getSurfaceLevel(0, &s);
       d->stretchRect(target, nullptr, s, nullptr, TEXF_POINT);
       const uint32_t p = test.readBack(s)[4 * GfxDrawRunTest::kWindowW + 4];
       s->release();
       other->release();
       return p;
     }},
    {"lock of a drawn texture", false, [](GfxDrawRunTest&, Device*, Surface*, Texture* drawn) {
       LockedRect lr{};
       drawn->lockRect(0, &lr, nullptr, 0);
       drawn->unlockRect(0);
       return 0u;
     }},
    {"release of a drawn texture", true, [](GfxDrawRunTest&, Device*, Surface*, Texture* drawn) {
       drawn->release();  // still set on stage 0 and sampled by the run
       return 0u;
     }},
    {"state change", false, [](GfxDrawRunTest&, Device* d, Surface*, Texture*) {
       d->setRenderState(RS_DESTBLEND, BLEND_ONE);
       d->setRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
       return 0u;
     }},
    {"clear of another rectangle", false, [](GfxDrawRunTest&, Device* d, Surface*, Texture*) {
       const Rect r{100, 100, 110, 110};
       d->clear(1, &r, CLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
       return 0u;
     }},
};

TEST_F(GfxDrawRunTest, ReadsCopiesAndTargetChangesSendTheWaitingRun) {
  for (const SendCase& c : kSendCases) {
    SCOPED_TRACE(c.name);
    Texture* t = makeTexture(8, 8, std::vector<uint32_t>(64, 0xFF3366CCu));
    device_->setRenderTarget(0, surface_);
    clearTarget();
    device_->setTexture(0, t);
    const uint64_t before = glDraws();
    drawCoveringQuad(device_, 0, 0, 8, 8, 0, 0, 1, 1);
    EXPECT_EQ(glDraws(), before) << "the draw waits for more";
    const uint32_t read = c.act(*this, device_, surface_, t);
    EXPECT_EQ(glDraws(), before + 1) << "the run went out";
    if (read) {
      EXPECT_EQ(read, 0xFF3366CCu);
    }
    device_->setRenderTarget(0, surface_);
    EXPECT_EQ(readBack(surface_)[4 * kWindowW + 4], 0xFF3366CCu);
    device_->setTexture(0, nullptr);
    if (!c.releasesTexture) t->release();
  }
}

// Layers of released textures are given out again, empty pages go, and a page that grows while
// draws wait keeps their pixels.
TEST_F(GfxDrawRunTest, PagesGrowReuseLayersAndGoWithTheirLastTexture) {
  const size_t base = device_->texturePageCount();
  std::vector<Texture*> textures;
  for (int i = 0; i < 3; ++i) textures.push_back(makeTexture(12, 12, cellPicture(i, 12, 12)));
  EXPECT_EQ(device_->texturePageCount(), base + 1);
  clearTarget();
  device_->setTexture(0, textures[0]);
  drawCoveringQuad(device_, 0, 0, 12, 12, 0, 0, 1, 1);
  for (int i = 3; i < 40; ++i) textures.push_back(makeTexture(12, 12, cellPicture(i, 12, 12)));  // grows
  EXPECT_EQ(device_->texturePageCount(), base + 1) << "one page grew to hold them all";
  device_->setTexture(0, textures[39]);
  drawCoveringQuad(device_, 20, 0, 32, 12, 0, 0, 1, 1);
  std::vector<uint32_t> got = readBack(surface_);
  EXPECT_EQ(got[5 * kWindowW + 5], cellPixel(0, 5, 5));
  EXPECT_EQ(got[5 * kWindowW + 25], cellPixel(39, 5, 5));

  // A layer given out again starts empty (transparent), not with its last holder's pixels.
  textures[1]->release();
  Texture* fresh = nullptr;
  ASSERT_EQ(device_->createTexture(12, 12, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &fresh, nullptr), kOk);
  textures[1] = fresh;
  EXPECT_EQ(device_->texturePageCount(), base + 1);
  clearTarget();
  device_->setTexture(0, fresh);
  drawCoveringQuad(device_, 0, 0, 12, 12, 0, 0, 1, 1);
  EXPECT_EQ(readBack(surface_)[5 * kWindowW + 5], 0xFF000000u);
  device_->setTexture(0, nullptr);
  for (Texture* t : textures) t->release();
  EXPECT_EQ(device_->texturePageCount(), base) << "the page went with its last texture";
}

// A texture's GL storage is made when first needed: until something is written, every kind reads
// as zero when drawn, and what is written later shows.
struct UnwrittenCase {
  const char* name;
  int side;
  bool target;  // a render target (written by a clear into it) or a managed texture (by a lock)
};

const UnwrittenCase kUnwrittenCases[] = {
    {"small managed texture", 16, false},
    {"large managed texture", 300, false},
    {"render target", 64, true},
};

TEST_F(GfxDrawRunTest, TexturesNotYetWrittenReadAsZeroUntilWritten) {
  device_->setRenderState(RS_ALPHABLENDENABLE, 0);  // a copy: what the texture holds lands as it is
  for (const UnwrittenCase& c : kUnwrittenCases) {
    SCOPED_TRACE(c.name);
    Texture* t = c.target ? makeTarget(c.side, c.side) : nullptr;
    if (!c.target) {
      ASSERT_EQ(device_->createTexture(c.side, c.side, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &t, nullptr), kOk);
    }
    auto drawn = [&] {
      device_->setRenderTarget(0, surface_);
      device_->clear(0, nullptr, CLEAR_TARGET, 0xFF336699u, 1.0f, 0);
      device_->setTexture(0, t);
      drawCoveringQuad(device_, 8, 8, 40, 40, 0, 0, 1, 1);
      device_->setTexture(0, nullptr);
      return readBack(surface_)[20 * kWindowW + 20];
    };
    EXPECT_EQ(drawn(), 0u);
    if (c.target) {
      Surface* s = nullptr;
      t->getSurfaceLevel(0, &s);
      device_->setRenderTarget(0, s);
      device_->clear(0, nullptr, CLEAR_TARGET, 0x80C0E0F0u, 1.0f, 0);
      s->release();
    } else {
      LockedRect lr{};
      ASSERT_EQ(t->lockRect(0, &lr, nullptr, 0), kOk);
      for (int y = 0; y < c.side; ++y)
        for (int x = 0; x < c.side; ++x) {
          const uint32_t p = 0x80C0E0F0u;
          std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * 4, &p, 4);
        }
      t->unlockRect(0);
    }
    EXPECT_EQ(drawn(), 0x80C0E0F0u);
    t->release();
  }
  device_->setRenderState(RS_ALPHABLENDENABLE, 1);
}
