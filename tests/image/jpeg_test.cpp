/*
 * Checks the JPEG writer and reader in memory: images from the test helpers are encoded to a byte
 * string, decoded again and compared. Colour is compared within a tolerance because JPEG is lossy,
 * while alpha travels apart from it, inside APP2 segments or in a stream after the JPEG data that
 * an APP2 header points to. The small builders at the top assemble segments, headers and planes by
 * hand, so that tests can feed the reader chosen layouts and chosen damage. Later tests cover the
 * APP1 layer record, the limit on claimed picture sizes, error reports, the libjpeg memory source
 * and saving to disk.
 */
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "console_capture.h"
#include "image/jpeg.h"
#include "image/jpeg_memory.h"
#include "image_test_util.h"
#include "support/temp_dir.h"

namespace {

using ImagePtr = std::unique_ptr<Image, ImageDeleter>;

// Copies the encoder's buffer into a string and frees it, so callers own nothing. A failed encode
// gives an empty string, which a test has to check itself.
std::string encode(Image* image, int bits, int quality = 90, int options = 0) {
  void* buffer = nullptr;
  int size = 0;
  if (!encodeJpegImage(image, bits, quality, options, &buffer, &size)) return "";
  std::string out(static_cast<char*>(buffer), size_t(size));
  std::free(buffer);
  return out;
}

Image* loadJpegBytes(const std::string& bytes) { return loadJpegImage(bytes.data(), int(bytes.size())); }

// The length field is big-endian and counts its own two bytes but not the marker. A payload of 208
// bytes gives n = 210, written as 00 D2; the longest payload that fits is 65533 bytes.
std::string segment(int marker, const std::string& payload) {
  size_t n = payload.size() + 2;
  return std::string{char(0xFF), char(marker), char(n >> 8), char(n)} + payload;
}

// Inserts segments right after the start-of-image marker.
std::string withSegments(const std::string& jpeg, const std::string& segments) {
  // The start-of-image marker is two bytes long. Inserted segments come before those the writer
  // made, so an inserted APP2 is the first one the reader meets.
  return jpeg.substr(0, 2) + segments + jpeg.substr(2);
}

// Lowest byte first, unlike the segment length: 100000 is 0x000186A0 and becomes A0 86 01 00.
std::string le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// Alpha is the top byte of each pixel, so 0x7F102030 contributes 0x7F. The result has one byte per
// pixel, in pixel order.
std::string planeOf(const Image* image) {
  std::string plane(size_t(image->count), '\0');
  for (int i = 0; i < image->count; ++i) plane[i] = char(image->pixels[i] >> 24);
  return plane;
}

std::string zlibOf(const std::string& plane) {
  // compressBound gives the worst-case size, so the output cannot run out of room. compress2 then
  // replaces n with the real length, and the resize drops the unused tail.
  uLongf n = compressBound(uLong(plane.size()));
  std::string out(n, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(plane.data()), uLong(plane.size()), 9);
  out.resize(n);
  return out;
}

// Returns the largest difference found in a single channel. The shifts 0, 8 and 16 visit the three
// colour bytes; alpha at shift 24 is left out, as it has its own checks.
int maxColourDifference(const Image* a, const Image* b) {
  int worst = 0;
  for (int i = 0; i < a->count; ++i)
    for (int sh = 0; sh < 24; sh += 8) {
      int d = std::abs(int((a->pixels[i] >> sh) & 0xFF) - int((b->pixels[i] >> sh) & 0xFF));
      worst = d > worst ? d : worst;
    }
  return worst;
}

TEST(Jpeg, ColourRoundTripWithinTolerance) {
  ImagePtr img(makePatternImage(64, 48, 24));
  // The values act as bit flags: 2 asks for a progressive file, 4 for 2 x 1 luma sampling and 8
  // for full sampling, so 12 sets both sampling bits at once.
  for (int options : {0, 1, 2, 4, 8, 12}) {
    std::string file = encode(img.get(), 24, 95, options);
    ASSERT_FALSE(file.empty()) << options;
    EXPECT_EQ(file.find(std::string("\xFF\xE2", 2)), std::string::npos);  // no alpha header at 24 bits
    ImagePtr back(loadJpegBytes(file));
    ASSERT_TRUE(back) << options;
    EXPECT_EQ(back->bpp, 24);
    EXPECT_LE(maxColourDifference(img.get(), back.get()), 12) << options;
    // A file without an alpha plane must still fill the top byte, so that each pixel reads as
    // opaque.
    for (int i = 0; i < back->count; ++i) ASSERT_EQ(back->pixels[i] >> 24, 0xFFu);
  }
}

// Reads the choices back from the frame header. After the two marker bytes come length (2),
// precision (1), height (2), width (2) and the component count at offset 9. Each component then
// takes three bytes, which puts the sampling factors of the first at 11 and of the second at 14.
TEST(Jpeg, OptionsChooseProgressionAndSampling) {
  ImagePtr img(makePatternImage(32, 32, 24));
  std::string progressive = encode(img.get(), 24, 80, 6);
  // The explicit length 2 is the whole marker: 0xC2 starts a progressive frame, 0xC0 a baseline
  // one.
  size_t sof = progressive.find(std::string("\xFF\xC2", 2));
  ASSERT_NE(sof, std::string::npos);
  EXPECT_EQ(uint8_t(progressive[sof + 11]), 0x21);  // luma 2 x 1
  EXPECT_EQ(uint8_t(progressive[sof + 14]), 0x11);
  std::string full = encode(img.get(), 24, 80, 8);
  sof = full.find(std::string("\xFF\xC0", 2));
  ASSERT_NE(sof, std::string::npos);
  EXPECT_EQ(uint8_t(full[sof + 11]), 0x11);
  // The alpha JPEG is progressive only for options exactly 2.
  std::string plane(32 * 32, '\x40');
  void* buffer = nullptr;
  int size = 0;
  // 6 contains the progressive bit, yet the baseline marker is expected below, because the alpha
  // encoder does not test that bit by itself.
  ASSERT_EQ(encodeJpegAlpha(reinterpret_cast<const uint8_t*>(plane.data()), 32, 32, 80, 6, &buffer, &size), 1);
  std::string alpha(static_cast<char*>(buffer), size_t(size));
  std::free(buffer);
  EXPECT_NE(alpha.find(std::string("\xFF\xC0", 2)), std::string::npos);
  EXPECT_EQ(alpha.find("JFIF"), std::string::npos);
}

TEST(Jpeg, GreyWritesOneComponentAndReadsAsGrey) {
  ensureImageTables();
  ImagePtr img(makePatternImage(16, 16, 24));
  std::string file = encode(img.get(), 8);
  size_t sof = file.find(std::string("\xFF\xC0", 2));
  ASSERT_NE(sof, std::string::npos);
  // Offset 9 of the frame header is the component count.
  EXPECT_EQ(file[sof + 9], 1);
  ImagePtr back(loadJpegBytes(file));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->bpp, 24);
  for (int i = 0; i < back->count; ++i) {
    // Grey is expanded to three equal channels, so the low byte predicts the whole pixel: 0x96
    // must read as 0xFF969696.
    uint32_t p = back->pixels[i], v = p & 0xFF;
    ASSERT_EQ(p, 0xFF000000u | v << 16 | v << 8 | v) << i;
    ASSERT_LE(std::abs(int(v) - int(greyOfPixel(img->pixels[i]))), 6) << i;
  }
}

TEST(Jpeg, AlphaPlaneRoundTripsExactly) {
  // The low digit of the kind byte names the coding of the plane: 1 is JPEG, 2 zlib and 3 PNG. The
  // 0x10 bit says that the stream is appended after the JPEG data instead of lying in the segment.
  struct Case {
    const char* what;
    bool opaque;
    uint8_t kind;
  } cases[] = {{"opaque", true, 0x12}, {"pattern", false, 0x13}};
  for (const Case& c : cases) {
    ImagePtr img(makePatternImage(40, 30, 32));
    if (c.opaque)
      for (int i = 0; i < img->count; ++i) img->pixels[i] |= 0xFF000000u;
    std::string file = encode(img.get(), 32, 75, 0);
    ASSERT_FALSE(file.empty()) << c.what;
    // The result is the position of the FF marker byte. Marker and length take four bytes and
    // "ALP" three, so the kind is at 7 and the little-endian value starts at 8.
    long app2 = findJpegApp2(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    ASSERT_GE(app2, 0);
    EXPECT_EQ(uint8_t(file[app2 + 7]), c.kind) << c.what;
    // Only the low three bytes of the offset are read, which is enough for a file below 16 MiB.
    // The uint8_t casts keep bytes from 0x80 up from being sign-extended into the upper bits.
    uint32_t offset = uint8_t(file[app2 + 8]) | uint8_t(file[app2 + 9]) << 8 | uint8_t(file[app2 + 10]) << 16;
    EXPECT_EQ(file.substr(offset - 2, 2), "\xFF\xD9") << c.what;  // the stream follows the JPEG data
    ImagePtr back(loadJpegBytes(file));
    ASSERT_TRUE(back) << c.what;
    EXPECT_EQ(back->bpp, 32);
    EXPECT_EQ(planeOf(back.get()), planeOf(img.get())) << c.what;
  }
  // Noise does not compress losslessly: the smaller JPEG encoding of the plane is chosen.
  ImagePtr noise(makeNoiseImage(40, 30, 3));
  // The kind is the only thing checked here, since a plane stored as JPEG does not come back
  // exactly.
  std::string file = encode(noise.get(), 32, 75, 0);
  long app2 = findJpegApp2(reinterpret_cast<const uint8_t*>(file.data()), file.size());
  ASSERT_GE(app2, 0);
  EXPECT_EQ(uint8_t(file[app2 + 7]), 0x11);
  // A one-pixel image still saves (the zlib work buffer is compressBound).
  ImagePtr tiny(makeFilledImage(1, 1, 32, 0x7F102030u));
  ImagePtr back(loadJpegBytes(encode(tiny.get(), 32)));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pixels[0] >> 24, 0x7Fu);
}

TEST(Jpeg, EveryAlphaKindIsRead) {
  ImagePtr img(makePatternImage(20, 10, 32));
  std::string plane = planeOf(img.get());
  // Encoded at 24 bits, so the base file has no APP2 of its own and the inserted one is what the
  // reader uses.
  std::string base = encode(img.get(), 24);
  auto u8 = reinterpret_cast<const uint8_t*>(plane.data());
  void* buffer = nullptr;
  int size = 0;
  ASSERT_EQ(encodePngAlpha(u8, 20, 10, &buffer, &size), 1);
  std::string png(static_cast<char*>(buffer), size_t(size));
  std::free(buffer);
  // Quality 100 keeps the loss in the plane within the tolerance of 8 used further down.
  ASSERT_EQ(encodeJpegAlpha(u8, 20, 10, 100, 0, &buffer, &size), 1);
  std::string jpg(static_cast<char*>(buffer), size_t(size));
  std::free(buffer);
  // Builds the eight-byte alpha header: tag, kind, then a 32-bit value. Adding the kind as a char
  // keeps a zero kind in the string, where a literal would end at it.
  auto header = [](char kind, uint32_t value) { return std::string("ALP") + kind + le32(value); };
  // For kinds inside the segment the header value is the byte length of the stream: 200 for the
  // raw 20 x 10 plane, otherwise the compressed size.
  struct Case {
    const char* what;
    std::string file;
    bool exact;
  } cases[] = {
      {"raw in segment", withSegments(base, segment(0xE2, header(0, 200) + plane)), true},
      {"zlib in segment", withSegments(base, segment(0xE2, header(2, uint32_t(zlibOf(plane).size())) + zlibOf(plane))), true},
      {"png in segment", withSegments(base, segment(0xE2, header(3, uint32_t(png.size())) + png)), true},
      {"jpeg in segment", withSegments(base, segment(0xE2, header(1, uint32_t(jpg.size())) + jpg)), false},
  };
  for (const Case& c : cases) {
    ImagePtr back(loadJpegBytes(c.file));
    ASSERT_TRUE(back) << c.what;
    ASSERT_EQ(back->bpp, 32) << c.what;
    std::string got = planeOf(back.get());
    if (c.exact) {
      EXPECT_EQ(got, plane) << c.what;
    } else {
      for (size_t i = 0; i < got.size(); ++i) ASSERT_LE(std::abs(int(uint8_t(got[i])) - int(uint8_t(plane[i]))), 8) << c.what;
    }
  }
  // Appended streams: the offset points past the JPEG data.
  std::string withHeader = withSegments(base, segment(0xE2, header(0x13, 0)));
  // The header was built with offset 0 because the right value, the length of everything before
  // the PNG stream, is known only once the file is assembled.
  std::string appended = withHeader + png;
  std::string off = le32(uint32_t(withHeader.size()));
  // Skips the start marker (2), the APP2 marker and length (4) and "ALP" with the kind (4) to
  // reach the value. Four bytes replace four, so the offset just computed stays right.
  appended.replace(2 + 4 + 4, 4, off);
  ImagePtr back(loadJpegBytes(appended));
  ASSERT_TRUE(back);
  EXPECT_EQ(planeOf(back.get()), plane);
}

// A segment holds at most 65533 payload bytes, so this plane needs two. The first takes the 8-byte
// header and 0xFFF5 = 65525 alpha bytes, exactly 65533; the remaining 34475 go into a second APP2
// that has no header of its own. The header value is the length of the whole plane, not of the
// first part.
TEST(Jpeg, LongRawPlaneSpansSegments) {
  ImagePtr img(makePatternImage(400, 250, 32));  // 100,000 alpha bytes
  std::string plane = planeOf(img.get());
  std::string first = std::string("ALP") + '\0' + le32(100000) + plane.substr(0, 0xFFF5);
  std::string second = plane.substr(0xFFF5);
  ASSERT_EQ(second.size(), 34475u);
  std::string file = withSegments(encode(img.get(), 24, 50), segment(0xE2, first) + segment(0xE2, second));
  ImagePtr back(loadJpegBytes(file));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->bpp, 32);
  EXPECT_EQ(planeOf(back.get()), plane);
}

// Damaged or foreign alpha data must not cost the user the picture: colour still loads, as a
// 24-bit opaque image.
TEST(Jpeg, AlphaProblemsLeaveTheImageOpaque) {
  ImagePtr img(makePatternImage(8, 8, 32));
  std::string base = encode(img.get(), 24);
  std::string plane = planeOf(img.get());
  auto header = [](char kind, uint32_t value) { return std::string("ALP") + kind + le32(value); };
  // The plane has 8 x 8 = 64 bytes, so 63 is one short although header and data agree. The first
  // case carries a valid plane in its second APP2, which is ignored because the first one decides.
  struct Case {
    const char* what;
    std::string file;
  } cases[] = {
      {"first APP2 of another kind", withSegments(base, segment(0xE2, "ICC_PROFILE") + segment(0xE2, header(0, 64) + plane))},
      {"size larger than the data", withSegments(base, segment(0xE2, header(0, 0x7FFFFFF0) + plane))},
      {"raw plane too short", withSegments(base, segment(0xE2, header(0, 63) + plane.substr(0, 63)))},
      {"continuation missing", withSegments(base, segment(0xE2, header(0, 5000) + plane))},
      {"appended offset past the end", withSegments(base, segment(0xE2, header(0x12, 0x7FFFFFFF)))},
      {"unknown kind", withSegments(base, segment(0xE2, header(0x17, 100)))},
      {"bad zlib stream", withSegments(base, segment(0xE2, header(2, 10) + "0123456789"))},
      {"short header", withSegments(base, segment(0xE2, "ALP"))},
  };
  for (const Case& c : cases) {
    ImagePtr back(loadJpegBytes(c.file));
    ASSERT_TRUE(back) << c.what;
    EXPECT_EQ(back->bpp, 24) << c.what;
    EXPECT_EQ(back->pixels[0] >> 24, 0xFFu) << c.what;
  }
}

// Sets the size in the frame header (SOF0 or SOF2) of a JPEG our writer made.
std::string withFrameSize(std::string jpeg, uint16_t width, uint16_t height) {
  // Height comes before width in the frame header, both big-endian: 16383 is written as 3F FF. The
  // entropy-coded data stay as they were, so the file claims more than it holds. With no frame
  // marker the result is empty, which the caller asserts against.
  size_t at = jpeg.find("\xFF\xC0");
  if (at == std::string::npos) at = jpeg.find("\xFF\xC2");
  if (at == std::string::npos) return {};
  jpeg[at + 5] = char(height >> 8), jpeg[at + 6] = char(height);
  jpeg[at + 7] = char(width >> 8), jpeg[at + 8] = char(width);
  return jpeg;
}

// A header claiming far more pixels than the data could code is refused before the library or
// the reader reserves the picture (a file of a few hundred bytes once took 1.5 GiB); flat pictures
// as large as real ones, which code tightest, still loadJpegBytes.
TEST(Jpeg, PictureSizeIsBoundByTheData) {
  // Its few hundred pixels give a short file; patched to 16383 x 16383 it claims about 268 million
  // pixels.
  ImagePtr small(makePatternImage(16, 16, 24));
  ImagePtr flat(makeFilledImage(2048, 1536, 24, 0xFF808080u));
  struct Case {
    const char* what;
    std::string bytes;
    bool loads;
  } cases[] = {
      {"baseline claiming 16383 x 16383", withFrameSize(encode(small.get(), 24), 16383, 16383), false},
      {"progressive claiming 16383 x 16383", withFrameSize(encode(small.get(), 24, 90, 2), 16383, 16383), false},
      {"grey claiming 9000 x 9000", withFrameSize(encode(small.get(), 8), 9000, 9000), false},
      {"flat baseline 2048 x 1536", encode(flat.get(), 24, 50), true},
      {"flat progressive 2048 x 1536", encode(flat.get(), 24, 50, 2), true},
      {"flat grey 2048 x 1536", encode(flat.get(), 8, 50), true},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.bytes.empty()) << c.what;
    ImagePtr back(loadJpegBytes(c.bytes));
    EXPECT_EQ(back != nullptr, c.loads) << c.what << " (" << c.bytes.size() << " bytes)";
  }
  // The alpha-plane decoder takes the same bound.
  int w = 0, h = 0;
  std::string plane = withFrameSize(encode(small.get(), 8), 16383, 16383);
  // Called directly, because this decoder takes the plane's size from the JPEG itself and returns
  // it through w and h.
  EXPECT_EQ(decodeJpegAlpha(plane.data(), int(plane.size()), &w, &h), nullptr);
}

// Encoding also changes the image passed in: the extension in its name becomes "jpg". A name
// without a dot stays as it is in memory, while the file records "jpg". The negative left value
// shows that the sign survives.
TEST(Jpeg, LayerRecord) {
  struct Case {
    const char* name;
    uint32_t mode;
    const char* renamed;
    const char* recorded;
  } cases[] = {{"bg.png", 1, "bg.jpg", "bg.jpg"}, {"abc", 0, "abc", "jpg"}, {"", 2, "", ""}};
  for (const Case& c : cases) {
    ImagePtr img(makeFilledImage(4, 4, 24, 0xFF808080u));
    std::strcpy(img->name, c.name);
    img->left = -7;
    img->top = 300;
    img->mode = c.mode;
    std::string file = encode(img.get(), 24);
    EXPECT_STREQ(img->name, c.renamed);
    // The length 0x0102 is 258, that is 256 bytes of record after the length field, whatever the
    // length of the name. The count of 8 keeps the NUL after "pos" in the search.
    size_t at = file.find(std::string("\xFF\xE1\x01\x02pos\0", 8));
    ASSERT_NE(at, std::string::npos) << c.name;
    ImagePtr back(loadJpegBytes(file));
    ASSERT_TRUE(back);
    EXPECT_STREQ(back->name, c.recorded);
    EXPECT_EQ(back->left, -7);
    EXPECT_EQ(back->top, 300);
    EXPECT_EQ(back->mode, c.mode);
  }
  // With neither name nor position set by the test, no layer record is written.
  ImagePtr plain(makeFilledImage(4, 4, 24, 0xFF808080u));
  EXPECT_EQ(encode(plain.get(), 24).find("pos"), std::string::npos);
  // A record whose name runs to the end of its segment without a NUL is read within the segment.
  std::string record = std::string("pos") + '\0' + le32(1) + le32(2) + le32(0) + "abcde";
  ImagePtr back(loadJpegBytes(withSegments(encode(plain.get(), 24), segment(0xE1, record))));
  ASSERT_TRUE(back);
  EXPECT_STREQ(back->name, "abcde");
  // The record's integers are 1, 2 and 0, and top is the second of them.
  EXPECT_EQ(back->top, 2);
}

// A CMYK JPEG written here with libjpeg directly.
std::string writeCmykJpeg() {
  // The error manager must be set before jpeg_create_compress, which may already report through
  // it.
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = 8;
  cinfo.image_height = 8;
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_CMYK;
  // Has to follow in_color_space, since the defaults, including the colour space of the file, are
  // derived from it.
  jpeg_set_defaults(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  // Eight pixels of four components make 32 bytes; the same row is written for each scanline.
  std::vector<unsigned char> row(32, 0x40);
  while (cinfo.next_scanline < 8) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // Buffer and size are final only after jpeg_finish_compress. The library allocated the memory,
  // but destroying the compressor does not release it, so it is freed here.
  std::string bytes(reinterpret_cast<char*>(out), size);
  std::free(out);
  return bytes;
}

TEST(Jpeg, LibraryErrorsGiveNullInsteadOfEndingTheProgram) {
  ImagePtr img(makePatternImage(16, 16, 24));
  std::string good = encode(img.get(), 24);
  std::string badHeader = good;
  size_t sof = badHeader.find(std::string("\xFF\xC0", 2));
  // Changes only the component count; the length of the header still fits three components, and
  // libjpeg rejects the mismatch.
  badHeader[sof + 9] = 7;  // seven components in a frame that holds three
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {{"cmyk", writeCmykJpeg()}, {"cut inside the header", good.substr(0, 30)}, {"bad frame", badHeader}};
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(loadJpegBytes(c.bytes), nullptr) << c.what;
    std::string printed = capturedConsole();
    // rfind with position 0 can match only at the start, so this tests that the message begins
    // with the prefix.
    EXPECT_EQ(printed.rfind("JPEG: ", 0), 0u) << c.what << ": " << printed;
  }
  // Data cut inside the image is completed by the source and still decodes.
  ImagePtr cut(loadJpegBytes(good.substr(0, good.size() - 40)));
  EXPECT_TRUE(cut);
}

// Calls the source's callbacks directly, in the way libjpeg would during decoding, to check the
// pointer and the count after each step.
TEST(Jpeg, MemorySourceEndsTheDataWithAnEndOfImageCode) {
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  cinfo.err = setJpegErrors(&errors);
  jpeg_create_decompress(&cinfo);
  const uint8_t data[10] = {0xFF, 0xD8, 1, 2, 3, 4, 5, 6, 7, 8};
  setJpegMemorySource(&cinfo, data, sizeof data);
  jpeg_source_mgr* src = cinfo.src;
  EXPECT_EQ(src->bytes_in_buffer, 10u);
  src->skip_input_data(&cinfo, 4);
  EXPECT_EQ(src->next_input_byte, data + 4);
  EXPECT_EQ(src->bytes_in_buffer, 6u);
  // A skip past the end stops at the end-of-image code, never beyond the data.
  src->skip_input_data(&cinfo, 1000);
  ASSERT_EQ(src->bytes_in_buffer, 2u);
  EXPECT_EQ(src->next_input_byte[0], 0xFF);
  EXPECT_EQ(src->next_input_byte[1], 0xD9);
  // Refilling succeeds and offers the same two bytes again, so a decoder that keeps asking meets
  // an end of image instead of running out of input.
  EXPECT_TRUE(src->fill_input_buffer(&cinfo));
  EXPECT_EQ(src->bytes_in_buffer, 2u);
  // The source is reused when set again.
  setJpegMemorySource(&cinfo, data, 3);
  EXPECT_EQ(cinfo.src, src);
  EXPECT_EQ(src->bytes_in_buffer, 3u);
  jpeg_destroy_decompress(&cinfo);
  // A marker whose length runs far past the data: refused, not read beyond it.
  const std::string longMarker("\xFF\xD8\xFF\xEC\xFF\xF0" "abc", 9);
  testing::internal::CaptureStdout();
  EXPECT_EQ(loadJpegBytes(longMarker), nullptr);
  // Ends the capture; the text itself does not matter here.
  testing::internal::GetCapturedStdout();
}

TEST(Jpeg, SaveWritesTheFileOrSaysWhy) {
  TempDir dir;
  ImagePtr img(makePatternImage(8, 8, 32));
  ASSERT_EQ(saveJpegImage(dir.file("a.jpg").c_str(), img.get(), 32, 0, 0), 1);  // quality 0 acts as 1
  std::string file = TempDir::read(dir.file("a.jpg"));
  ImagePtr back(loadJpegBytes(file));
  ASSERT_TRUE(back);
  // Alpha is stored losslessly for this image, so even the lowest quality leaves it exact.
  EXPECT_EQ(planeOf(back.get()), planeOf(img.get()));
  testing::internal::CaptureStdout();
  EXPECT_EQ(saveJpegImage("n.jpg", nullptr, 0, 90, 0), 0);
  // The folder "none" is not created, so the file cannot be opened. One capture spans both
  // failures, which also fixes the order of their messages.
  std::string missing = dir.file("none/a.jpg");
  EXPECT_EQ(saveJpegImage(missing.c_str(), img.get(), 24, 90, 0), 0);
  EXPECT_EQ(capturedConsole(),
            "JPEG: \"n.jpg\" 画像データが空です\nJPEG: \"" + missing + "\" 画像を保存出来ませんでした\n");
}

}  // namespace
