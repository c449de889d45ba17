#include "image/simd_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <tuple>
#include <vector>

#include "core/cpu_dispatch.h"
#include "image/blend.h"
#include "image/resize.h"
#include "image/rotate.h"
#include "image/threaded_slices.h"
#include "image_test_util.h"
#include "platform/os/thread_start.h"

namespace {

using ImagePtr = std::unique_ptr<Image, ImageDeleter>;

// Random pixels whose alphas favour the kernels' special cases: 0, 255, 254 and
// any value, the kind chosen afresh every `run` pixels (runs reach the kernels'
// four-pixel paths, as sprites do).
Image *makeMixedAlphaImage(int width, int height, uint32_t seed, int run = 1) {
  Image *image = createImage(width, height, 32);
  std::mt19937 rng(seed);
  uint32_t kind = 0;
  for (int i = 0; image && i < image->count; ++i) {
    uint32_t colour = rng() & 0xFFFFFF;
    if (i % run == 0) kind = rng() % 5;
    uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : kind == 2 ? 254 : rng() & 0xFF;
    image->pixels[i] = alpha << 24 | colour;
  }
  return image;
}

ImagePtr copyOf(const Image *image) {
  Image *c = createImage(image->width, image->height, image->bpp);
  std::copy(image->pixels, image->pixels + image->count, c->pixels);
  return ImagePtr(c);
}

// Largest difference of any colour channel between two equally sized images;
// alphas must match.
int maxColourDifference(const Image *a, const Image *b, bool *alphaEqual) {
  int worst = 0;
  *alphaEqual = true;
  for (int i = 0; i < a->count; ++i) {
    uint32_t p = a->pixels[i], q = b->pixels[i];
    if ((p >> 24) != (q >> 24)) *alphaEqual = false;
    for (int sh = 0; sh < 24; sh += 8) worst = std::max(worst, std::abs(int((p >> sh) & 0xFF) - int((q >> sh) & 0xFF)));
  }
  return worst;
}

int maxChannelDifference(const Image *a, const Image *b) {
  int worst = 0;
  for (int i = 0; i < a->count; ++i)
    for (int sh = 0; sh < 32; sh += 8)
      worst = std::max(worst, std::abs(int((a->pixels[i] >> sh) & 0xFF) - int((b->pixels[i] >> sh) & 0xFF)));
  return worst;
}

double meanChannelDifference(const Image *a, const Image *b) {
  double sum = 0;
  for (int i = 0; i < a->count; ++i)
    for (int sh = 0; sh < 32; sh += 8)
      sum += std::abs(int((a->pixels[i] >> sh) & 0xFF) - int((b->pixels[i] >> sh) & 0xFF));
  return sum / (4.0 * a->count);
}

bool sameImage(const Image *a, const Image *b) {
  return a && b && a->width == b->width && a->height == b->height &&
         std::equal(a->pixels, a->pixels + a->count, b->pixels);
}

class CpuCountGuard {
 public:
  explicit CpuCountGuard(int n) : saved_(g_nCpuCount) { g_nCpuCount = n; }
  ~CpuCountGuard() { g_nCpuCount = saved_; }

 private:
  int saved_;
};

TEST(MmxBlend, MatchesThePlainKernelExceptTheLowestColourBit) {
  ensureImageTables();
  struct Case {
    int dw, dh, sw, sh, x, y;
  } cases[] = {{1, 1, 1, 1, 0, 0},
               {17, 9, 5, 3, 2, 1},
               {64, 48, 64, 48, 0, 0},
               {33, 21, 40, 30, -7, -5},
               {33, 21, 40, 30, 20, 11},
               {200, 100, 77, 150, 150, -40},
               {1920, 1080, 641, 479, 1500, 800}};
  const int opacities[] = {256, 0x1FF, 255, 128, 1, 0};
  uint32_t seed = 1;
  for (const Case &c : cases)
    for (int opacity : opacities)
      for (int run : {1, 9}) {
        if (c.dw > 1000 && opacity != 256) continue;  // the full-size placement once is enough
        SCOPED_TRACE(testing::Message() << c.dw << "x" << c.dh << " at " << c.x << "," << c.y << " opacity " << opacity
                                        << " runs of " << run);
        ImagePtr base(makeMixedAlphaImage(c.dw, c.dh, ++seed, run)), src(makeMixedAlphaImage(c.sw, c.sh, ++seed, run));
        ImagePtr plain = copyOf(base.get()), mmx = copyOf(base.get());
        ASSERT_EQ(blendAlphaImage(plain.get(), src.get(), c.x, c.y, opacity), 1);
        ASSERT_EQ(blendAlphaImageMMX(mmx.get(), src.get(), c.x, c.y, opacity), 1);
        // Alpha and the choice of cases are the plain kernel's; a colour may
        // differ by one step (d + (s - d) * a / 256 against the plain kernel's
        // division by 255).
        bool alphaEqual;
        EXPECT_LE(maxColourDifference(plain.get(), mmx.get(), &alphaEqual), 1);
        EXPECT_TRUE(alphaEqual);
        if (opacity == 0) {
          EXPECT_TRUE(sameImage(mmx.get(), base.get()));
        }
      }
}

// Worked values of d + (((s - d) * k) >> 8) per channel; each case is run on a
// single pixel and on a row of six equal pixels, so the per-pixel and the
// four-pixel paths both meet it.
TEST(MmxBlend, WorkedPixels) {
  ensureImageTables();
  struct Case {
    uint32_t d, s;
    int opacity;
    uint32_t expected;
  } cases[] = {
      {0xFF000000u, 0x80FFFFFFu, 256, 0xFF7F7F7Fu},   // opaque destination, k = 128 (plain: 0x80)
      {0xFF204060u, 0xFF102030u, 256, 0xFF102030u},   // opaque source at full opacity: the source
      {0xFF204060u, 0xFF102030u, 128, 0xFF183048u},   // k = 255 * 128 >> 8 = 127, shifts round down
      {0xFFFFFFFFu, 0x00000000u, 256, 0xFFFFFFFFu},   // invisible source
      {0x00123456u, 0x80FFFFFFu, 256, 0x80FFFFFFu},   // transparent destination takes the source
      {0x00123456u, 0xFF204060u, 0x80, 0x7F204060u},  // ... with the scaled alpha
      {0x80000000u, 0x80FFFFFFu, 256, 0xBFABABABu},   // general case: A = 191, k = ratio[191][128] = 172, 255 *
                                                      // 172 >> 8 = 171
  };
  for (const Case &c : cases)
    for (int width : {1, 6}) {
      ImagePtr dst(makeFilledImage(width, 1, 32, c.d)), src(makeFilledImage(width, 1, 32, c.s));
      ASSERT_EQ(blendAlphaImageMMX(dst.get(), src.get(), 0, 0, c.opacity), 1);
      for (int i = 0; i < width; ++i)
        EXPECT_EQ(dst->pixels[i], c.expected) << std::hex << c.d << " " << c.s << " width " << std::dec << width;
    }
}

TEST(MmxKernels, FourPixelStepsGiveWhatSinglePixelsGive) {
  ensureImageTables();
  for (int opacity : {256, 200}) {
    ImagePtr base(makeMixedAlphaImage(67, 23, 41, 9)), src(makeMixedAlphaImage(67, 23, 42, 9));
    ImagePtr whole = copyOf(base.get());
    ASSERT_EQ(blendAlphaImageMMX(whole.get(), src.get(), 0, 0, opacity), 1);
    for (int i = 0; i < base->count; ++i) {
      ImagePtr d(makeFilledImage(1, 1, 32, base->pixels[i])), s(makeFilledImage(1, 1, 32, src->pixels[i]));
      blendAlphaImageMMX(d.get(), s.get(), 0, 0, opacity);
      ASSERT_EQ(whole->pixels[i], d->pixels[0]) << "pixel " << i << " opacity " << opacity;
    }
  }
  for (int weight : {1, 100, 255}) {
    ImagePtr a(makeMixedAlphaImage(67, 23, 43, 9)), b(makeMixedAlphaImage(67, 23, 44, 9));
    ImagePtr whole(createImage(67, 23, 32)), one(createImage(1, 1, 32));
    ASSERT_EQ(crossFadeImageMMX(whole.get(), a->pixels, b->pixels, weight), 1);
    for (int i = 0; i < a->count; ++i) {
      crossFadeImageMMX(one.get(), a->pixels + i, b->pixels + i, weight);
      ASSERT_EQ(whole->pixels[i], one->pixels[0]) << "pixel " << i << " weight " << weight;
    }
  }
}

TEST(MmxBlend, RefusesWhatThePlainKernelRefuses) {
  ensureImageTables();
  ImagePtr dst(makeFilledImage(8, 8, 32, 0xFF102030u)), src(makeFilledImage(4, 4, 32, 0x80FFFFFFu));
  ImagePtr before = copyOf(dst.get());
  const int places[][2] = {{8, 0}, {0, 8}, {-4, 0}, {0, -4}, {100000, 5}};
  for (auto [x, y] : places) {
    EXPECT_EQ(blendAlphaImageMMX(dst.get(), src.get(), x, y, 256), 0) << x << "," << y;
    EXPECT_EQ(blendAlphaImage(dst.get(), src.get(), x, y, 256), 0) << x << "," << y;
  }
  EXPECT_EQ(blendAlphaImageMMX(nullptr, src.get(), 0, 0, 256), 0);
  EXPECT_EQ(blendAlphaImageMMX(dst.get(), nullptr, 0, 0, 256), 0);
  EXPECT_TRUE(sameImage(dst.get(), before.get()));
}

TEST(MmxCrossFade, MatchesThePlainKernelAlsoInPlace) {
  ensureImageTables();
  for (int w : {1, 7, 64, 333})
    for (int weight : {-5, 0, 1, 77, 128, 255, 256, 400})
      for (int run : {1, 9}) {
        SCOPED_TRACE(testing::Message() << "width " << w << " weight " << weight << " runs of " << run);
        ImagePtr a(makeMixedAlphaImage(w, 5, 100 + w, run)), b(makeMixedAlphaImage(w, 5, 200 + w, run));
        // Some stretches where both inputs are the same pixels.
        for (int i = 0; i < a->count; i += 16)
          std::copy(a->pixels + i, a->pixels + std::min(i + 5, a->count), b->pixels + i);
        ImagePtr plain(createImage(w, 5, 32)), mmx(createImage(w, 5, 32));
        ASSERT_EQ(crossFadeImage(plain.get(), a->pixels, b->pixels, weight), 1);
        ASSERT_EQ(crossFadeImageMMX(mmx.get(), a->pixels, b->pixels, weight), 1);
        // The Part allows the lowest colour bit to differ; on these inputs the
        // two agree exactly.
        bool alphaEqual;
        EXPECT_LE(maxColourDifference(plain.get(), mmx.get(), &alphaEqual), 1);
        EXPECT_TRUE(alphaEqual);
        // The output may be one of the inputs.
        ImagePtr inPlace = copyOf(a.get());
        ASSERT_EQ(crossFadeImageMMX(inPlace.get(), inPlace->pixels, b->pixels, weight), 1);
        EXPECT_TRUE(sameImage(inPlace.get(), mmx.get()));
      }
  EXPECT_EQ(crossFadeImageMMX(nullptr, nullptr, nullptr, 0), 0);
}

struct ResizeCase {
  int sw, sh, dw, dh;
};
const ResizeCase kResizeCases[] = {{1, 1, 1, 1},     {1, 1, 5, 3},           {10, 10, 20, 20},  {10, 10, 5, 5},
                                   {7, 3, 1, 9},     {3, 10, 3, 5},          {101, 57, 33, 80}, {64, 64, 64, 64},
                                   {257, 3, 511, 2}, {1920, 1080, 1280, 720}};

TEST(SseResize, CloseToThePlainKernelAndThreadedFormsIdentical) {
  for (const ResizeCase &c : kResizeCases) {
    SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh);
    ImagePtr src(makeNoiseImage(c.sw, c.sh, uint32_t(c.sw * 31 + c.dh)));
    ImagePtr plain(createImage(c.dw, c.dh, 32)), sse(createImage(c.dw, c.dh, 32));
    ASSERT_EQ(resizeBilinearImage(plain.get(), src.get()), 1);
    ASSERT_EQ(resizeBilinearImageSSE(sse.get(), src.get()), 1);
    // 16.16 positions and truncated terms against the plain kernel's 14.18: at
    // most three steps.
    EXPECT_LE(maxChannelDifference(plain.get(), sse.get()), 3);
    for (int n : {1, 2, 3, 7, 16, 40}) {
      CpuCountGuard guard(n);
      ImagePtr mt(createImage(c.dw, c.dh, 32));
      ASSERT_EQ(resizeBilinearImageMT(mt.get(), src.get()), 1);
      EXPECT_TRUE(sameImage(mt.get(), sse.get())) << n << " slices";
    }
  }
}

TEST(SseResize, KeptWidthEntersTheVerticalStepOneLower) {
  // Start offset 1 gives the columns weights 0xFFFF and 1, so v becomes v - 1
  // (the last column, past W - 2, takes its own pixel at full weight); the
  // first and last rows then take one row at full weight. The plain kernel
  // keeps 0x80 everywhere.
  ImagePtr src(makeFilledImage(8, 4, 32, 0x80808080u));
  ImagePtr sse(createImage(8, 8, 32));
  ASSERT_EQ(resizeBilinearImageSSE(sse.get(), src.get()), 1);
  for (int x = 0; x < 8; ++x) {
    uint32_t expected = x < 7 ? 0x7F7F7F7Fu : 0x80808080u;
    EXPECT_EQ(sse->pixels[x], expected) << x;
    EXPECT_EQ(sse->pixels[7 * 8 + x], expected) << x;
  }
}

TEST(SseResize, EnlargedEdgesCarryTheEdgeColours) {
  ImagePtr src(makeNoiseImage(10, 10, 5));
  ImagePtr sse(createImage(20, 20, 32));
  ASSERT_EQ(resizeBilinearImageSSE(sse.get(), src.get()), 1);
  const int corners[][4] = {{0, 0, 0, 0}, {19, 0, 9, 0}, {0, 19, 0, 9}, {19, 19, 9, 9}};
  for (auto [dx, dy, sx, sy] : corners) {
    uint32_t got = sse->pixels[dy * 20 + dx], want = src->pixels[sy * 10 + sx];
    for (int sh = 0; sh < 32; sh += 8)
      EXPECT_LE(std::abs(int((got >> sh) & 0xFF) - int((want >> sh) & 0xFF)), 1) << dx << "," << dy;
  }
}

TEST(SseRotate, CloseToThePlainKernelAndThreadedFormsIdentical) {
  for (auto [w, h] : {std::pair{1, 1}, {2, 3}, {64, 40}, {333, 101}})
    for (double degrees : {1.5, 30.0, 45.25, 133.0, -77.7})
      for (double scale : {0.0, 0.5, 2.0}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h << " " << degrees << " deg x" << scale);
        ImagePtr src(makePatternImage(w, h, 32));
        Image *plain = nullptr;
        Image *sse = nullptr;
        int result = rotateBilinearImage(&plain, src.get(), degrees, scale);
        ASSERT_EQ(rotateBilinearImageSSE(&sse, src.get(), degrees, scale), result);
        ImagePtr plainOwner(plain), sseOwner(sse);
        if (!result) continue;  // scaled below one pixel: both refuse
        ASSERT_EQ(sse->width, plain->width);
        ASSERT_EQ(sse->height, plain->height);
        // Weights 0xFFFF - f and f (a whole step short of one) and steps of sin
        // * 65535: positions drift by about 1/65536 pixel per pixel, which
        // shows most on the one-pixel fading border.
        EXPECT_LE(maxChannelDifference(plain, sse), 4);
        EXPECT_LT(meanChannelDifference(plain, sse),
                  1.5);  // mostly one step lower
        for (int n : {2, 3, 16, 40}) {
          CpuCountGuard guard(n);
          Image *mt = nullptr;
          ASSERT_EQ(rotateBilinearImageMT(&mt, src.get(), degrees, scale), 1);
          ImagePtr mtOwner(mt);
          EXPECT_TRUE(sameImage(mt, sse)) << n << " slices";
        }
      }
}

TEST(SseRotate, RefusesLikeThePlainKernel) {
  ImagePtr src(makePatternImage(4, 4, 32));
  Image *out = nullptr;
  EXPECT_EQ(rotateBilinearImageSSE(&out, nullptr, 30, 1), 0);
  EXPECT_EQ(rotateBilinearImageMT(nullptr, src.get(), 30, 1), 0);
  EXPECT_EQ(rotateBilinearImageSSE(&out, src.get(), std::numeric_limits<double>::quiet_NaN(), 1), 0);
  EXPECT_EQ(out, nullptr);
}

// The slices each call of the runner made: (first, end) -> ran on the calling
// thread.
std::map<std::pair<int, int>, bool> recordSlices(int rows, int slices, std::vector<int> *rowHits = nullptr) {
  std::mutex lock;
  std::map<std::pair<int, int>, bool> seen;
  std::vector<int> hits(size_t(rows), 0);
  std::thread::id caller = std::this_thread::get_id();
  runRowSlices(rows, slices, [&](int first, int end) {
    std::lock_guard<std::mutex> hold(lock);
    seen[{first, end}] = std::this_thread::get_id() == caller;
    for (int r = first; r < end; ++r) ++hits[size_t(r)];
  });
  if (rowHits) *rowHits = hits;
  return seen;
}

TEST(RowSlices, LastSliceWithTheRemainderRunsOnTheCaller) {
  auto seen = recordSlices(5, 3);
  std::map<std::pair<int, int>, bool> expected = {{{0, 1}, false}, {{1, 2}, false}, {{2, 5}, true}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(recordSlices(7, 1), (std::map<std::pair<int, int>, bool>{{{0, 7}, true}}));
  // Fewer rows than slices: the empty slices start nothing, the caller does
  // all.
  EXPECT_EQ(recordSlices(2, 4), (std::map<std::pair<int, int>, bool>{{{0, 2}, true}}));
}

TEST(RowSlices, MoreThanSixteenProcessorsAreClamped) {
  std::vector<int> hits;
  auto seen = recordSlices(100, 40, &hits);
  EXPECT_EQ(seen.size(), size_t(kMaxRowSlices));
  EXPECT_TRUE(std::all_of(hits.begin(), hits.end(), [](int n) { return n == 1; }));
  EXPECT_EQ(seen.rbegin()->first, std::make_pair(90, 100));  // R = 100 / 16 = 6; last from 15 * 6
}

TEST(RowSlices, AWorkerThatCannotStartRunsOnTheCaller) {
  g_pfnAllowSliceThread = [](int slice) { return slice != 1; };
  std::vector<int> hits;
  auto seen = recordSlices(9, 3, &hits);
  g_pfnAllowSliceThread = nullptr;
  std::map<std::pair<int, int>, bool> expected = {{{0, 3}, false}, {{3, 6}, true}, {{6, 9}, true}};
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(std::all_of(hits.begin(), hits.end(), [](int n) { return n == 1; }));

  // A kernel whose workers all fail still fills every row.
  g_pfnAllowSliceThread = [](int) { return false; };
  ImagePtr src(makeNoiseImage(10, 10, 77));
  ImagePtr sse(createImage(6, 5, 32)), mt(createImage(6, 5, 32));
  std::fill(mt->pixels, mt->pixels + mt->count, 0xDEADBEEFu);
  resizeBilinearImageSSE(sse.get(), src.get());
  {
    CpuCountGuard guard(3);
    resizeBilinearImageMT(mt.get(), src.get());
  }
  g_pfnAllowSliceThread = nullptr;
  EXPECT_TRUE(sameImage(mt.get(), sse.get()));

  // A system that refuses every thread: the caller does every slice, each once.
  hits.clear();
  const int refusedBefore = platform::refusedThreadStarts();
  platform::refuseThreadStarts(true);
  seen = recordSlices(12, 4, &hits);
  platform::refuseThreadStarts(false);
  EXPECT_EQ(platform::refusedThreadStarts() - refusedBefore, 3);
  expected = {{{0, 3}, true}, {{3, 6}, true}, {{6, 9}, true}, {{9, 12}, true}};
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(std::all_of(hits.begin(), hits.end(), [](int n) { return n == 1; }));
}

TEST(DispatchedEntries, BlendImageKeepsThePlainNormalKernel) {
  ensureImageTables();
  BlendKernel saved = g_pfnAlphaBlendImage;
  g_pfnAlphaBlendImage = blendAlphaImageMMX;
  ImagePtr base(makeMixedAlphaImage(40, 30, 3)), src(makeMixedAlphaImage(25, 20, 4));
  ImagePtr viaBlendImage = copyOf(base.get()), plain = copyOf(base.get());
  Image *target = viaBlendImage.get();
  ASSERT_EQ(blendImage(&target, src.get(), BLEND_NORMAL, 5, 3, 200, 0), 1);
  ASSERT_EQ(blendAlphaImage(plain.get(), src.get(), 5, 3, 200), 1);
  g_pfnAlphaBlendImage = saved;
  EXPECT_TRUE(sameImage(viaBlendImage.get(), plain.get()));
}

}  // namespace
