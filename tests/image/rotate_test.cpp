#include "image/rotate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "test_images.h"

namespace {

constexpr uint32_t A = 0xFF0000AA, B = 0xFF0000BB;

TEST(Rotate, WholeQuarterTurnsAreExact) {
  struct Case {
    double degrees;
    int w, h;
    std::vector<uint32_t> pixels;
  };
  const Case cases[] = {
      {90, 1, 2, {A, B}},   {-270, 1, 2, {A, B}}, {450, 1, 2, {A, B}},  {270, 1, 2, {B, A}},
      {-90, 1, 2, {B, A}},  {180, 2, 1, {B, A}},  {-180, 2, 1, {B, A}}, {0, 2, 1, {A, B}},
      {720, 2, 1, {A, B}},  {-630, 1, 2, {A, B}}, {3.6e17, 2, 1, {A, B}},  // 0 mod 360
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    ImageHolder src(makeImage(2, 1, {A, B}));
    for (int filter : {0, 1, 7}) {  // the filter plays no part in exact turns
      ImageHolder dst;
      ASSERT_EQ(rotateImage(&dst, src.get(), c.degrees, 1, filter), 1);
      EXPECT_EQ(dst->width, c.w);
      EXPECT_EQ(dst->height, c.h);
      EXPECT_EQ(pixelsOf(dst.get()), c.pixels);
    }
  }
}

TEST(Rotate, ExactTurnThenScale) {
  // 0 degrees at scale 0.5: a bilinear half-size copy (samples halfway between pixels).
  ImageHolder src(makeImage(4, 2, {0xFF000000, 0xFF000010, 0xFF000020, 0xFF000030,
                                   0xFF000040, 0xFF000050, 0xFF000060, 0xFF000070}));
  ImageHolder dst;
  ASSERT_EQ(rotateImage(&dst, src.get(), 0, 0.5, 0), 1);
  ASSERT_EQ(dst->width, 2);
  ASSERT_EQ(dst->height, 1);
  // Columns 0.5 and 2.5, row 0.5: (0 + 0x10) / 2 = 8, (0x40 + 0x50) / 2 = 0x48, mean 0x28.
  EXPECT_EQ(pixelsOf(dst.get()), (std::vector<uint32_t>{0xFF000028, 0xFF000048}));

  ImageHolder turned;
  ASSERT_EQ(rotateImage(&turned, src.get(), 90, 2, 0), 1);
  EXPECT_EQ(turned->width, 4);
  EXPECT_EQ(turned->height, 8);

  // A negative scale fails in the resize: its message, 0, and no image left.
  ImageHolder failed;
  int result = 1;
  EXPECT_EQ(capturedOutput([&] { result = rotateImage(&failed, src.get(), 90, -1, 0); }),
            "-RES: メモリを確保出来ませんでした\n");
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(failed);
}

TEST(Rotate, KernelSizes) {
  struct Case {
    int W, H;
    double degrees, scale;
    int w, h;
  };
  const Case cases[] = {
      {100, 50, 90.5, 1, 51, 100},  // int(50 * 0.99996 + 100 * 0.00873 + 0.5) = 51
      {10, 10, 45, 2, 28, 28},      // int(14.142 + 0.5) = 14, doubled
      {10, 10, 45, 0, 14, 14},      // scale 0: none
      {30, 10, 0.25, 1, 30, 10},
  };
  for (const Case& c : cases) {
    for (int filter : {0, 1}) {
      SCOPED_TRACE(testing::Message() << c.degrees << " filter " << filter);
      ImageHolder src(makeImage(c.W, c.H, {0xFFFFFFFF}));
      ImageHolder dst;
      ASSERT_EQ(rotateImage(&dst, src.get(), c.degrees, c.scale, filter), 1);
      EXPECT_EQ(dst->width, c.w);
      EXPECT_EQ(dst->height, c.h);
    }
  }
  // The corners outside the turned picture are transparent.
  ImageHolder src(makeImage(100, 50, {0xFFFFFFFF}));
  ImageHolder dst;
  ASSERT_EQ(rotateImage(&dst, src.get(), 45.5, 1, 1), 1);
  EXPECT_EQ(pixelAt(dst.get(), 0, 0), 0u);
  EXPECT_EQ(pixelAt(dst.get(), dst->width - 1, dst->height - 1), 0u);
  EXPECT_EQ(pixelAt(dst.get(), dst->width / 2, dst->height / 2), 0xFFFFFFFFu);
}

TEST(Rotate, NearestKernelTruncatesItsSteps) {
  // Through the kernel, 180 degrees is not exact: C = int(-0x40000 + 0.5) = -0x3FFFF, so
  // destination columns 0..3 read source columns 3.99, 2.99, 2.0, 1.00001: 3 2 2 1.
  ImageHolder src(makeImage(4, 1, {0xFF000000, 0xFF000001, 0xFF000002, 0xFF000003}));
  ImageHolder dst;
  ASSERT_EQ(rotateNearestImage(&dst, src.get(), 180, 0), 1);
  ASSERT_EQ(dst->width, 4);
  ASSERT_EQ(dst->height, 1);
  EXPECT_EQ(pixelsOf(dst.get()), (std::vector<uint32_t>{0xFF000003, 0xFF000002, 0xFF000002, 0xFF000001}));
  // At 0 degrees both kernels give the picture back.
  ImageHolder numbered(makeNumbered(5, 3));
  for (auto kernel : {rotateNearestImage, rotateBilinearImage}) {
    ImageHolder out;
    ASSERT_EQ(kernel(&out, numbered.get(), 0, 1), 1);
    EXPECT_EQ(pixelsOf(out.get()), pixelsOf(numbered.get()));
  }
}

TEST(Rotate, BilinearBorderFadesOverOnePixel) {
  // 2 x 1 white at 0 degrees and scale 2 through the bilinear kernel: 4 x 2, C = 0x20000, start
  // offsets -0.25 on both axes. Columns sample -0.25, 0.25, 0.75, 1.25 and rows -0.75, -0.25
  // (taps outside count as 0): per channel 255 * 0.75 = 191, then rows x 0.25 and x 0.75.
  ImageHolder src(makeImage(2, 1, {0xFFFFFFFF}));
  ImageHolder dst;
  ASSERT_EQ(rotateBilinearImage(&dst, src.get(), 0, 2), 1);
  ASSERT_EQ(dst->width, 4);
  ASSERT_EQ(dst->height, 2);
  const uint32_t k = 0x01010101;
  EXPECT_EQ(pixelsOf(dst.get()), (std::vector<uint32_t>{47 * k, 63 * k, 63 * k, 47 * k,  //
                                                         143 * k, 191 * k, 191 * k, 143 * k}));

  // At 30 degrees the bilinear kernel leaves part-transparent border pixels, nearest none.
  ImageHolder big(makeImage(40, 40, {0xFFFFFFFF}));
  for (int filter : {0, 1}) {
    ImageHolder out;
    ASSERT_EQ(rotateImage(&out, big.get(), 30, 1, filter), 1);
    int partial = 0;
    for (int i = 0; i < out->count; ++i) {
      uint32_t a = out->pixels[i] >> 24;
      if (a != 0 && a != 255) ++partial;
    }
    if (filter == 0) EXPECT_EQ(partial, 0);
    else EXPECT_GT(partial, 4 * 40 - 8);
  }
}

TEST(Rotate, RefusedArguments) {
  ImageHolder src(makeImage(4, 4, {0xFFFFFFFF}));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double degrees, scale;
    int filter;
    const char* message;
  };
  const Case cases[] = {
      {30.5, 1, 2, "-ROT: フィルタの指定が不正です\n"},
      {30, 1, -1, "-ROT: フィルタの指定が不正です\n"},
      {nan, 1, 1, "-ROT: 角度の指定が不正です\n"},
      {inf, 1, 1, "-ROT: 角度の指定が不正です\n"},
      {30, nan, 1, "-ROT: 角度の指定が不正です\n"},
      {30, -1, 1, "-ROT: メモリを確保出来ませんでした\n"},
      {30, 1e-9, 0, "-ROT: メモリを確保出来ませんでした\n"},  // no pixel left
      {30, 1e12, 0, "-ROT: メモリを確保出来ませんでした\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ImageHolder dst;
    int result = 1;
    EXPECT_EQ(capturedOutput([&] { result = rotateImage(&dst, src.get(), c.degrees, c.scale, c.filter); }),
              c.message);
    EXPECT_EQ(result, 0);
  }
  ImageHolder dst;
  int result = 1;
  EXPECT_EQ(capturedOutput([&] { result = rotateImage(&dst, nullptr, 30, 1, 1); }),
            "-ROT: 画像データを読み込めませんでした\n");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(capturedOutput([&] { result = rotateBilinearImage(&dst, nullptr, 30, 1); }),
            "-ROT: 画像データを読み込めませんでした\n");
}

TEST(Rotate, LargeSourceKeepsItsCentre) {
  // (W >> 1) x 0x40000 passes 32 bits for 20000 columns; positions are 64-bit.
  ImageHolder src(makeNumbered(20000, 3));
  for (int filter : {0, 1}) {
    ImageHolder dst;
    ASSERT_EQ(rotateImage(&dst, src.get(), 0.001, 1, filter), 1);
    EXPECT_EQ(pixelAt(dst.get(), dst->width / 2, dst->height / 2) & 0x00FFFFFF,
              uint32_t(20000 + 10000) & 0x00FFFFFF);
  }
}

TEST(Rotate, InPlaceFormsReplaceOnlyOnSuccess) {
  ImageHolder img(makeImage(2, 1, {A, B}));
  ASSERT_EQ(rotateImage2(&img, 90, 1, 0), 1);
  EXPECT_EQ(pixelsOf(img.get()), (std::vector<uint32_t>{A, B}));
  EXPECT_EQ(img->width, 1);
  Image* before = img.get();
  int result = 1;
  capturedOutput([&] { result = rotateImage2(&img, 33.3, 1, 5); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(img.get(), before);
  // The source as its own destination through a kernel and a scaled exact turn.
  ASSERT_EQ(rotateImage(&img, img.get(), 12.5, 1, 1), 1);
  ASSERT_EQ(rotateImage(&img, img.get(), 180, 2, 1), 1);
  EXPECT_GT(img->count, 4);
}

}  // namespace
