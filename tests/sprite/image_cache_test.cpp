// Image cache and sprite image loading: copies and shared loads, LRU eviction under the budget,
// bypass and budget 0, the lookahead entries, "z/" variants, difference images, clip, effects and
// the switch canvas.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "core/file_access.h"
#include "core/error_report.h"
#include "display/engine_hooks.h"
#include "display/screen_modes.h"
#include "image/image.h"
#include "image/image_files.h"
#include "savedata/settings_store.h"
#include "sprite/image_cache.h"
#include "sprite/image_loading.h"
#include "support/temp_dir.h"

namespace {

struct ImagePtr {
  Image* p = nullptr;
  explicit ImagePtr(Image* i = nullptr) : p(i) {}
  ~ImagePtr() { freeImage(&p); }
  Image* operator->() const { return p; }
  Image* get() const { return p; }
};

class ImageCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedBase_ = g_szBaseDir;
    savedSave_ = g_szSaveDir;
    g_szBaseDir = dir_.path().string() + "/";
    g_szSaveDir = g_szBaseDir;
    g_nCacheMaxSize = 1 << 20;
    g_fResolutionScale = 1.0f;
    g_fHighResScale = 1.0f;
    clearImageCache();
    g_pfnReportObserver = [](const std::string& text) { reports().push_back(text); };
    reports().clear();
  }
  void TearDown() override {
    clearImageCache();
    g_pfnReportObserver = nullptr;
    g_szBaseDir = savedBase_;
    g_szSaveDir = savedSave_;
    g_nCacheMaxSize = 0;
    g_fResolutionScale = 1.0f;
    g_fHighResScale = 1.0f;
  }
  static std::vector<std::string>& reports() {
    static std::vector<std::string> r;
    return r;
  }
  // A w x h PNG whose pixel (x, y) is fill + x + y * w; optionally a difference image.
  void writePicture(const std::string& name, int w, int h, uint32_t fill, const char* base = nullptr,
                    int left = 0, int top = 0, uint32_t mode = 0) {
    ImagePtr img(createImage(w, h, 32));
    ASSERT_NE(img.get(), nullptr);
    for (int i = 0; i < w * h; ++i) img->pixels[i] = fill + static_cast<uint32_t>(i);
    std::memset(img->name, 0, sizeof img->name);
    if (base) std::strncpy(img->name, base, sizeof img->name - 1);
    img->left = left;
    img->top = top;
    img->mode = mode;
    std::filesystem::create_directories(std::filesystem::path(dir_.file(name)).parent_path());
    ASSERT_EQ(saveImage(dir_.file(name).c_str(), img.get(), IMAGE_FILE_PNG, 32, 1, 0), 1) << name;
  }
  TempDir dir_;
  std::string savedBase_, savedSave_;
};

TEST_F(ImageCacheTest, HitsAreIndependentCopiesCountedOnce) {
  writePicture("a.png", 8, 4, 0xFF000000u);
  ImagePtr first(loadImageCached("a.png", nullptr, 1, 0));
  ASSERT_NE(first.get(), nullptr);
  std::filesystem::remove(dir_.file("a.png"));  // the second load must come from the cache
  ImagePtr second(loadImageCached("a.png", nullptr, 1, 0));
  ASSERT_NE(second.get(), nullptr);
  EXPECT_NE(first->pixels, second->pixels);
  EXPECT_EQ(std::memcmp(first->pixels, second->pixels, 32 * 4), 0);
  first->pixels[0] = 0x12345678;  // changing one copy leaves the cached image alone
  ImagePtr third(loadImageCached("a.png", nullptr, 1, 0));
  EXPECT_EQ(third->pixels[0], 0xFF000000u);
  EXPECT_EQ(getCacheSize(), 8u * 4 * 4);
  EXPECT_EQ(getCacheCount(), 1u);
}

// The shared load hands out the cached image itself, counted once; past the cache or without a
// budget every load decodes an image of its own.
TEST_F(ImageCacheTest, SharedLoadsHandOutTheCachedImageWithoutACopy) {
  writePicture("a.png", 8, 4, 0xFF000000u);
  struct Case {
    const char* name;
    int useCache;
    int64_t budget;
    bool sameImage;
    size_t cached;
  } cases[] = {
      {"through the cache", 1, 1 << 20, true, 1},
      {"past the cache", 0, 1 << 20, false, 0},
      {"with a budget of 0", 1, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearImageCache();
    g_nCacheMaxSize = c.budget;
    const SharedImage first = loadImageShared("a.png", nullptr, c.useCache, 0);
    const SharedImage second = loadImageShared("a.png", nullptr, c.useCache, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first == second, c.sameImage);
    EXPECT_EQ(first->pixels[9], 0xFF000009u);
    EXPECT_EQ(getCacheCount(), c.cached);
    EXPECT_EQ(getCacheSize(), c.cached * 8 * 4 * 4);
    ImagePtr copy(loadImageCached("a.png", nullptr, c.useCache, 0));
    ASSERT_NE(copy.get(), nullptr);
    EXPECT_NE(copy->pixels, first->pixels) << "the copying load still copies";
  }
}

// A holder that writes takes the image: a copy while the cache (or anyone else) holds it, which
// leaves the cached pixels alone; the record itself, without a copy, when it is the only holder.
// The load-time effects of a slot load work that way on a cached picture.
TEST_F(ImageCacheTest, WritersTakeACopyOfASharedImage) {
  writePicture("a.png", 8, 4, 0xFF000000u);
  SharedImage held = loadImageShared("a.png", nullptr, 1, 0);
  ASSERT_NE(held, nullptr);
  const uint32_t* cachedPixels = held->pixels;
  ImagePtr taken(takeImage(&held));
  ASSERT_NE(taken.get(), nullptr);
  EXPECT_NE(taken->pixels, cachedPixels);
  EXPECT_EQ(held->pixels, cachedPixels) << "the reference is kept";
  taken->pixels[0] = 0x12345678u;
  EXPECT_EQ(loadImageShared("a.png", nullptr, 1, 0)->pixels[0], 0xFF000000u);

  SharedImage alone = loadImageShared("a.png", nullptr, 0, 0);
  const Image* record = alone.get();
  ImagePtr own(takeImage(&alone));
  EXPECT_EQ(own.get(), record) << "handed on, not copied";
  EXPECT_EQ(alone, nullptr);
  EXPECT_EQ(own->pixels[31], 0xFF00001Fu);

  ImageLoadSettings negative;
  negative.negative = 1;
  ImagePtr negated(nullptr);
  ASSERT_TRUE(loadSlotImage("a.png", &negated.p, negative, nullptr, 0, 1));
  EXPECT_EQ(negated->pixels[1], 0xFFFFFFFEu);
  EXPECT_EQ(loadImageShared("a.png", nullptr, 1, 0)->pixels[1], 0xFF000001u) << "the cached picture";
}

TEST_F(ImageCacheTest, EvictsLeastRecentlyUsedFirst) {
  // Three 16x16 images (1 KiB each) under a budget of 2.5 KiB.
  for (const char* n : {"a.png", "b.png", "c.png"}) writePicture(n, 16, 16, 0xFF000000u);
  g_nCacheMaxSize = 2560;
  ImagePtr(loadImageCached("a.png", nullptr, 1, 0));
  ImagePtr(loadImageCached("b.png", nullptr, 1, 0));
  ImagePtr(loadImageCached("a.png", nullptr, 1, 0));  // a is now newer than b
  ImagePtr(loadImageCached("c.png", nullptr, 1, 0));  // over budget: b goes
  EXPECT_EQ(getCacheSize(), 2048u);
  std::string name;
  uint64_t key = 0;
  EXPECT_EQ(needCacheImage("a.png", &name, &key), 0);
  EXPECT_EQ(needCacheImage("c.png", &name, &key), 0);
  EXPECT_EQ(needCacheImage("b.png", &name, &key), 1);
  EXPECT_EQ(name, "b.png");
  // An image larger than the whole budget empties the cache and is kept alone.
  writePicture("big.png", 32, 32, 0xFF000000u);
  ImagePtr(loadImageCached("big.png", nullptr, 1, 0));
  EXPECT_EQ(getCacheCount(), 1u);
  EXPECT_EQ(needCacheImage("big.png", nullptr, nullptr), 0);
}

TEST_F(ImageCacheTest, BypassAndZeroBudgetLeaveTheCacheAlone) {
  writePicture("a.png", 4, 4, 0xFF000000u);
  ImagePtr bypass(nullptr);
  ASSERT_TRUE(loadSlotImage("a.png", &bypass.p, ImageLoadSettings{}, nullptr, kSpriteNoCache, 1));
  EXPECT_EQ(getCacheCount(), 0u);
  g_nCacheMaxSize = 0;
  ImagePtr plain(loadImageCached("a.png", nullptr, 1, 0));
  ASSERT_NE(plain.get(), nullptr);
  EXPECT_EQ(getCacheCount(), 0u);
  EXPECT_EQ(needCacheImage("a.png", nullptr, nullptr), 1);
  Image* decoded = createImage(2, 2, 32);
  EXPECT_EQ(insertCacheImage(1, decoded), 0);  // not taken: still ours
  freeImage(&decoded);
}

TEST_F(ImageCacheTest, LookaheadInsertAndTrim) {
  std::string name;
  uint64_t ka = 0, kb = 0;
  ASSERT_EQ(needCacheImage("x/a.png", &name, &ka), 1);
  ASSERT_EQ(needCacheImage("x/b.png", &name, &kb), 1);
  EXPECT_EQ(insertCacheImage(ka, createImage(4, 4, 32)), 1);
  EXPECT_EQ(insertCacheImage(kb, createImage(4, 4, 32)), 1);
  EXPECT_EQ(insertCacheImage(kb, createImage(2, 2, 32)), 1);  // replaces, counted once
  EXPECT_EQ(getCacheSize(), 4u * 16 + 4u * 4);
  trimCacheImage({"x/b.png"});
  EXPECT_EQ(needCacheImage("x/a.png", nullptr, nullptr), 1);
  EXPECT_EQ(needCacheImage("x/b.png", nullptr, nullptr), 0);
  EXPECT_EQ(getCacheSize(), 16u);
}

TEST_F(ImageCacheTest, HighResolutionVariantOnlyAboveScaleOne) {
  writePicture("bg/a.png", 4, 2, 0xFF000000u);
  writePicture("z/bg/a.png", 8, 4, 0xFF100000u);
  int kind = 0;
  ImagePtr plain(loadImageCached("bg/a.png", &kind, 1, 1));
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(plain->width, 4);
  g_fResolutionScale = 1.5f;
  ImagePtr high(loadImageCached("bg/a.png", &kind, 1, 1));
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(high->width, 8);
  EXPECT_EQ(getHiResName("bg/b.png", &kind), "bg/b.png");  // no variant on disk
  EXPECT_EQ(kind, 1);
  ImagePtr notAllowed(loadImageCached("bg/a.png", &kind, 1, 0));
  EXPECT_EQ(notAllowed->width, 4);
}

TEST_F(ImageCacheTest, DifferenceImagesComposeOntoTheirBase) {
  writePicture("ev/a1.png", 8, 8, 0xFF000000u);
  writePicture("ev/a0.png", 8, 8, 0xFF800000u);
  writePicture("ev/a2.png", 2, 2, 0xFFFF0000u, "a1.png", 3, 5, COMPOSITE_COPY);
  struct Case {
    const char* path;
    uint32_t baseFill;
  } cases[] = {{"ev/a2.png", 0xFF000000u}, {"ev/a2.png?a0.png", 0xFF800000u}};
  for (const Case& c : cases) {
    ImagePtr out(nullptr);
    ASSERT_TRUE(loadSlotImage(c.path, &out.p, ImageLoadSettings{}, nullptr, 0, 1)) << c.path;
    ASSERT_EQ(out->width, 8) << c.path;
    EXPECT_EQ(out->pixels[0], c.baseFill) << c.path;
    EXPECT_EQ(out->pixels[5 * 8 + 3], 0xFFFF0000u) << c.path;
    EXPECT_EQ(out->pixels[6 * 8 + 4], 0xFFFF0003u) << c.path;
    EXPECT_EQ(out->pixels[5 * 8 + 5], c.baseFill + 5 * 8 + 5) << c.path;
  }
  // A whole picture ignores a named base; a missing base fails the load.
  writePicture("ev/b.png", 2, 2, 0xFF0000FFu);
  ImagePtr whole(nullptr);
  ASSERT_TRUE(loadSlotImage("ev/b.png?a0.png", &whole.p, ImageLoadSettings{}, nullptr, 0, 1));
  EXPECT_EQ(whole->width, 2);
  ImagePtr missing(nullptr);
  EXPECT_FALSE(loadSlotImage("ev/a2.png?none.png", &missing.p, ImageLoadSettings{}, nullptr, 0, 1));
  EXPECT_EQ(missing.get(), nullptr);
}

TEST_F(ImageCacheTest, ClipAndEffects) {
  writePicture("w.png", 800, 2, 0xFF000000u);
  ImageLoadSettings centred;
  centred.clipX = -1, centred.clipW = 400, centred.clipH = 2;
  ImagePtr cut(nullptr);
  ASSERT_TRUE(loadSlotImage("w.png", &cut.p, centred, nullptr, 0, 1));
  EXPECT_EQ(cut->width, 400);
  EXPECT_EQ(cut->pixels[0], 0xFF000000u + 200);

  writePicture("s.png", 2, 1, 0xFF102030u);
  struct Case {
    const char* what;
    ImageLoadSettings s;
    uint32_t first, second;
  } cases[] = {
      {"negative", [] { ImageLoadSettings s; s.negative = 0x101; return s; }(), 0xFFEFDFCFu, 0xFFEFDFCEu},
      {"negative high byte only", [] { ImageLoadSettings s; s.negative = 0x100; return s; }(), 0xFF102030u, 0xFF102031u},
      {"flip", [] { ImageLoadSettings s; s.flip = 1; return s; }(), 0xFF102031u, 0xFF102030u},
      {"turn", [] { ImageLoadSettings s; s.flip = 3; return s; }(), 0xFF102031u, 0xFF102030u},
  };
  for (const Case& c : cases) {
    ImagePtr out(nullptr);
    ASSERT_TRUE(loadSlotImage("s.png", &out.p, c.s, nullptr, 0, 1)) << c.what;
    EXPECT_EQ(out->pixels[0], c.first) << c.what;
    EXPECT_EQ(out->pixels[1], c.second) << c.what;
  }
}

TEST_F(ImageCacheTest, SwitchCanvasIsTransparentAndBottomAligned) {
  writePicture("p.png", 2, 2, 0xFF000000u);
  int w = 6, h = 5, kind = 0;
  ImagePtr canvas(loadImage3("p.png", ImageLoadSettings{}, &w, &h, &kind));
  ASSERT_NE(canvas.get(), nullptr);
  EXPECT_EQ(canvas->left, 2);
  EXPECT_EQ(canvas->top, 3);
  EXPECT_EQ(canvas->pixels[3 * 6 + 2], 0xFF000000u);
  EXPECT_EQ(canvas->pixels[4 * 6 + 3], 0xFF000003u);
  int clear = 0;
  for (int i = 0; i < 30; ++i) clear += canvas->pixels[i] == 0;
  EXPECT_EQ(clear, 26);
}

TEST_F(ImageCacheTest, LookaheadInsertsWhileFramesLoad) {
  // One thread copies a cached image out while another fills and evicts under a tight budget: the
  // copies stay whole and the byte count matches what is held.
  writePicture("f.png", 16, 16, 0xFF000000u);
  g_nCacheMaxSize = 4096;
  std::thread lookahead([] {
    for (uint64_t k = 100; k < 400; ++k) insertCacheImage(k, createImage(16, 16, 32));
  });
  int whole = 0;
  for (int i = 0; i < 300; ++i) {
    ImagePtr frame(loadImageCached("f.png", nullptr, 1, 0));
    whole += frame.get() && frame->pixels[255] == 0xFF000000u + 255;
  }
  lookahead.join();
  EXPECT_EQ(whole, 300);
  EXPECT_LE(getCacheSize(), 4096u);
  EXPECT_EQ(getCacheSize(), getCacheCount() * 1024);
}

TEST_F(ImageCacheTest, FailuresAreReported) {
  dir_.write("bad.png", "not a picture");
  EXPECT_EQ(loadImageCached("bad.png", nullptr, 1, 0), nullptr);
  ASSERT_FALSE(reports().empty());
  EXPECT_EQ(reports().back(), "bad.png を読み込めませんでした");
  EXPECT_EQ(getCacheCount(), 0u);
}

}  // namespace
