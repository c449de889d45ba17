// Sprites showing one picture share its textures: which loads share, a sprite whose pixels change
// gets its own while the others keep showing the picture, and the picture goes with its last user.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "display/renderer_device.h"
#include "display/screen_modes.h"
#include "display/sprite_drawing.h"
#include "glyph_reference.h"
#include "image/image.h"
#include "savedata/settings_store.h"
#include "script_runtime/engine_wiring.h"
#include "slot_fixture.h"
#include "sprite/image_cache.h"
#include "sprite/image_loading.h"
#include "sprite/shared_pictures.h"
#include "sprite/text_object.h"
#include "sprite/text_sprite.h"
#include "support/surface_readback.h"

namespace {

class SharedPictureTest : public SlotTest {
 protected:
  void SetUp() override {
    SlotTest::SetUp();
    installEngineHooks();
    clearImageCache();  // another suite's a.png must not be found under the same key
    writePicture("a.png", 8, 6, 0xFF102030u, true);
    writePicture("b.png", 8, 6, 0xFF405060u, true);
  }
  void TearDown() override {
    SlotTest::TearDown();
    clearImageCache();
  }
  // Shows sprite n at (x, y) (left/top anchored).
  static void place(int n, float x, float y) {
    for (int b = 0; b < 2; ++b) {
      Sprite* s = *spriteBuffer(n, b);
      if (!s) continue;
      setSpritePosition(spriteBuffer(n, b), 0, 0);
      s->x = x;
      s->y = y;
    }
  }
  static std::vector<uint32_t> frame() { return drawnFrame(); }
  // The picture's pixel (x, y) as a.png or b.png holds it (writePicture's ramp).
  static uint32_t pictureAt(uint32_t colour, int x, int y) { return colour + static_cast<uint32_t>(x + y * 8); }
  // Whether pixels hold a.png as written.
  static bool holdsPictureA(const uint32_t* pixels) {
    for (int i = 0; i < 8 * 6; ++i)
      if (pixels[i] != 0xFF102030u + static_cast<uint32_t>(i)) return false;
    return true;
  }
  // Whether sprite 1, placed at (4, 4), shows a.png on the screen.
  static bool screenShowsPictureAt4() {
    const std::vector<uint32_t> f = frame();
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x)
        if (f[static_cast<size_t>(4 + y) * 64 + 4 + x] != pictureAt(0xFF102030u, x, y)) return false;
    return true;
  }
};

}  // namespace

// Which loads show one texture: only the same file, with the same cell grid, without load-time
// effects and through the cache.
struct ShareCase {
  const char* name;
  const char* second;        // the second sprite's file
  int secondCellCode;
  int secondKind;            // sprite attributes of the second load
  bool secondNegative;       // a load-time effect on the second slot
  bool shared;
  bool samePixels;           // both read one block of pixels (the cache's image)
  size_t pictures;           // shared pictures afterwards
};

const ShareCase kShareCases[] = {
    {"same file", "a.png", 0, 0, false, true, true, 1},
    {"another file", "b.png", 0, 0, false, false, false, 2},
    {"another cell grid", "a.png", 0x10, 0, false, false, true, 2},
    {"with a load-time effect", "a.png", 0, 0, true, false, false, 1},
    {"loaded past the cache", "a.png", 0, 0x4, false, false, false, 1},
};

TEST_F(SharedPictureTest, OnlyTheSameUnchangedPictureIsShared) {
  for (const ShareCase& c : kShareCases) {
    SCOPED_TRACE(c.name);
    clearSpriteAll();
    ASSERT_EQ(sp(1, "a.png"), 1);
    slot(2).negative = c.secondNegative ? 1 : 0;
    ASSERT_EQ(sp(2, c.second, c.secondKind, c.secondCellCode), 1);
    slot(2).negative = 0;
    commitSprite();
    ASSERT_NE(front(1), nullptr);
    ASSERT_NE(front(2), nullptr);
    EXPECT_EQ(front(1)->tileTexture[0] == front(2)->tileTexture[0], c.shared);
    EXPECT_EQ(front(1)->pixels == front(2)->pixels, c.samePixels);
    EXPECT_EQ(sharedPictureCount(), c.pictures);
  }
}

// Two sprites show a.png; text drawn on one (its pixels change) gives it textures of its own,
// and the other goes on showing the picture, in its texture and on the screen.
TEST_F(SharedPictureTest, ASpriteWhosePixelsChangeGetsItsOwnTextures) {
  ASSERT_EQ(sp(1, "a.png"), 1);
  ASSERT_EQ(sp(2, "a.png"), 1);
  commitSprite();
  place(1, 4, 4);
  place(2, 20, 4);
  gfx::Texture* shared = front(1)->tileTexture[0];
  ASSERT_EQ(front(2)->tileTexture[0], shared);

  std::vector<uint32_t> white(8 * 6, 0xFFFFFFFFu);
  ASSERT_EQ(writeSpriteTexture(frontSprite(2), white.data(), 0, 8, 6), 1);
  EXPECT_NE(front(2)->tileTexture[0], shared);
  EXPECT_EQ(front(1)->tileTexture[0], shared);
  EXPECT_EQ(front(2)->picture, nullptr);
  EXPECT_NE(front(2)->pixels, front(1)->pixels) << "its own copy of the picture's pixels";
  EXPECT_EQ(std::memcmp(front(2)->pixels, front(1)->pixels, 8 * 6 * 4), 0);
  EXPECT_EQ(sharedPictureCount(), 1u);

  const std::vector<uint32_t> f = frame();
  ASSERT_EQ(f.size(), 64u * 48u);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(f[static_cast<size_t>(4 + y) * 64 + 4 + x], pictureAt(0xFF102030u, x, y)) << x << "," << y;
      EXPECT_EQ(f[static_cast<size_t>(4 + y) * 64 + 20 + x], 0xFFFFFFFFu) << x << "," << y;
    }
}

// The picture lives while a sprite shows it: deleting the first user leaves the second drawing it;
// deleting the last releases the textures and the pixels.
TEST_F(SharedPictureTest, ThePictureGoesWithItsLastUser) {
  const size_t pagesBefore = g_pD3DDevice->texturePageCount();
  ASSERT_EQ(sp(1, "a.png"), 1);
  ASSERT_EQ(sp(2, "a.png"), 1);
  commitSprite();
  ASSERT_EQ(sharedPictureCount(), 1u);
  EXPECT_EQ(g_pD3DDevice->texturePageCount(), pagesBefore + 1);

  slot(1).changeFlags = kChangeDelete;
  commitSprite();
  EXPECT_EQ(front(1), nullptr);
  EXPECT_EQ(sharedPictureCount(), 1u);
  place(2, 10, 10);
  const std::vector<uint32_t> f = frame();
  EXPECT_EQ(f[static_cast<size_t>(12) * 64 + 13], pictureAt(0xFF102030u, 3, 2));

  slot(2).changeFlags = kChangeDelete;
  commitSprite();
  EXPECT_EQ(sharedPictureCount(), 0u);
  EXPECT_EQ(g_pD3DDevice->texturePageCount(), pagesBefore) << "the texture went with the picture";
}

// Every way a sprite's pixels are changed gives that sprite pixels and textures of its own first:
// the image cache's a.png and sprite 1, which shows the same picture, keep theirs, on the screen too.
// A mask is drawn from textures of the sprite's own and leaves the shared picture as it is.
TEST_F(SharedPictureTest, EachPathThatWritesASpritesPixelsWritesACopy) {
  writePicture("m.png", 8, 6, 0x80FFFFFFu);
  struct WriteCase {
    const char* name;
    Sprite** (*write)();  // changes sprite 2 (showing a.png like sprite 1); the buffer it wrote
    bool ownCopy;
  };
  const WriteCase cases[] = {
      {"a frame written into it",
       [] {
         std::vector<uint32_t> white(8 * 6, 0xFFFFFFFFu);
         writeSpriteTexture(frontSprite(2), white.data(), 0, 8, 6);
         return frontSprite(2);
       },
       true},
      {"text drawn onto it",
       [] {
         sp(2, "a.png");  // the back buffer shows the picture too
         const std::string font = japaneseFontPath();
         g_strSpriteText.setFont(font.c_str(), 8, 0);
         g_strSpriteText.setTextColor(0xFFFFFF, 0xFFFFFF, 0);
         drawStringOnSprite(2, "A", 0, 0);
         return backSprite(2);
       },
       true},
      {"its text drawn again", [] { redrawStringSprite(2); return frontSprite(2); }, true},
      {"mixed with the next picture in a cross-fade",
       [] {
         g_nPixelShaderVersion = 0;
         const int n = 2;
         switchSpriteImage(&n, "b.png", 0, 8, 6, 200, 0);
         commitSprite();
         s_now += 100;
         updateSpriteFrame();
         return frontSprite(2);
       },
       true},
      {"rebuilt from the pixels it shows",
       [] {
         const int w = 8, h = 6, mode = 1;
         const uint32_t attributes = 0;
         buildSprite(frontSprite(2), front(2)->pixels, &w, &h, 0, &mode, &attributes);
         return frontSprite(2);
       },
       true},
      {"its reduced level written", [] { writeSpriteTextureHalf(frontSprite(2), 1); return frontSprite(2); }, true},
      {"loaded with a colour effect",
       [] {
         slot(2).negative = 1;
         sp(2, "a.png");
         slot(2).negative = 0;
         commitSprite();
         return frontSprite(2);
       },
       true},
      {"given a mask", [] { loadTexture2("m.png", frontSprite(2), 0, 0); return frontSprite(2); }, false},
  };
  const int savedShaders = g_nPixelShaderVersion;
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    clearSpriteAll();
    ASSERT_EQ(sp(1, "a.png"), 1);
    ASSERT_EQ(sp(2, "a.png"), 1);
    commitSprite();
    place(1, 4, 4);
    const SharedImage cached = loadImageShared("a.png", nullptr, 1, 0);
    ASSERT_NE(cached, nullptr);
    ASSERT_EQ(front(1)->pixels, cached->pixels) << "the sprites read the cache's pixels";
    ASSERT_EQ(front(2)->pixels, cached->pixels);

    Sprite* written = *c.write();
    g_nPixelShaderVersion = savedShaders;
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->pixels != cached->pixels, c.ownCopy);
    EXPECT_EQ(written->picture == nullptr, c.ownCopy);
    if (c.ownCopy) {
      EXPECT_NE(written->tileTexture[0], front(1)->tileTexture[0]);
    }
    EXPECT_TRUE(holdsPictureA(cached->pixels)) << "the cache's picture";
    EXPECT_EQ(loadImageShared("a.png", nullptr, 1, 0), cached) << "still the cached one";
    EXPECT_EQ(front(1)->pixels, cached->pixels);
    EXPECT_TRUE(holdsPictureA(front(1)->pixels));
    slot(2).changeFlags = kChangeDelete;  // only sprite 1 on the screen
    commitSprite();
    EXPECT_TRUE(screenShowsPictureAt4()) << "sprite 1 on the screen";
  }
}

// A picture the cache lets go of while sprites show it lives on for them: evicted by a trim, by
// newer pictures under the budget or by a clear, it is still drawn and read, a new sprite of the
// same file shares it without reading the file, and the cache counts only what it holds.
TEST_F(SharedPictureTest, AnEvictedPictureLivesWhileShown) {
  struct EvictCase {
    const char* name;
    void (*evict)();
  };
  const EvictCase cases[] = {
      {"trimmed by the lookahead", [] { trimCacheImage({}); }},
      {"pushed out under the budget",
       [] {
         g_nCacheMaxSize = 8 * 6 * 4;
         insertCacheImage(1, createImage(8, 6, 32));
       }},
      {"cleared", [] { clearImageCache(); }},
  };
  for (const EvictCase& c : cases) {
    SCOPED_TRACE(c.name);
    clearSpriteAll();
    clearImageCache();
    g_nCacheMaxSize = 1 << 20;
    writePicture("a.png", 8, 6, 0xFF102030u, true);
    ASSERT_EQ(sp(1, "a.png"), 1);
    commitSprite();
    ASSERT_EQ(getCacheSize(), 8u * 6 * 4);
    const uint32_t* shown = front(1)->pixels;

    c.evict();
    EXPECT_EQ(needCacheImage("a.png", nullptr, nullptr), 1) << "no longer cached";
    EXPECT_LE(getCacheSize(), 8u * 6 * 4);
    EXPECT_EQ(getCacheSize(), 4u * 8 * 6 * getCacheCount()) << "only what the cache holds";
    EXPECT_EQ(front(1)->pixels, shown);
    EXPECT_TRUE(holdsPictureA(front(1)->pixels));
    place(1, 4, 4);
    EXPECT_TRUE(screenShowsPictureAt4());

    std::filesystem::remove(dir_->file("a.png"));
    ASSERT_EQ(sp(2, "a.png"), 1) << "shared from the picture shown, not read again";
    commitSprite();
    EXPECT_EQ(front(2)->pixels, shown);
    slot(1).changeFlags = slot(2).changeFlags = kChangeDelete;
    commitSprite();
    EXPECT_EQ(sharedPictureCount(), 0u);
  }
}
