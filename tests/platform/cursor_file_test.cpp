// Cursor files read from memory: .cur with its hot spot and mask, 32-bit alpha, palettes, .ani
// frames and sequences, and damaged files refused without reading past the end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/cursor_file.h"

using platform::CursorImage;
using platform::readCursorFile;

namespace {

// Builds cursor and animated-cursor files byte by byte in memory and checks what readCursorFile
// makes of them. The put helpers append little-endian values; makeCursor uses them to lay out one
// image with its mask, and makeAni wraps such files as the frames of a RIFF container. The tests
// read the result back as top-down ARGB pixels plus a hot spot. The last test cuts or alters valid
// files and expects each one to be refused.
void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
// Copies exactly four characters without the terminator, so t needs at least four; "seq " carries
// its trailing space for that reason.
void putTag(std::vector<uint8_t>& b, const char* t) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i]));
}

// A one-entry cursor file. pixel(x, y) gives 0xAARRGGBB; transparent(x, y) the AND-mask bit.
template <typename Pixel, typename Mask>
std::vector<uint8_t> makeCursor(int w, int h, int bpp, int hotX, int hotY, Pixel pixel, Mask transparent,
                                std::vector<uint32_t> palette = {}) {
  std::vector<uint8_t> dib;
  put32(dib, 40);
  put32(dib, static_cast<uint32_t>(w));
  // The stored height counts the colour rows and the mask rows together: a 32-pixel cursor stores
  // 64.
  put32(dib, static_cast<uint32_t>(h * 2));
  put16(dib, 1);
  put16(dib, static_cast<uint32_t>(bpp));
  for (int i = 0; i < 4; ++i) put32(dib, 0);
  put32(dib, static_cast<uint32_t>(palette.size()));
  put32(dib, 0);
  for (uint32_t c : palette) put32(dib, c);
  // Rows are padded to whole 32-bit units: 16 pixels at 1 bit need 2 bytes but take 4.
  const size_t colorStride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
  const size_t maskStride = ((static_cast<size_t>(w) + 31) / 32) * 4;
  for (int y = h - 1; y >= 0; --y) {  // bottom-up
    std::vector<uint8_t> row(colorStride, 0);
    for (int x = 0; x < w; ++x) {
      const uint32_t p = pixel(x, y);
      // A 32-bit pixel is stored low byte first, so as blue, green, red, alpha. At 1 bit the
      // leftmost pixel is the top bit: x = 3 sets 0x10. Any other depth leaves the row zero.
      if (bpp == 32)
        for (int k = 0; k < 4; ++k) row[x * 4 + k] = static_cast<uint8_t>(p >> (8 * k));
      else if (bpp == 1 && p)
        row[x / 8] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }
    dib.insert(dib.end(), row.begin(), row.end());
  }
  // The mask follows the colour rows, also bottom-up, and ends the file, so cutting even one byte
  // damages it.
  for (int y = h - 1; y >= 0; --y) {
    std::vector<uint8_t> row(maskStride, 0);
    for (int x = 0; x < w; ++x)
      if (transparent(x, y)) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x & 7));
    dib.insert(dib.end(), row.begin(), row.end());
  }
  std::vector<uint8_t> file;
  put16(file, 0);
  put16(file, 2);
  put16(file, 1);
  file.push_back(static_cast<uint8_t>(w));
  file.push_back(static_cast<uint8_t>(h));
  file.push_back(0);
  file.push_back(0);
  // In a cursor's directory entry these two fields hold the hot spot.
  put16(file, static_cast<uint32_t>(hotX));
  put16(file, static_cast<uint32_t>(hotY));
  put32(file, static_cast<uint32_t>(dib.size()));
  // The image starts right after the 6-byte header and the single 16-byte entry.
  put32(file, 22);
  file.insert(file.end(), dib.begin(), dib.end());
  return file;
}

// An empty sequence writes no "seq " chunk and sets the step count to the frame count.
std::vector<uint8_t> makeAni(const std::vector<std::vector<uint8_t>>& frames, std::vector<uint32_t> sequence) {
  std::vector<uint8_t> body;
  putTag(body, "ACON");
  putTag(body, "anih");
  put32(body, 36);
  put32(body, 36);
  put32(body, static_cast<uint32_t>(frames.size()));
  put32(body, static_cast<uint32_t>(sequence.empty() ? frames.size() : sequence.size()));
  for (int i = 0; i < 5; ++i) put32(body, 0);
  put32(body, 1);  // frames are icons
  if (!sequence.empty()) {
    putTag(body, "seq ");
    put32(body, static_cast<uint32_t>(sequence.size() * 4));
    for (uint32_t s : sequence) put32(body, s);
  }
  std::vector<uint8_t> list;
  putTag(list, "fram");
  for (const auto& f : frames) {
    putTag(list, "icon");
    put32(list, static_cast<uint32_t>(f.size()));
    list.insert(list.end(), f.begin(), f.end());
    // RIFF chunks start on even offsets; the pad byte is not counted in the icon's size but is in
    // the list's.
    if (f.size() & 1) list.push_back(0);
  }
  putTag(body, "LIST");
  put32(body, static_cast<uint32_t>(list.size()));
  body.insert(body.end(), list.begin(), list.end());
  std::vector<uint8_t> file;
  putTag(file, "RIFF");
  // The size counts from "ACON" on, leaving out the 8 bytes of tag and size.
  put32(file, static_cast<uint32_t>(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

TEST(CursorFile, ThirtyTwoBitCursorWithAlphaAndHotSpot) {
  // Alpha grows with x and blue holds y, so a flipped row or a dropped alpha shows up. Column 0
  // has alpha 0 and must stay so although the mask marks nothing transparent.
  auto pixel = [](int x, int y) { return (static_cast<uint32_t>(x * 8) << 24) | static_cast<uint32_t>(y); };
  const auto file = makeCursor(32, 32, 32, 5, 9, pixel, [](int, int) { return false; });
  CursorImage img;
  std::string error;
  ASSERT_TRUE(readCursorFile(file.data(), file.size(), img, &error)) << error;
  EXPECT_EQ(img.width, 32);
  EXPECT_EQ(img.height, 32);
  EXPECT_EQ(img.hotX, 5);
  EXPECT_EQ(img.hotY, 9);
  for (int y : {0, 17, 31})
    for (int x : {0, 3, 31}) EXPECT_EQ(img.argb[y * 32 + x], pixel(x, y)) << x << "," << y;  // top-down
}

TEST(CursorFile, MonochromeCursorTakesItsTransparencyFromTheMask) {
  auto pixel = [](int x, int) { return static_cast<uint32_t>(x & 1); };
  auto mask = [](int, int y) { return y < 4; };
  const auto file = makeCursor(16, 16, 1, 0, 0, pixel, mask, {0x000000, 0xFFFFFF});
  CursorImage img;
  ASSERT_TRUE(readCursorFile(file.data(), file.size(), img, nullptr));
  // Pixel 1 is white in the colour data, yet a masked pixel comes back as 0 in all four channels.
  EXPECT_EQ(img.argb[0 * 16 + 1], 0u);            // masked row
  EXPECT_EQ(img.argb[8 * 16 + 0], 0xFF000000u);   // black, opaque
  EXPECT_EQ(img.argb[8 * 16 + 1], 0xFFFFFFFFu);   // white, opaque
}

TEST(CursorFile, AnimatedCursorShowsTheFirstFrameOfItsSequence) {
  auto solid = [](uint32_t c) { return [c](int, int) { return c; }; };
  auto none = [](int, int) { return false; };
  const auto f0 = makeCursor(8, 8, 32, 1, 1, solid(0xFF0000FFu), none);
  const auto f1 = makeCursor(8, 8, 32, 2, 3, solid(0xFF00FF00u), none);
  CursorImage img;
  auto ani = makeAni({f0, f1}, {});
  ASSERT_TRUE(readCursorFile(ani.data(), ani.size(), img, nullptr));
  EXPECT_EQ(img.argb[0], 0xFF0000FFu);
  // Step 0 now names frame 1, so both the green pixels and the hot spot (2, 3) must come from that
  // frame.
  ani = makeAni({f0, f1}, {1, 0});
  ASSERT_TRUE(readCursorFile(ani.data(), ani.size(), img, nullptr));
  EXPECT_EQ(img.argb[0], 0xFF00FF00u);
  EXPECT_EQ(img.hotX, 2);
  EXPECT_EQ(img.hotY, 3);
  ani = makeAni({f0}, {4});  // the sequence names a frame that does not exist
  EXPECT_FALSE(readCursorFile(ani.data(), ani.size(), img, nullptr));
}

TEST(CursorFile, DamagedFilesAreRefusedAtEveryLength) {
  auto pixel = [](int x, int y) { return 0xFF000000u | static_cast<uint32_t>(x + y); };
  const auto cur = makeCursor(32, 32, 32, 0, 0, pixel, [](int, int) { return false; });
  const auto ani = makeAni({cur}, {0});
  for (const auto* file : {&cur, &ani}) {
    // Length 0 is included, where data() of the empty copy may be null.
    for (size_t n = 0; n < file->size(); ++n) {
      // A copy of exactly n bytes, so that a read past the end is caught by the sanitizers.
      std::vector<uint8_t> cut(file->begin(), file->begin() + static_cast<std::ptrdiff_t>(n));
      CursorImage img;
      EXPECT_FALSE(readCursorFile(cut.data(), cut.size(), img, nullptr)) << n;
    }
  }
  struct Patch {
    size_t offset;
    uint8_t value;
  } patches[] = {
      {2, 5},     // not an icon or cursor
      {4, 0},     // no entries
      {18, 0xF0}, // image offset far past the end
      {14, 0xFF}, // image size past the end
      {22 + 4, 0},   // width 0
      {22 + 14, 7},  // bit depth 7
      {22 + 16, 1},  // compressed
  };
  // Each patch starts from a fresh copy, so one fault is tested at a time. Offsets of 22 and above
  // lie in the bitmap header: 22 + 14 is its bit depth.
  for (const Patch& p : patches) {
    auto bad = cur;
    bad[p.offset] = p.value;
    // The size field spans bytes 14 to 17; filling three of them makes it 0xFFFFFF.
    if (p.offset == 14) bad[15] = bad[16] = 0xFF;
    CursorImage img;
    std::string error;
    EXPECT_FALSE(readCursorFile(bad.data(), bad.size(), img, &error)) << p.offset;
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
