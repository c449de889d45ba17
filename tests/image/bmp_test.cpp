/*
 * Checks the bitmap reader against byte strings built by hand, and the writer against saved files
 * read back. makeBmp lays headers, palette and padded rows into one string, and loadBmpBytes hands
 * it to the reader, so the reader tests need no file on disk. The writer tests save into a
 * TempDir, look at raw bytes, then feed the same bytes to the reader for a round trip. Pixels are
 * compared as 0xAARRGGBB words.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console_capture.h"
#include "image/bmp.h"
#include "image/image_files.h"
#include "image_test_util.h"
#include "support/temp_dir.h"

namespace {

using ImagePtr = std::unique_ptr<Image, ImageDeleter>;

void put16(std::string& s, size_t at, uint32_t v) {
  s[at] = char(v);
  s[at + 1] = char(v >> 8);
}
// Low half first, so the field is little-endian. A negative height arrives here as its two's
// complement: -2 is stored as FE FF FF FF.
void put32(std::string& s, size_t at, uint32_t v) {
  put16(s, at, v);
  put16(s, at + 2, v >> 16);
}

// A bitmap built by hand: rows are given top-down as file rows in file order (bottom-up when the
// height is positive) and padded here to the stride.
std::string makeBmp(int width, int height, int bits, const std::vector<std::string>& fileRows,
                    const std::vector<uint32_t>& palette = {}, bool core = false, uint32_t compression = 0) {
  size_t headerSize = core ? 12 : 40;
  size_t entry = core ? 3 : 4;
  // Rows are rounded up to whole 4-byte units: 33 pixels of 1 bit give (33 + 31) / 32 * 4 = 8
  // bytes, 3 pixels of 24 bits give 12.
  size_t stride = size_t((width * bits + 31) / 32) * 4;
  size_t offset = 14 + headerSize + palette.size() * entry;
  std::string s(offset, '\0');
  s[0] = 'B';
  s[1] = 'M';
  put32(s, 10, uint32_t(offset));
  put32(s, 14, uint32_t(headerSize));
  if (core) {
    put16(s, 18, uint32_t(width));
    put16(s, 20, uint32_t(height));
    put16(s, 22, 1);
    put16(s, 24, uint32_t(bits));
  } else {
    put32(s, 18, uint32_t(width));
    put32(s, 22, uint32_t(height));
    put16(s, 26, 1);
    put16(s, 28, uint32_t(bits));
    put32(s, 30, compression);
  }
  for (size_t i = 0; i < palette.size(); ++i) {
    size_t at = 14 + headerSize + i * entry;
    s[at] = char(palette[i]);
    s[at + 1] = char(palette[i] >> 8);
    s[at + 2] = char(palette[i] >> 16);
    if (!core) s[at + 3] = char(0x5A);  // reserved byte, ignored
  }
  for (const std::string& row : fileRows) {
    std::string padded = row;
    // Resizing can also cut: at width 0 the stride is 0, so a row passed in adds no bytes.
    padded.resize(stride, '\x77');  // padding content must not matter
    s += padded;
  }
  // The file size goes in last because the total is known only once the rows are appended.
  put32(s, 2, uint32_t(s.size()));
  return s;
}

// The caller owns the returned image, hence the ImagePtr around the calls that should succeed.
Image* loadBmpBytes(const std::string& bytes) { return loadBmpImage(bytes.data(), int(bytes.size())); }

TEST(BmpReader, PaletteDepthsUnpackInOrder) {
  // 1 bit, 33 wide: 5 bytes of pixels per 8-byte row; the rest of the row is ignored.
  std::string row1("\x80\x00\x00\x00\x81\xFF\xFF\xFF", 8);
  ImagePtr one(loadBmpBytes(makeBmp(33, 1, 1, {row1}, {0x000000, 0xFFFFFF})));
  ASSERT_TRUE(one);
  EXPECT_EQ(one->bpp, 24);
  EXPECT_EQ(one->pixels[0], 0xFFFFFFFFu);
  EXPECT_EQ(one->pixels[1], 0xFF000000u);
  EXPECT_EQ(one->pixels[31], 0xFF000000u);
  EXPECT_EQ(one->pixels[32], 0xFFFFFFFFu);  // most significant bit of byte 4
  // 4 bits, 3 wide: high nibble, low nibble, then the high nibble of the second byte.
  std::vector<uint32_t> pal16(16);
  // Entry i has red 16 * i and blue i, so entry 1 reads 0x100001 and a swapped nibble or channel
  // shows up.
  for (int i = 0; i < 16; ++i) pal16[i] = uint32_t(i * 0x100000 + i);
  ImagePtr four(loadBmpBytes(makeBmp(3, 1, 4, {std::string("\x12\x3F", 2)}, pal16)));
  ASSERT_TRUE(four);
  EXPECT_EQ(four->pixels[0], 0xFF100001u);
  EXPECT_EQ(four->pixels[1], 0xFF200002u);
  EXPECT_EQ(four->pixels[2], 0xFF300003u);
  // 8 bits after a core header with 3-byte palette entries.
  std::vector<uint32_t> pal256(256);
  // The mask keeps the largest channel at 3 * 63 = 189, so no channel carries into its neighbour.
  for (int i = 0; i < 256; ++i) pal256[i] = uint32_t(0x010203 * (i & 0x3F));
  ImagePtr eight(loadBmpBytes(makeBmp(2, 1, 8, {std::string("\x01\x02", 2)}, pal256, true)));
  ASSERT_TRUE(eight);
  EXPECT_EQ(eight->pixels[0], 0xFF010203u);
  EXPECT_EQ(eight->pixels[1], 0xFF020406u);
}

TEST(BmpReader, RowOrderAndTrueColour) {
  // Two 24-bit pixels take 6 bytes of an 8-byte row. File bytes run blue, green, red, so 01 02 03
  // becomes 0xFF030201.
  std::string top("\x01\x02\x03\x04\x05\x06", 6), bottom("\x0A\x0B\x0C\x0D\x0E\x0F", 6);
  ImagePtr up(loadBmpBytes(makeBmp(2, 2, 24, {bottom, top})));
  ImagePtr down(loadBmpBytes(makeBmp(2, -2, 24, {top, bottom})));
  ASSERT_TRUE(up && down);
  EXPECT_EQ(up->pixels[0], 0xFF030201u);
  EXPECT_EQ(up->pixels[3], 0xFF0F0E0Du);
  // 16 bytes are the four pixels: both row orders must end as the same top-down image.
  EXPECT_EQ(0, std::memcmp(up->pixels, down->pixels, 16));
  EXPECT_EQ(up->bpp, 24);
  ImagePtr alpha(loadBmpBytes(makeBmp(1, 1, 32, {std::string("\x10\x20\x30\x40", 4)})));
  ASSERT_TRUE(alpha);
  EXPECT_EQ(alpha->bpp, 32);
  EXPECT_EQ(alpha->pixels[0], 0x40302010u);
}

TEST(BmpReader, RefusesWhatItCannotRead) {
  // Four 24-bit pixels fill the 12-byte stride exactly, so dropping the last byte below loses
  // pixel data and not padding.
  std::string ok = makeBmp(4, 2, 24, {std::string(12, '\1'), std::string(12, '\2')});
  ASSERT_TRUE(ImagePtr(loadBmpBytes(ok)));
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"16 bits", makeBmp(2, 1, 16, {std::string(4, '\0')})},
      {"compressed", makeBmp(2, 1, 8, {std::string(2, '\0')}, std::vector<uint32_t>(256), false, 1)},
      {"rows cut short", ok.substr(0, ok.size() - 1)},
      {"palette cut short", makeBmp(2, 1, 8, {}, std::vector<uint32_t>(10))},
      {"header cut short", ok.substr(0, 30)},
      {"zero width", makeBmp(0, 1, 24, {std::string(4, '\0')})},
      {"huge rows claimed", makeBmp(40000, 40000, 24, {})},
      {"two bytes", std::string("BM")},
  };
  // 40000 x 40000 at 24 bits would need 120000 * 40000 = 4.8 billion bytes, more than 32 bits can
  // count, while that file ends right after its headers.
  for (const Case& c : cases) EXPECT_EQ(loadBmpBytes(c.bytes), nullptr) << c.what;
}

TEST(BmpWriter, LayoutAndRoundTrip) {
  ensureImageTables();
  TempDir dir;
  ImagePtr img(makePatternImage(3, 5, 32));
  ASSERT_EQ(saveBmpImage(dir.file("a24.bmp").c_str(), img.get(), 24), 1);
  std::string b24 = TempDir::read(dir.file("a24.bmp"));
  // Each row has 9 bytes of pixels and 3 of padding after the 54 bytes of headers.
  ASSERT_EQ(b24.size(), 54u + 12 * 5);
  EXPECT_EQ(b24.substr(54 + 9, 3), std::string(3, '\0'));  // padding of the first file row
  EXPECT_EQ(uint8_t(b24[54]), uint8_t(img->pixels[4 * 3]));  // the first file row is the bottom row
  ASSERT_EQ(saveBmpImage(dir.file("a32.bmp").c_str(), img.get(), 0), 1);  // bpp 32
  std::string b32 = TempDir::read(dir.file("a32.bmp"));
  ImagePtr back(loadBmpBytes(b32));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->bpp, 32);
  EXPECT_EQ(0, std::memcmp(back->pixels, img->pixels, size_t(img->count) * 4));
  ImagePtr back24(loadBmpBytes(b24));
  ASSERT_TRUE(back24);
  // The 24-bit file carries no alpha, so its pixels come back opaque whatever alpha the pattern
  // had.
  for (int i = 0; i < img->count; ++i) ASSERT_EQ(back24->pixels[i], img->pixels[i] | 0xFF000000u) << i;

  ImagePtr red(makeFilledImage(5, 2, 24, 0xFFFF0000u));
  ASSERT_EQ(saveBmpImage(dir.file("g.bmp").c_str(), red.get(), 8), 1);
  std::string g = TempDir::read(dir.file("g.bmp"));
  // 8-bit output has a 256-entry palette of 1024 bytes, then rows of 5 pixels padded to 8.
  ASSERT_EQ(g.size(), 54u + 1024 + 8 * 2);
  EXPECT_EQ(g.substr(54, 4), std::string(4, '\0'));
  EXPECT_EQ(g.substr(54 + 1020, 4), std::string("\xFF\xFF\xFF\0", 4));
  // Red turns into its grey level: 255 * 0.298912 = 76.2, stored as 76.
  EXPECT_EQ(uint8_t(g[54 + 1024]), 76);
  EXPECT_EQ(uint8_t(g[10]), 0x36);  // row offset 1078 = 0x436
  EXPECT_EQ(uint8_t(g[11]), 0x04);
  EXPECT_EQ(saveBmpImage(dir.file("x.bmp").c_str(), red.get(), 16), 0);
}

TEST(BmpWriter, FailuresReportZero) {
  TempDir dir;
  ImagePtr img(makeFilledImage(2, 2, 24, 0xFF123456u));
  testing::internal::CaptureStdout();
  EXPECT_EQ(saveBmpImage(dir.file("n.bmp").c_str(), nullptr, 24), 0);
  std::string missing = dir.file("no/such/folder/x.bmp");
  EXPECT_EQ(saveBmpImage(missing.c_str(), img.get(), 24), 0);
  // The target is a folder: the data is written but cannot take its place.
  dir.write("taken.bmp/keep", "x");
  // The folder holds a file, so it is not empty and cannot simply be replaced by the saved bitmap.
  EXPECT_EQ(saveBmpImage(dir.file("taken.bmp").c_str(), img.get(), 24), 0);
  EXPECT_EQ(capturedConsole(),
            "BMP: \"" + dir.file("n.bmp") + "\" 画像データが空です\n" + "BMP: \"" + missing +
                "\" 画像を保存出来ませんでした\n" + "BMP: \"" + dir.file("taken.bmp") + "\" 画像を保存出来ませんでした\n");
  // A failed save must also remove its temporary file, or each failure would leave one beside the
  // target.
  EXPECT_FALSE(std::filesystem::exists(dir.file("taken.bmp.tmp")));
}

}  // namespace
