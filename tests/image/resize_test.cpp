/*
 * Checks the resizing code by running tiny images through resizeImage and resizeImage2 and
 * comparing sizes, pixels, return values and printed messages with results worked out by hand. A
 * case usually builds a source, resizes it into an ImageHolder, which may start empty, and reads
 * the pixels back. One-line images filled with grey values let a kernel be checked as a plain list
 * of numbers, along either axis. The later tests cover large widths, refused arguments and who
 * keeps which image when source and destination coincide.
 */
#include "image/resize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "test_images.h"

namespace {

// Both messages are compared with the whole captured output, prefix and newline included, so a
// change of wording in the resize code has to be repeated here.
const char kBadSize[] = "-RES: 幅値の設定が無効です\n";
const char kNoMemory[] = "-RES: メモリを確保出来ませんでした\n";

TEST(Resize, SizeRulesByKind) {
  // The meaning of sx and sy depends on kind: 0 takes percentages, 1 takes pixels, 2 takes
  // factors.
  struct Case {
    int kind;
    double sx, sy;
    int w, h;             // 0: rejected
    const char* message;  // printed
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // For kinds 0 and 1 a single zero side follows the other and keeps the proportions: 30 pixels of
  // height on a 100 x 60 source give 100 * 30 / 60 = 50 columns. Two zeros are refused. NaN and
  // infinity get the size message, while finite sizes that cannot be allocated get the memory
  // message.
  const Case cases[] = {
      {2, 0.5, 0.5, 50, 30, ""},
      {0, 50, 0, 50, 30, ""},
      {0, 0, 25, 25, 15, ""},
      {0, 33, 50, 33, 30, ""},           // 100 * 33 / 100 + 0.5 = 33.5 -> 33
      {0, 0.5, 0.5, 0, 0, kBadSize},
      {1, 0, 30, 50, 30, ""},
      {1, 25, 0, 25, 15, ""},
      {1, 7.9, 3.2, 7, 3, ""},           // pixels truncate
      {1, 0, 0, 0, 0, kBadSize},
      {2, 0, 0, 1, 1, ""},               // factors are not checked: 0 gives 1 x 1
      {2, 0.004, 0.5, 1, 30, ""},        // 0.4 + 0.5 -> 0 -> 1
      {9, 5, 5, 1, 1, ""},               // unknown kind
      {2, nan, 1, 0, 0, kBadSize},
      {2, 1, inf, 0, 0, kBadSize},
      {2, -1, 1, 0, 0, kNoMemory},       // negative width cannot be created
      {2, 1e12, 1, 0, 0, kNoMemory},     // beyond int
      {1, 100000, 100000, 0, 0, kNoMemory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " " << c.sx << " x " << c.sy);
    ImageHolder src(makeImage(100, 60, {0xFF102030}));
    ImageHolder dst;
    // Starts at a value that is neither success (1) nor refusal (0), so a result that was not
    // assigned cannot pass.
    int result = -1;
    // An accepted size must print nothing, hence the empty messages in the table. Both filters are
    // 0, which is valid, so only the size rules decide the outcome.
    EXPECT_EQ(capturedOutput([&] { result = resizeImage(&dst, src.get(), c.sx, c.sy, c.kind, 0, 0); }),
              c.message);
    if (c.w == 0) {
      EXPECT_EQ(result, 0);
      EXPECT_FALSE(dst);
      continue;
    }
    // A fatal check, because the lines below dereference dst, which is empty after a failure.
    ASSERT_EQ(result, 1);
    EXPECT_EQ(dst->width, c.w);
    EXPECT_EQ(dst->height, c.h);
    EXPECT_EQ(pixelAt(dst.get(), 0, 0), 0xFF102030u);
  }
}

// One row (or column) of 32-bit pixels whose four bytes all hold the given values.
Image* makeLine(const std::vector<uint32_t>& values, bool vertical = false) {
  int n = int(values.size());
  Image* img = createImage(vertical ? 1 : n, vertical ? n : 1, 32);
  // The multiplication copies a value into all four bytes, 41 (0x29) becoming 0x29292929. Values
  // must stay at or below 255, or they carry into the next byte.
  for (int i = 0; i < n; ++i) img->pixels[i] = values[size_t(i)] * 0x01010101u;
  return img;
}

// Inverse of makeLine for either orientation, since a line's pixels lie in order whether it is a
// row or a column. A pixel with unequal channels is reported but its low byte is still returned.
std::vector<uint32_t> lineValues(const Image* img) {
  std::vector<uint32_t> out;
  for (int i = 0; i < img->count; ++i) {
    uint32_t p = img->pixels[i];
    EXPECT_EQ(p, (p & 0xFF) * 0x01010101u) << "channels differ at " << i;
    out.push_back(p & 0xFF);
  }
  return out;
}

TEST(Resize, KernelsOnOneLine) {
  struct Case {
    const char* name;
    std::vector<uint32_t> in;
    int size, filter;
    std::vector<uint32_t> out;
  };
  const Case cases[] = {
      // Area 10 : 3: weights 3,3,3,1 / 2,3,3,2 / 1,3,3,3 over 10, floored.
      {"area 10:3", {10, 20, 30, 41, 50, 60, 70, 80, 90, 100}, 3, 2, {22, 55, 88}},
      // 3 : 2: weights 2,1 / 1,2 over 3.
      {"area 3:2", {10, 20, 31, 100, 200, 0}, 4, 2, {13, 27, 133, 66}},
      {"area x2", {0, 10, 20, 31, 255, 254}, 3, 2, {5, 25, 254}},
      {"area x12", {12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11}, 1, 2, {1}},
      // Enlarging 2 -> 4: start -0.25, step 0.5, the last column clamped.
      {"bilinear 2->4", {0, 200}, 4, 1, {0, 50, 150, 200}},
      {"bilinear 1->4", {77}, 4, 1, {77, 77, 77, 77}},
      // Nearest 3 -> 5: ratio 0.6, columns int(0.6 i + 0.5) = 0 1 1 2 2.
      {"nearest 3->5", {1, 2, 3}, 5, 0, {1, 2, 2, 3, 3}},
      {"nearest 4->2", {1, 2, 3, 4}, 2, 0, {1, 3}},
      {"nearest-as-2 up", {1, 2, 3}, 5, 2, {1, 2, 2, 3, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same numbers must come out of the horizontal and the vertical pass; the other axis stays
    // at 1 pixel and so changes nothing.
    for (bool vertical : {false, true}) {
      ImageHolder src(makeLine(c.in, vertical));
      ImageHolder dst;
      double w = vertical ? 1 : c.size, h = vertical ? c.size : 1;
      // The first filter applies when shrinking and the second when enlarging. Passing the same
      // one twice lets the table mix both directions.
      ASSERT_EQ(resizeImage(&dst, src.get(), w, h, 1, c.filter, c.filter), 1);
      EXPECT_EQ(lineValues(dst.get()), c.out) << (vertical ? "vertical" : "horizontal");
    }
  }
}

TEST(Resize, AreaHundredToThirtyRepeatsTheTenToThreePattern) {
  std::vector<uint32_t> in, out;
  // The 10:3 weights start afresh every ten source columns, so ten copies of the input must give
  // ten copies of 22, 55, 88. Drift in the position along the row would break a later group.
  for (int i = 0; i < 100; ++i) in.push_back(std::vector<uint32_t>{10, 20, 30, 41, 50, 60, 70, 80, 90, 100}[i % 10]);
  for (int i = 0; i < 10; ++i) out.insert(out.end(), {22, 55, 88});
  ImageHolder src(makeLine(in));
  ImageHolder dst;
  ASSERT_EQ(resizeImage(&dst, src.get(), 30, 1, 1, 2, 0), 1);
  EXPECT_EQ(lineValues(dst.get()), out);
}

TEST(Resize, BilinearHalvingSamplesBetweenColumns) {
  std::vector<uint32_t> in, out;
  // The largest value is 2 * 99 = 198, which still fits the byte that makeLine needs.
  for (uint32_t i = 0; i < 100; ++i) in.push_back(2 * i);
  for (uint32_t j = 0; j < 50; ++j) out.push_back(4 * j + 1);  // (4j + 4j + 2) / 2
  ImageHolder src(makeLine(in));
  ImageHolder dst;
  ASSERT_EQ(resizeImage(&dst, src.get(), 50, 1, 1, 1, 1), 1);
  EXPECT_EQ(lineValues(dst.get()), out);
}

TEST(Resize, AreaTwoByTwoBlocksAndChannelsApart) {
  // Each output pixel is the mean of its 2 x 2 block, per channel, alpha included, floored after
  // the horizontal pass and again after the vertical one.
  ImageHolder src(makeImage(4, 2, {0x00000000, 0x0A0B0C0D, 0xFF000000, 0xFF000000,
                                   0x14151617, 0x1F202122, 0xFF000001, 0xFE000001}));
  ImageHolder dst;
  ASSERT_EQ(resizeImage(&dst, src.get(), 0.5, 0.5, 2, 2, 0), 1);
  // Red: (0 + 0x0B) / 2 = 5, (0x15 + 0x20) / 2 = 26, (5 + 26) / 2 = 15 (a one-pass mean gives 16).
  EXPECT_EQ(pixelsOf(dst.get()), (std::vector<uint32_t>{0x0F0F1011, 0xFE000000}));
}

TEST(Resize, BilinearTwoDimensions) {
  // 2 x 2 to 4 x 4: both axes at -0.25 + 0.5 k, clamped at the last row and column.
  ImageHolder src(makeImage(2, 2, {0, 0x000000C8, 0x00000064, 0x000000FF}));
  ImageHolder dst;
  ASSERT_EQ(resizeImage(&dst, src.get(), 4, 4, 1, 0, 1), 1);
  // Row 1 (fy 0.25): top row 0 50 150 200, bottom row 100 138 216 255 (blue only).
  // 0.75 * top + 0.25 * bottom, floored at each stage.
  EXPECT_EQ(pixelAt(dst.get(), 0, 1), 25u);   // (0 * 0.75 + 100 * 0.25)
  EXPECT_EQ(pixelAt(dst.get(), 1, 1), 72u);   // top 50, bottom 138: 37 + 34.5 -> 72
  // Column 3 and row 3 both sample at 1.25, past the last source pixel, and clamp to the corner
  // value 255.
  EXPECT_EQ(pixelAt(dst.get(), 3, 3), 255u);
  EXPECT_EQ(pixelAt(dst.get(), 3, 0), 200u);
}

TEST(Resize, SameSizeCopiesWhateverTheFilters) {
  ImageHolder src(makeNumbered(7, 5));
  // 9 and -4 are no valid filters, yet they pass here: at an unchanged size the filter is not
  // looked at.
  for (int filter : {0, 1, 2, 9, -4}) {
    ImageHolder dst;
    ASSERT_EQ(resizeImage(&dst, src.get(), 100, 100, 0, filter, filter), 1);
    EXPECT_EQ(pixelsOf(dst.get()), pixelsOf(src.get()));
  }
}

TEST(Resize, FilterOutsideTheTableIsRefused) {
  ImageHolder src(makeNumbered(8, 8));
  for (int filter : {3, -1, 100}) {
    ImageHolder dst;
    int result = 1;
    EXPECT_EQ(capturedOutput([&] { result = resizeImage(&dst, src.get(), 4, 4, 1, filter, 0); }),
              "-RES: フィルタの指定が不正です\n");
    EXPECT_EQ(result, 0);
    // Width grows from 8 to 16 while height shrinks to 4; one growing side is enough to make the
    // second filter the one that counts.
    EXPECT_EQ(capturedOutput([&] { result = resizeImage(&dst, src.get(), 16, 4, 1, 0, filter); }),
              "-RES: フィルタの指定が不正です\n");
    EXPECT_EQ(result, 0);
    // The unused one does not matter.
    EXPECT_EQ(resizeImage(&dst, src.get(), 4, 4, 1, 1, filter), 1);
  }
}

TEST(Resize, WideImagesBeyondTheOldColumnTable) {
  // 9000 columns of destination and a 20000-column source: heap tables, 64-bit positions.
  ImageHolder one(makeImage(1, 1, {0x80FF4020}));
  for (int filter : {0, 1}) {
    ImageHolder wide;
    ASSERT_EQ(resizeImage(&wide, one.get(), 9000, 2, 1, 0, filter), 1);
    EXPECT_EQ(pixelAt(wide.get(), 8999, 1), 0x80FF4020u);
  }
  std::vector<uint32_t> ramp(20000);
  // Steps 100 columns wide hide small rounding differences between the filters, but a position
  // that overflowed would land on another value.
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = (i / 100) & 0xFF;
  ImageHolder src(makeLine(ramp));
  for (int filter : {0, 1, 2}) {
    SCOPED_TRACE(filter);
    ImageHolder dst;
    ASSERT_EQ(resizeImage(&dst, src.get(), 10000, 1, 1, filter, 0), 1);
    // Destination column 9000 lies at source 18000-18001, value 180 in every filter.
    EXPECT_EQ(lineValues(dst.get())[9000], 180u);
  }
}

TEST(Resize, SourceAsItsOwnDestinationAndInPlaceForm) {
  ImageHolder img(makeLine({10, 20, 30, 40}));
  // The source is the image held by the destination, so its pixels must be read before they are
  // replaced.
  ASSERT_EQ(resizeImage(&img, img.get(), 2, 1, 1, 2, 0), 1);
  EXPECT_EQ(lineValues(img.get()), (std::vector<uint32_t>{15, 35}));
  ASSERT_EQ(resizeImage2(&img, 200, 100, 0, 0, 0), 1);
  // Nearest columns int(0.5 i + 0.5), clamped: 0 1 1 1.
  EXPECT_EQ(lineValues(img.get()), (std::vector<uint32_t>{15, 35, 35, 35}));
  Image* before = img.get();
  int result = 1;
  EXPECT_EQ(capturedOutput([&] { result = resizeImage2(&img, 0, 0, 0, 0, 0); }), kBadSize);
  EXPECT_EQ(result, 0);
  // A refused in-place resize must leave the holder with the same image.
  EXPECT_EQ(img.get(), before);

  ImageHolder dst;
  EXPECT_EQ(capturedOutput([&] { result = resizeImage(&dst, nullptr, 1, 1, 2, 0, 0); }),
            "-RES: 画像データを読み込めませんでした\n");
  EXPECT_EQ(result, 0);
}

TEST(Resize, ReusedDestinationKeepsItsRecord) {
  ImageHolder src(makeLine({10, 20, 30, 40}));
  // Already has the target size of 2 x 1, but with a different bpp and a marked left, to show that
  // the resize writes the pixels and leaves the other fields alone.
  ImageHolder dst(createImage(2, 1, 24));
  dst->left = 7;
  Image* before = dst.get();
  ASSERT_EQ(resizeImage(&dst, src.get(), 2, 1, 1, 0, 0), 1);
  EXPECT_EQ(dst.get(), before);
  EXPECT_EQ(dst->left, 7);
  EXPECT_EQ(dst->bpp, 24);
  EXPECT_EQ(lineValues(dst.get()), (std::vector<uint32_t>{10, 30}));
}

}  // namespace
