/*
 * Checks that four forms of the YUV 4:2:0 to 32-bit RGB conversion give the same pixels. Frame
 * builds planes with padded rows and runs a kernel over them; the tests then compare the result
 * with known colours, with the plain form, or with the row pair a pixel came from. Pixels are
 * converted in 2x2 blocks, so the last column of an odd width and the last row of an odd height
 * keep the fill value.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "core/yuv.h"

namespace {

struct Form {
  const char* name;
  YuvToRgbKernel kernel;
};
const Form kForms[] = {{"plain", yuv420ToRgb32}, {"mmx", yuv420ToRgb32Mmx}, {"sse", yuv420ToRgb32Sse},
                       {"sse2", yuv420ToRgb32Sse2}};

// Converted pixels have an alpha of 0xFF, so this value with 0x12 on top can never be mistaken for
// one.
constexpr uint32_t kUntouched = 0x12345678u;

// A frame with padded rows, as a decoder hands it over.
struct Frame {
  int width, height, yStride, uvStride;
  std::vector<uint8_t> y, u, v;
  Frame(int w, int h) : width(w), height(h), yStride(w + 5), uvStride(w / 2 + 3) {
    // Luma starts at 0 and chroma at 128, the neutral value that adds no colour.
    y.assign(size_t(yStride) * (h + 1), 0);
    u.assign(size_t(uvStride) * (h / 2 + 1), 128);
    v.assign(size_t(uvStride) * (h / 2 + 1), 128);
  }
  std::vector<uint32_t> convert(YuvToRgbKernel kernel) const {
    // 16-byte aligned rows when the width allows, as image pixels are.
    std::vector<uint32_t> out(size_t(width) * height + 4, kUntouched);
    // The two differences are steps from the end of a row to the next row needed: two rows down
    // for luma, as rows go in pairs, and one for chroma. For width 4 the luma stride is 9 and the
    // step 18 - 4 = 14.
    kernel(y.data(), u.data(), v.data(), out.data(), width, height, 2 * yStride - width, uvStride - width / 2,
           yStride);
    // An ASSERT would not compile here, since it returns without a value and this function must
    // return one.
    EXPECT_EQ(out[size_t(width) * height], kUntouched) << "wrote past the frame";
    out.resize(size_t(width) * height);
    return out;
  }
};

TEST(YuvToRgb, ReferenceColoursInEveryForm) {
  // Luma runs from 16 for black to 235 for white, and values outside are clamped. 126 gives (126 -
  // 16) * 255 / 219 = 128, which is 0x80.
  struct Case {
    uint8_t y, u, v;
    uint32_t expected;
  } cases[] = {{16, 128, 128, 0xFF000000u}, {235, 128, 128, 0xFFFFFFFFu}, {0, 128, 128, 0xFF000000u},
               {255, 128, 128, 0xFFFFFFFFu}, {126, 128, 128, 0xFF808080u}};
  for (const Form& form : kForms)
    for (const Case& c : cases) {
      Frame f(4, 2);
      std::fill(f.y.begin(), f.y.end(), c.y);
      std::fill(f.u.begin(), f.u.end(), c.u);
      std::fill(f.v.begin(), f.v.end(), c.v);
      for (uint32_t p : f.convert(form.kernel)) ASSERT_EQ(p, c.expected) << form.name << " Y" << int(c.y);
    }
}

TEST(YuvToRgb, Bt601RedIsRed) {
  // By the BT.601 formula these values give red 1.164 * 65 + 1.596 * 112, about 254, and green and
  // blue just below 0; the margin of 5 leaves room for integer rounding.
  for (const Form& form : kForms) {
    Frame f(2, 2);
    std::fill(f.y.begin(), f.y.end(), 81);
    std::fill(f.u.begin(), f.u.end(), 90);
    std::fill(f.v.begin(), f.v.end(), 240);
    uint32_t p = f.convert(form.kernel)[0];
    EXPECT_EQ(p >> 24, 0xFFu) << form.name;
    EXPECT_GE((p >> 16) & 0xFF, 250u) << form.name;
    EXPECT_LE((p >> 8) & 0xFF, 5u) << form.name;
    EXPECT_LE(p & 0xFF, 5u) << form.name;
  }
}

TEST(YuvToRgb, EveryFormEqualsThePlainOneOnRandomFrames) {
  std::mt19937 rng(2024);
  // The sizes include a frame with no whole 2x2 block and widths that leave a remainder after
  // blocks of 8 or 16 pixels.
  const int sizes[][2] = {{1, 1}, {2, 2}, {3, 3}, {6, 2}, {7, 5}, {8, 8}, {10, 6}, {33, 17}, {64, 64}, {322, 181}};
  for (auto [w, h] : sizes) {
    Frame f(w, h);
    for (auto* plane : {&f.y, &f.u, &f.v})
      for (uint8_t& b : *plane) b = uint8_t(rng());
    std::vector<uint32_t> plain = f.convert(yuv420ToRgb32);
    for (const Form& form : kForms) ASSERT_EQ(f.convert(form.kernel), plain) << form.name << " " << w << "x" << h;
    // The last column of an odd width and the last row of an odd height stay as they were.
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) {
        // Integer division rounds down to even: in a 7x5 frame, columns 0 to 5 and rows 0 to 3 are
        // converted.
        bool converted = r < h / 2 * 2 && c < w / 2 * 2;
        ASSERT_EQ(plain[size_t(r) * w + c] == kUntouched, !converted) << w << "x" << h << " " << c << "," << r;
      }
  }
}

TEST(YuvToRgb, OddWidthsDoNotShiftLaterRows) {
  // Row pair k is black for even k and white for odd k: every converted pixel must show its own pair.
  for (int w : {3, 5, 6, 7, 9, 13}) {
    Frame f(w, 8);
    // The padding gets its row's value too, so a pixel's colour depends only on the row pair that
    // was read.
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < f.yStride; ++c) f.y[size_t(r) * f.yStride + c] = (r / 2) % 2 ? 235 : 16;
    for (const Form& form : kForms) {
      std::vector<uint32_t> out = f.convert(form.kernel);
      for (int r = 0; r < 8; ++r)
        for (int c = 0; c < w / 2 * 2; ++c)
          ASSERT_EQ(out[size_t(r) * w + c], (r / 2) % 2 ? 0xFFFFFFFFu : 0xFF000000u)
              << form.name << " width " << w << " at " << c << "," << r;
    }
  }
}

// This holds only while nothing run earlier in the same process has switched the pointer.
TEST(YuvToRgb, PointerStartsAsThePlainForm) { EXPECT_EQ(g_pfnYuvToRgb, yuv420ToRgb32); }

}  // namespace
