#include "image/blur.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "image_test_util.h"
#include "test_images.h"

namespace {

constexpr uint32_t k4 = 0x01010101;  // a value in all four bytes

TEST(Blur, HandComputedAverages) {
  struct Case {
    const char* name;
    int w, h, bpp, rx, ry;
    std::vector<uint32_t> in, out;
  };
  const Case cases[] = {
      // n = 2: ((255 + 1) * 32768) >> 16 = 128; n = 3: ((255 + 1) * 21845) >> 16 = 85.
      {"24-bit row", 3, 1, 24, 1, 0, {0, 255 * k4, 0}, {128 * k4, 85 * k4, 128 * k4}},
      {"24-bit column", 1, 3, 24, 0, 1, {0, 255 * k4, 0}, {128 * k4, 85 * k4, 128 * k4}},
      // Corners n = 4: 257 * 16384 >> 16 = 64; edges n = 6: 258 * 10922 >> 16 = 42;
      // centre n = 9: 259 * 7281 >> 16 = 28.
      {"24-bit 3x3", 3, 3, 24, 1, 1, {0, 0, 0, 0, 255 * k4, 0, 0, 0, 0},
       {64 * k4, 42 * k4, 64 * k4, 42 * k4, 28 * k4, 42 * k4, 64 * k4, 42 * k4, 64 * k4}},
      // Reciprocal form under 256 pixels: (248 + 4) = 9 * 28, but 252 * 7281 >> 16 = 27.
      {"reciprocal", 3, 3, 24, 1, 1, {0, 0, 0, 0, 248, 0, 0, 0, 0}, {62, 41, 62, 41, 27, 41, 62, 41, 62}},
      // A 17 x 17 window (289 pixels) divides: (248 + 4) / 9 = 28 at every pixel (all covered).
      {"division", 3, 3, 24, 8, 8, {0, 0, 0, 0, 248, 0, 0, 0, 0}, {28, 28, 28, 28, 28, 28, 28, 28, 28}},
      // Half-transparent red among transparent pixels: alpha spreads, colour stays pure red.
      // Middle: alpha ((128 + 1) * 21845) >> 16 = 42, weighted red (255 * 129) >> 8 = 128 -> 42,
      // 255 * 42 / 42 = 255. Ends: 64 and 64.
      {"32-bit red", 3, 1, 32, 1, 0, {0, 0x80FF0000, 0}, {0x40FF0000, 0x2AFF0000, 0x40FF0000}},
      // A transparent neighbour adds no colour: alpha 128, red (32 + 1) * 32768 >> 16 = 16,
      // 255 * 16 / 128 = 31; green 32 -> 63, blue 48 -> 95 (the roundings darken a little).
      {"32-bit mix", 2, 1, 32, 1, 0, {0xFF204060, 0x00FFFFFF}, {0x801F3F5F, 0x801F3F5F}},
      {"radius 0", 2, 1, 32, 0, 0, {0xFF204060, 0x00000000}, {0xFF204060, 0x00000000}},
      {"negative radii", 3, 1, 24, -5, INT_MIN, {1, 2, 3}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ensureImageTables();
    ImageHolder img(makeImage(c.w, c.h, c.in, c.bpp));
    ASSERT_EQ(blurImage(img.get(), c.rx, c.ry), 1);
    EXPECT_EQ(pixelsOf(img.get()), c.out);
  }
}

// A direct evaluation of the window averages, for comparison with the running sums.
std::vector<uint32_t> blurByWindows(const Image* img, int rx, int ry) {
  int W = img->width, H = img->height;
  bool reciprocal = (2 * rx + 1) * (2 * ry + 1) < 256;
  std::vector<uint32_t> out;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      uint32_t sum[4] = {0, 0, 0, 0}, n = 0;
      for (int v = std::max(0, y - ry); v <= std::min(H - 1, y + ry); ++v) {
        for (int u = std::max(0, x - rx); u <= std::min(W - 1, x + rx); ++u) {
          uint32_t p = img->pixels[v * W + u], a = p >> 24;
          for (int c = 0; c < 3; ++c) sum[c] += (((p >> (8 * c)) & 0xFF) * (a + (a >> 7))) >> 8;
          sum[3] += a;
          ++n;
        }
      }
      uint32_t avg[4];
      for (int c = 0; c < 4; ++c)
        avg[c] = reciprocal ? ((sum[c] + n / 2) * (65536 / n)) >> 16 : (sum[c] + n / 2) / n;
      uint32_t A = avg[3], p = A << 24;
      for (int c = 0; c < 3; ++c) p |= (A == 0 ? 0 : avg[c] > A ? 255 : 255 * avg[c] / A) << (8 * c);
      out.push_back(p);
    }
  }
  return out;
}

TEST(Blur, RunningSumsMatchWholeWindows) {
  ensureImageTables();
  std::mt19937 rng(7);
  struct Case { int w, h, rx, ry; };
  const Case cases[] = {{9, 7, 2, 1}, {9, 7, 0, 3}, {5, 12, 3, 0}, {16, 16, 8, 7}, {6, 4, 20, 20}, {1, 9, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " r " << c.rx << "," << c.ry);
    ImageHolder img(createImage(c.w, c.h, 32));
    for (int i = 0; i < img->count; ++i) {
      uint32_t p = rng();
      if (i % 3 == 0) p &= 0x00FFFFFF;
      if (i % 5 == 0) p |= 0xFF000000;
      img->pixels[i] = p;
    }
    std::vector<uint32_t> expected = blurByWindows(img.get(), c.rx, c.ry);
    ASSERT_EQ(blurImage(img.get(), c.rx, c.ry), 1);
    EXPECT_EQ(pixelsOf(img.get()), expected);
  }
}

TEST(Mosaic, CellsClippedAtTheEdges) {
  // 10 x 10, 24-bit, every byte x + 10 y; cells 4 x 4 give 4, 4, 2 columns and rows.
  ImageHolder img(createImage(10, 10, 24));
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) img->pixels[y * 10 + x] = uint32_t(x + 10 * y) * k4;
  ASSERT_EQ(mosaicImage(img.get(), 4, 4), 1);
  // Top-left: sum 264, n 16: 272 * 4096 >> 16 = 17. Right edge (8..9 x 0..3): sum 188, n 8:
  // 192 * 8192 >> 16 = 24. Corner (8..9 x 8..9): sum 374, n 4: 376 * 16384 >> 16 = 94.
  EXPECT_EQ(pixelAt(img.get(), 0, 0), 17 * k4);
  EXPECT_EQ(pixelAt(img.get(), 3, 3), 17 * k4);
  EXPECT_EQ(pixelAt(img.get(), 8, 0), 24 * k4);
  EXPECT_EQ(pixelAt(img.get(), 9, 3), 24 * k4);
  EXPECT_EQ(pixelAt(img.get(), 9, 9), 94 * k4);
  EXPECT_EQ(pixelAt(img.get(), 4, 4), 61 * k4);  // sum 968: 976 * 4096 >> 16
}

TEST(Mosaic, TransparentPixelsDarkenAndZeroOrNegativeCellsDoNothing) {
  ImageHolder img(makeImage(2, 1, {0xFFFF0000, 0x0000FF00}));
  ASSERT_EQ(mosaicImage(img.get(), 2, 1), 1);
  // Alpha (255 + 0 + 1) * 32768 >> 16 = 128, red likewise 128, green of the transparent pixel 0.
  EXPECT_EQ(pixelsOf(img.get()), (std::vector<uint32_t>{0x80800000, 0x80800000}));

  for (auto cells : {std::pair{0, 5}, std::pair{5, 0}, std::pair{-3, 4}, std::pair{4, -1}}) {
    ImageHolder same(makeNumbered(5, 5)), original(makeNumbered(5, 5));
    ASSERT_EQ(mosaicImage(same.get(), cells.first, cells.second), 1);
    EXPECT_EQ(pixelsOf(same.get()), pixelsOf(original.get()));
  }
}

TEST(DurtyTransparency, ClearsKeepsAndSpreads) {
  constexpr uint32_t F = 0x00123456;  // colour left in transparent pixels
  constexpr uint32_t R = 0xFFFF0000;  // visible red
  constexpr uint32_t r = 0x00FF0000;  // red colour, transparent
  struct Case {
    const char* name;
    int n;
    int w, h;
    std::vector<uint32_t> in, out;
  };
  const Case cases[] = {
      {"clear", 0, 3, 1, {F, R, 0x80000000}, {0, R, 0x80000000}},
      {"spread once", -1, 3, 3, {F, F, F, F, R, F, F, F, F}, {0, r, 0, r, R, r, 0, r, 0}},
      {"spread twice", -2, 5, 1, {R, F, F, F, F}, {R, r, r, 0, 0}},
      // Below wins over right (top left takes green), left over above (bottom right too).
      {"order", -1, 2, 2, {0, 0xFF0000FF, 0xFF00FF00, F}, {0x0000FF00, 0xFF0000FF, 0xFF00FF00, 0x0000FF00}},
      {"right before left", -1, 3, 1, {0xFF0000FF, F, 0xFF00FF00}, {0xFF0000FF, 0x0000FF00, 0xFF00FF00}},
      {"black spreads nothing", -3, 3, 1, {0xFF000000, F, F}, {0xFF000000, 0, 0}},
      // Keep within 2 pixels (diagonals too) of the visible pixel at (1, 1); clear the rest.
      {"keep near", 2, 5, 5,
       {F, F, F, F, F, F, R, F, F, F, F, F, F, F, F, F, F, F, F, F, F, F, F, F, F},
       {F, F, F, F, 0, F, R, F, F, 0, F, F, F, F, 0, F, F, F, F, 0, 0, 0, 0, 0, 0}},
      {"keep near 1", 1, 4, 1, {F, R, F, F}, {F, R, F, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageHolder img(makeImage(c.w, c.h, c.in));
    ASSERT_EQ(DurtyTransparency(img.get(), c.n), 1);
    EXPECT_EQ(pixelsOf(img.get()), c.out);
    EXPECT_EQ(img->bpp, 32);
  }
}

TEST(DurtyTransparency, OpaqueAndTwentyFourBitImages) {
  ImageHolder opaque(makeImage(2, 2, {0xFF123456}));
  ASSERT_EQ(DurtyTransparency(opaque.get(), 0), 1);
  EXPECT_EQ(opaque->bpp, 24);
  ImageHolder plain(makeImage(2, 1, {0x00123456}, 24));
  ASSERT_EQ(DurtyTransparency(plain.get(), -3), 1);
  EXPECT_EQ(pixelsOf(plain.get()), (std::vector<uint32_t>{0x00123456, 0x00123456}));
  int result = 1;
  EXPECT_EQ(capturedOutput([&] { result = DurtyTransparency(nullptr, 0); }),
            "-DTP: 画像データを読み込めませんでした\n");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(capturedOutput([&] { result = blurImage(nullptr, 1, 1); }), "-BLR: 画像データを読み込めませんでした\n");
  EXPECT_EQ(capturedOutput([&] { result = mosaicImage(nullptr, 1, 1); }), "-BLR: 画像データを読み込めませんでした\n");
}

TEST(DurtyTransparency, EndlessSpreadingStopsWithTheSameResult) {
  // Once nothing changes only the parity of the passes matters: INT_MIN passes (even) end as 40.
  std::mt19937 rng(3);
  ImageHolder a(createImage(8, 6, 32)), b(createImage(8, 6, 32));
  for (int i = 0; i < a->count; ++i) {
    uint32_t p = rng();
    a->pixels[i] = b->pixels[i] = (i % 7 == 0) ? (p | 0xFF000000) : (p & 0x00FFFFFF);
  }
  ASSERT_EQ(DurtyTransparency(a.get(), INT_MIN), 1);
  ASSERT_EQ(DurtyTransparency(b.get(), -40), 1);
  EXPECT_EQ(pixelsOf(a.get()), pixelsOf(b.get()));
}

}  // namespace
