/*
 * Checks the PNG reader and writer in memory. The reader is fed small files written here directly
 * with libpng, so that colour types, depths and interlacing can be chosen freely, and also damaged
 * copies of a good file, which it must refuse. The writer is tested by loading its output again
 * and by searching the bytes for the text chunks that hold the layer's name and position. Expected
 * pixels are 32-bit values with alpha in the top byte, then red, green and blue. The last test
 * saves to disk and compares the console messages of failed saves.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console_capture.h"
#include "image/png.h"
#include "image_test_util.h"
#include "support/temp_dir.h"

namespace {

using ImagePtr = std::unique_ptr<Image, ImageDeleter>;

// The defaults let a case name only what it needs. Rows hold no filter bytes, and samples below
// eight bits are packed with the leftmost pixel in the highest bits.
struct PngSpec {
  int width, height, colourType, bitDepth;
  std::vector<std::string> rows;  // packed sample bytes, as libpng takes them
  std::vector<png_color> palette = {};
  std::vector<uint8_t> transparency = {};
  bool interlaced = false;
};

// Write callback for libpng. The io pointer is the string given to png_set_write_fn, so it must
// outlive the write struct.
void appendBytes(png_structp png, png_bytep data, size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), n);
}

// Fixture PNGs of any colour type and depth, written here with libpng.
std::string writePng(const PngSpec& spec) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // With no error callback set, libpng reports an error by jumping back to here. The struct is
  // released and the empty result makes the load in the test fail.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return "";
  }
  png_set_write_fn(png, &out, appendBytes, nullptr);
  // The header comes first because libpng checks palette and transparency against its colour type
  // and depth; png_write_info then emits them all ahead of the image data.
  png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colourType,
               spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!spec.palette.empty()) png_set_PLTE(png, info, spec.palette.data(), int(spec.palette.size()));
  if (!spec.transparency.empty())
    png_set_tRNS(png, info, spec.transparency.data(), int(spec.transparency.size()), nullptr);
  png_write_info(png, info);
  // Gives 7 passes for Adam7 and 1 otherwise. Each pass is handed all full rows, and libpng picks
  // the pixels that belong to it.
  int passes = png_set_interlace_handling(png);
  for (int p = 0; p < passes; ++p)
    for (const std::string& row : spec.rows) png_write_row(png, reinterpret_cast<png_const_bytep>(row.data()));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

Image* loadPngBytes(const std::string& bytes) { return loadPngImage(bytes.data(), int(bytes.size())); }

TEST(PngReader, EveryColourTypeBecomesBgra) {
  std::vector<png_color> palette = {{255, 0, 0}, {0, 255, 0}, {10, 20, 30}};
  // The length is given because the row starts with a NUL byte, index 0, where a plain literal
  // would end.
  PngSpec pal{3, 1, PNG_COLOR_TYPE_PALETTE, 8, {std::string("\0\1\2", 3)}, palette};
  ImagePtr p(loadPngBytes(writePng(pal)));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->bpp, 24);
  EXPECT_EQ(p->pixels[0], 0xFFFF0000u);
  EXPECT_EQ(p->pixels[1], 0xFF00FF00u);
  EXPECT_EQ(p->pixels[2], 0xFF0A141Eu);

  // Shorter than the palette on purpose: entry 2 has no value and must stay opaque, while entry 1
  // gets 128 = 0x80.
  pal.transparency = {0, 128};
  ImagePtr t(loadPngBytes(writePng(pal)));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->bpp, 32);
  EXPECT_EQ(t->pixels[0], 0x00FF0000u);
  EXPECT_EQ(t->pixels[1], 0x8000FF00u);
  EXPECT_EQ(t->pixels[2], 0xFF0A141Eu);

  // The high byte of each 16-bit sample is kept: red 0x1234 gives 12, green 56, blue 9A and alpha
  // DE, hence 0xDE12569A.
  PngSpec rgba16{1, 1, PNG_COLOR_TYPE_RGBA, 16, {std::string("\x12\x34\x56\x78\x9A\xBC\xDE\xF0", 8)}};
  ImagePtr r(loadPngBytes(writePng(rgba16)));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->bpp, 32);
  EXPECT_EQ(r->pixels[0], 0xDE12569Au);

  // Nine one-bit pixels need two bytes. Pixel 8 is the top bit of the second byte, so it checks
  // the step across the byte boundary.
  PngSpec grey1{9, 1, PNG_COLOR_TYPE_GRAY, 1, {std::string("\x80\x80", 2)}};
  ImagePtr g(loadPngBytes(writePng(grey1)));
  ASSERT_TRUE(g);
  EXPECT_EQ(g->bpp, 24);
  EXPECT_EQ(g->pixels[0], 0xFFFFFFFFu);
  EXPECT_EQ(g->pixels[1], 0xFF000000u);
  EXPECT_EQ(g->pixels[8], 0xFFFFFFFFu);

  // The grey sample 0x40 fills all three colour channels, and 0x90 becomes alpha.
  PngSpec greyAlpha{1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {std::string("\x40\x90", 2)}};
  ImagePtr ga(loadPngBytes(writePng(greyAlpha)));
  ASSERT_TRUE(ga);
  EXPECT_EQ(ga->bpp, 32);
  EXPECT_EQ(ga->pixels[0], 0x90404040u);

  PngSpec rgb{1, 1, PNG_COLOR_TYPE_RGB, 8, {std::string("\x01\x02\x03", 3)}};
  ImagePtr c(loadPngBytes(writePng(rgb)));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->pixels[0], 0xFF010203u);
}

// Neither 13 nor 7 is a multiple of the 8 x 8 Adam7 cell, so the cells at the right and bottom
// edges are incomplete. The colours vary with x and y, which makes a misplaced pixel visible.
TEST(PngReader, InterlacedMatchesItsPlainTwin) {
  PngSpec spec{13, 7, PNG_COLOR_TYPE_RGB, 8, {}};
  for (int y = 0; y < 7; ++y) {
    std::string row;
    for (int x = 0; x < 13; ++x) row += {char(x * 19), char(y * 31), char(x * y)};
    spec.rows.push_back(row);
  }
  ImagePtr plain(loadPngBytes(writePng(spec)));
  spec.interlaced = true;
  ImagePtr laced(loadPngBytes(writePng(spec)));
  ASSERT_TRUE(plain && laced);
  EXPECT_EQ(0, std::memcmp(plain->pixels, laced->pixels, 13 * 7 * 4));
}

TEST(PngReader, RefusesBadData) {
  ImagePtr pattern(makePatternImage(16, 16, 32));
  void* buffer = nullptr;
  int size = 0;
  ASSERT_EQ(encodePngImage(pattern.get(), 32, 6, 0, &buffer, &size), 1);
  std::string good(static_cast<char*>(buffer), size_t(size));
  std::free(buffer);
  // The untouched file must load, or the refusals below would prove nothing.
  ASSERT_TRUE(ImagePtr(loadPngBytes(good)));
  std::string badCrc = good;
  badCrc[50] ^= 0x55;  // inside the image data
  std::string wide = good;
  // After the 8-byte signature, the length and type of IHDR take bytes 8 to 15. Width is at 16 and
  // height at 20, both big-endian, so this is the width's highest byte.
  wide[16] = 0x7F;  // width 0x7F000010
  std::string zero = good;
  std::memset(&zero[16], 0, 4);
  std::string notIhdr = good;
  notIhdr[12] = 'X';
  // A large size claimed by a few bytes of data.
  std::string bomb = good.substr(0, 33);
  // Only signature and IHDR remain, 33 bytes. Both sides become 0x3F10 = 16144, about 260 million
  // pixels or nearly 1 GiB at four bytes each.
  bomb[18] = 0x3F;  // width 0x3F10
  bomb[22] = 0x3F;
  // The chunk after IHDR claims 608 MiB: libpng must not reserve it.
  std::string longChunk = good;
  // IHDR ends at byte 32, so this is the highest byte of the next chunk's length: 0x26000000 is
  // 608 MiB.
  longChunk[33] = 0x26;
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"magic only", "\x89P"},          {"cut inside the header", good.substr(0, 25)},
      {"cut short", good.substr(0, good.size() / 2)}, {"bad crc", badCrc},
      {"width past the limit", wide},   {"zero size", zero},
      {"first chunk not IHDR", notIhdr}, {"large size from little data", bomb},
      {"chunk longer than the file", longChunk},
  };
  for (const Case& c : cases) EXPECT_EQ(loadPngBytes(c.bytes), nullptr) << c.what;
}

TEST(PngWriter, RoundTripsExactly) {
  struct Case {
    int bits, level, interlace;
    bool noise;
  } cases[] = {{32, 9, 0, false}, {32, 0, 1, true}, {24, 6, 0, false}, {0, 1, 1, false}};
  for (const Case& c : cases) {
    ImagePtr img(c.noise ? makeNoiseImage(37, 23, 7) : makePatternImage(37, 23, 32));
    void* buffer = nullptr;
    int size = 0;
    ASSERT_EQ(encodePngImage(img.get(), c.bits, c.level, c.interlace, &buffer, &size), 1);
    ImagePtr back(loadPngImage(buffer, size));
    std::free(buffer);
    ASSERT_TRUE(back) << c.bits;
    // Bits of 0 keep the alpha of these 32-bit images just as 32 does; only 24 drops it, and the
    // reader then supplies 255.
    bool alpha = c.bits != 24;
    EXPECT_EQ(back->bpp, alpha ? 32 : 24);
    for (int i = 0; i < img->count; ++i)
      ASSERT_EQ(back->pixels[i], alpha ? img->pixels[i] : img->pixels[i] | 0xFF000000u) << c.bits << " " << i;
  }
}

TEST(PngWriter, LayerTextChunks) {
  ImagePtr img(makeFilledImage(2, 2, 32, 0x80102030u));
  std::strcpy(img->name, "face.bmp");
  img->left = -2;
  img->top = 16;
  img->mode = 1;
  void* buffer = nullptr;
  int size = 0;
  ASSERT_EQ(encodePngImage(img.get(), 32, 9, 0, &buffer, &size), 1);
  std::string file(static_cast<char*>(buffer), size_t(size));
  std::free(buffer);
  // Encoding changes the extension in the image passed in, not just in the file.
  EXPECT_STREQ(img->name, "face.png");
  size_t name = file.find(std::string("tEXtName\0face.png", 17));
  // Numbers are stored as hexadecimal text, negatives in two's complement: -2 is FFFFFFFE.
  size_t left = file.find(std::string("tEXtLeft\0FFFFFFFE", 17));
  // Top 16 is "10" in hexadecimal. The literal is split because \010 would be read as a single
  // octal character.
  size_t top = file.find(std::string("tEXtTop\0" "10", 10));
  size_t mode = file.find(std::string("tEXtMode\0" "1", 10));
  ASSERT_NE(name, std::string::npos);
  ASSERT_NE(mode, std::string::npos);
  // A missing left or top chunk would be npos, the largest value, and so break the order; that is
  // why only name and mode are checked separately above.
  EXPECT_TRUE(name < left && left < top && top < mode && mode < file.find("IDAT"));
  ImagePtr back(loadPngBytes(file));
  ASSERT_TRUE(back);
  EXPECT_STREQ(back->name, "face.png");
  EXPECT_EQ(back->left, -2);
  EXPECT_EQ(back->top, 16);
  EXPECT_EQ(back->mode, 1u);

  // None of these names is changed by encoding. The empty one also suppresses the text chunks,
  // which the comparison below tests in both directions.
  const char* names[] = {"abc", "", "a.b"};
  for (const char* n : names) {
    ImagePtr other(makeFilledImage(1, 1, 24, 0xFF000000u));
    std::strcpy(other->name, n);
    ASSERT_EQ(encodePngImage(other.get(), 24, 9, 0, &buffer, &size), 1);
    std::string bytes(static_cast<char*>(buffer), size_t(size));
    std::free(buffer);
    EXPECT_STREQ(other->name, n);
    EXPECT_EQ(bytes.find("tEXt") == std::string::npos, *n == 0) << n;
  }
}

TEST(PngWriter, GreyAndFiles) {
  ensureImageTables();
  TempDir dir;
  ImagePtr green(makeFilledImage(3, 2, 24, 0xFF00FF00u));
  ASSERT_EQ(savePngImage(dir.file("g.png").c_str(), green.get(), 8, 9, 0), 1);
  std::string file = TempDir::read(dir.file("g.png"));
  // Byte 25 follows the signature (8), the chunk's length and type (8), width and height (8) and
  // the bit depth (1).
  EXPECT_EQ(file[25], 0);  // colour type grey
  ImagePtr back(loadPngBytes(file));
  ASSERT_TRUE(back);
  // Index 5 is the last pixel of the 3 x 2 image.
  EXPECT_EQ(back->pixels[5], 0xFF969696u);  // 150
  testing::internal::CaptureStdout();
  EXPECT_EQ(savePngImage("x.png", nullptr, 0, 9, 0), 0);
  // The folder "none" does not exist, so opening fails. The null image and this path share one
  // capture and must report in this order.
  std::string missing = dir.file("none/x.png");
  EXPECT_EQ(savePngImage(missing.c_str(), green.get(), 24, 9, 0), 0);
  EXPECT_EQ(capturedConsole(),
            "PNG: \"x.png\" 画像データが空です\nPNG: \"" + missing + "\" 画像を保存出来ませんでした\n");
}

}  // namespace
