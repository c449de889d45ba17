// TLG files as a whole: hand-built TLG5 and TLG6 streams, the TLG0 container and its tags,
// saving failures and their console lines, and damaged data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "console_capture.h"
#include "image/slide_compressor.h"
#include "image/tlg6_tables.h"
#include "image/tlg.h"
#include "image/tlg_codec.h"
#include "support/temp_dir.h"
#include "tests/image/tlg_test_pictures.h"

namespace {

using Bytes = std::vector<uint8_t>;

void putU32(Bytes& out, uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(uint8_t(v >> (8 * k)));
}
void putBytes(Bytes& out, const Bytes& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }
Bytes magic(const char* text) { return Bytes(text, text + 11); }
const char kTlg5[] = "TLG5.0\0raw\x1A";
const char kTlg6[] = "TLG6.0\0raw\x1A";
const char kTlg0[] = "TLG0.0\0sds\x1A";

ImagePtr load(const Bytes& bytes) { return ImagePtr(loadTlgImage(bytes.data(), int(bytes.size()))); }
ImagePtr load(const std::string& bytes) { return ImagePtr(loadTlgImage(bytes.data(), int(bytes.size()))); }

// Pixels (10, 20, 30) and (15, 25, 40) (blue, green, red): values d = (10, 20, 30), (5, 5, 10),
// stored as B - G, G, R - G.
Bytes handTlg5TwoPixels(bool compressGreen) {
  Bytes s = magic(kTlg5);
  s.push_back(3);
  putU32(s, 2);
  putU32(s, 1);
  putU32(s, 4);
  putU32(s, compressGreen ? 22 : 21);
  s.push_back(1), putU32(s, 2), putBytes(s, {246, 0});
  if (compressGreen)
    s.push_back(0), putU32(s, 3), putBytes(s, {0x00, 20, 5});  // two literals
  else
    s.push_back(1), putU32(s, 2), putBytes(s, {20, 5});
  s.push_back(1), putU32(s, 2), putBytes(s, {10, 5});
  return s;
}

TEST(Tlg5Stream, HandBuiltStreamReadsAndWriterMakesTheSameBytes) {
  for (bool compressGreen : {false, true}) {
    ImagePtr image = load(handTlg5TwoPixels(compressGreen));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->bpp, 24);
    EXPECT_EQ(image->pixels[0], 0xFF1E140Au);
    EXPECT_EQ(image->pixels[1], 0xFF28190Fu);
  }
  // Two bytes do not compress (a flag and two literals), so the writer stores them raw.
  ImagePtr source(createImage(2, 1, 24));
  source->pixels[0] = 0xFF1E140A;
  source->pixels[1] = 0xFF28190F;
  TempDir dir;
  std::string path = dir.file("two.tlg");
  ASSERT_EQ(saveTlgImage(path.c_str(), source.get(), 24, 0), 1);
  Bytes expected = handTlg5TwoPixels(false);
  EXPECT_EQ(TempDir::read(path), std::string(expected.begin(), expected.end()));
}

TEST(Tlg5Stream, BlocksRowsAndTheSharedWindow) {
  // 5 rows: two blocks, the second of one row, so a table of two sizes.
  ImagePtr source = makeTestPicture(6, 5, 1);
  TempDir dir;
  std::string path = dir.file("five.tlg");
  ASSERT_EQ(saveTlgImage(path.c_str(), source.get(), 32, 0), 1);
  std::string bytes = TempDir::read(path);
  auto u32 = [&](size_t at) {
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
  };
  EXPECT_EQ(u32(20), 4u);                                     // block height
  EXPECT_EQ(24 + 8 + u32(24) + u32(28), bytes.size());        // two sizes cover the rest
  // Noise stored raw between compressed blocks: the window skips it on both sides.
  ImagePtr mixed(createImage(64, 12, 32));
  for (int i = 0; i < 64 * 12; ++i) mixed->pixels[i] = 0x80000000u | uint32_t(i % 64) * 0x030201u;
  ImagePtr noise = makeNoisePicture(64, 4, 3);
  std::memcpy(mixed->pixels + 64 * 4, noise->pixels, 64 * 4 * 4);
  ASSERT_EQ(saveTlgImage(path.c_str(), mixed.get(), 32, 0), 1);
  bytes = TempDir::read(path);
  const size_t second = 24 + 3 * 4 + u32(24);  // the noise block follows the first
  EXPECT_EQ(bytes[24 + 3 * 4], 0);              // first block: compressed
  EXPECT_EQ(bytes[second], 1);                  // noise: stored raw
  EXPECT_EQ(u32(second + 1), 64u * 4);
  EXPECT_EQ(bytes[24 + 3 * 4 + u32(24) + u32(28)], 0);  // third block: compressed again
  ImagePtr back = load(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::memcmp(back->pixels, mixed->pixels, 64 * 12 * 4), 0);
}

TEST(Tlg5Stream, OneChannelReadsAsGrey) {
  // One channel, 3x1: grey 100, 110, 90 stored as differences 100, 10, -20.
  Bytes s = magic(kTlg5);
  s.push_back(1);
  putU32(s, 3), putU32(s, 1), putU32(s, 4), putU32(s, 8);
  s.push_back(1), putU32(s, 3), putBytes(s, {100, 10, 236});
  ImagePtr image = load(s);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->bpp, 8);
  EXPECT_EQ(image->pixels[0], 0xFF646464u);
  EXPECT_EQ(image->pixels[1], 0xFF6E6E6Eu);
  EXPECT_EQ(image->pixels[2], 0xFF5A5A5Au);
}

// The writer takes the channel counts the format has; any other count is refused before a byte is
// written (two channels would leave the colour differences without their green).
TEST(Tlg5Stream, TheWriterRefusesChannelCountsTheFormatLacks) {
  const uint8_t row[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const uint8_t* rows[1] = {row};
  for (int channels : {0, 2, 5}) {
    SCOPED_TRACE(channels);
    MemoryStream stream;
    EXPECT_THROW(saveTlg5(TlgSource{1, 1, channels, rows}, &stream), std::invalid_argument);
    EXPECT_EQ(stream.tell(), 0u);
  }
  for (int channels : {1, 3, 4}) {
    SCOPED_TRACE(channels);
    MemoryStream stream;
    saveTlg5(TlgSource{2, 1, channels, rows}, &stream);
    ImagePtr image = load(Bytes(stream.data(), stream.data() + stream.size()));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 2);
  }
}

// A 2x1 TLG6 stream with filter type 0x1F (average, transform 15). Pixel 0 predicts 0 from the
// initial value and holds (20, 40, 60); pixel 1 predicts (10, 20, 30) and adds residual (1, 2, 3)
// after transform 15: (11, 24, 35).
Bytes handTlg6TwoPixels() {
  const Bytes channels[3] = {{20, 1}, {0, 2}, {20, 3}};  // b, g, r residuals before the inverse
  Bytes s = magic(kTlg6);
  putBytes(s, {3, 0, 0, 0});
  putU32(s, 2), putU32(s, 1);
  Bytes coded[3];
  uint64_t lengths[3], longest = 0;
  for (int c = 0; c < 3; ++c) {
    coded[c] = encodeTlg6Channel(channels[c].data(), 2, &lengths[c]);
    longest = std::max(longest, lengths[c]);
  }
  putU32(s, uint32_t(longest));
  putU32(s, 2), putBytes(s, {0x00, 0x1F});
  for (int c = 0; c < 3; ++c) putU32(s, uint32_t(lengths[c])), putBytes(s, coded[c]);
  return s;
}

TEST(Tlg6Stream, HandBuiltStreamAppliesTransformAndPredictor) {
  ImagePtr image = load(handTlg6TwoPixels());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->bpp, 24);
  EXPECT_EQ(image->pixels[0], 0xFF3C2814u);
  EXPECT_EQ(image->pixels[1], 0xFF23180Bu);
}

// The filter types of a written TLG6 stream, decoded with the pattern window.
Bytes writtenFilterTypes(const std::string& file, int blocks) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(file.data());
  uint32_t size = p[27] | p[28] << 8 | p[29] << 16 | uint32_t(p[30]) << 24;
  auto window = makeTlg6FilterWindow();
  Bytes out(blocks);
  size_t length = 0;
  EXPECT_GE(decompressSlide(out.data(), out.size(), &length, p + 31, size, window.data(), 0), 0);
  EXPECT_EQ(length, size_t(blocks));
  return out;
}

TEST(Tlg6Stream, WriterChoosesPredictorsAsDescribed) {
  TempDir dir;
  std::string path = dir.file("flat.tlg");
  // One colour, 24 x 24: top row and left column of blocks take the median (zero residuals but
  // the first pixel), the others the average at equal cost; one channel is always average.
  ImagePtr flat(createImage(24, 24, 32));
  for (int i = 0; i < 24 * 24; ++i) flat->pixels[i] = 0xFF336699;
  ASSERT_EQ(saveTlgImage(path.c_str(), flat.get(), 24, 1), 1);
  Bytes types = writtenFilterTypes(TempDir::read(path), 9);
  for (int by = 0; by < 3; ++by)
    for (int bx = 0; bx < 3; ++bx)
      EXPECT_EQ(types[by * 3 + bx] & 1, (bx == 0 || by == 0) ? 0 : 1) << bx << "," << by;
  ImagePtr grey = makeTestPicture(20, 10, 4);
  ASSERT_EQ(saveTlgImage(path.c_str(), grey.get(), 8, 1), 1);
  EXPECT_EQ(writtenFilterTypes(TempDir::read(path), 6), Bytes(6, 1));
}

TEST(Tlg6Stream, OneChannelReadsAsGrey) {
  // A 2x1 grey picture 50, 70: average prediction from 0 gives 50; then (50 + 0 + 1) / 2 = 25.
  const Bytes residuals = {50, 45};
  uint64_t bits = 0;
  Bytes coded = encodeTlg6Channel(residuals.data(), 2, &bits);
  Bytes s = magic(kTlg6);
  putBytes(s, {1, 0, 0, 0});
  putU32(s, 2), putU32(s, 1), putU32(s, uint32_t(bits));
  putU32(s, 2), putBytes(s, {0x00, 0x01});
  putU32(s, uint32_t(bits)), putBytes(s, coded);
  ImagePtr image = load(s);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->bpp, 8);
  EXPECT_EQ(image->pixels[0], 0xFF323232u);
  EXPECT_EQ(image->pixels[1], 0xFF464646u);
}

TEST(TlgContainer, TagsCarryTheLayerFields) {
  TempDir dir;
  std::string path = dir.file("face.tlg");
  for (int tlg6 : {0, 1}) {
    ImagePtr source = makeTestPicture(9, 9, 5);
    std::strcpy(source->name, "face.png");
    source->left = 10;
    source->top = 20;
    source->mode = 1;
    ASSERT_EQ(saveTlgImage(path.c_str(), source.get(), 32, tlg6), 1);
    EXPECT_STREQ(source->name, "face.tlg");
    std::string file = TempDir::read(path);
    ASSERT_EQ(file.compare(0, 11, std::string(kTlg0, 11)), 0);
    uint32_t inner = uint8_t(file[11]) | uint8_t(file[12]) << 8 | uint8_t(file[13]) << 16;
    EXPECT_EQ(file.compare(15, 4, tlg6 ? "TLG6" : "TLG5"), 0);
    std::string tags("1:\x02=4:\x0A\0\0\0,1:\x03=4:\x14\0\0\0,1:\x04=4:\x01\0\0\0,1:\x01=8:face.tlg", 47);
    std::string chunk = file.substr(15 + inner);
    ASSERT_EQ(chunk.size(), 8 + tags.size());
    EXPECT_EQ(chunk.substr(0, 4), "tags");
    EXPECT_EQ(uint8_t(chunk[4]), tags.size());
    EXPECT_EQ(chunk.substr(8), tags);
    ImagePtr back = load(file);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->name, "face.tlg");
    EXPECT_EQ(back->left, 10);
    EXPECT_EQ(back->top, 20);
    EXPECT_EQ(back->mode, 1u);
    EXPECT_EQ(std::memcmp(back->pixels, source->pixels, 81 * 4), 0);
  }
}

TEST(TlgContainer, NamesAndBareStreams) {
  TempDir dir;
  std::string path = dir.file("x.tlg");
  struct Case {
    const char* name;
    uint32_t mode;
    const char* renamed;
    const char* fileStart;
  };
  const Case cases[] = {
      {"abc.jpeg", 0, "abc.jtlg", "TLG0"},  // the last three characters, no test for a dot
      {"ab", 0, "ab", "TLG0"},              // too short to rename
      {"", 2, "", "TLG0"},                  // a mode alone makes the container
      {"", 0, "", "TLG5"},                  // nothing to tag: the bare stream
  };
  for (const Case& c : cases) {
    ImagePtr source = makeTestPicture(3, 3, 6);
    std::strcpy(source->name, c.name);
    source->mode = c.mode;
    ASSERT_EQ(saveTlgImage(path.c_str(), source.get(), 24, 0), 1);
    EXPECT_STREQ(source->name, c.renamed);
    std::string file = TempDir::read(path);
    EXPECT_EQ(file.substr(0, 4), c.fileStart) << c.name;
    ImagePtr back = load(file);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->name, c.renamed);
    EXPECT_EQ(back->mode, c.mode);
  }
}

// A container around a written bare stream, with the chunks given.
Bytes container(const std::string& inner, const Bytes& chunks) {
  Bytes s = magic(kTlg0);
  putU32(s, uint32_t(inner.size()));
  s.insert(s.end(), inner.begin(), inner.end());
  putBytes(s, chunks);
  return s;
}
Bytes chunk(const char* name, const std::string& body) {
  Bytes s(name, name + 4);
  putU32(s, uint32_t(body.size()));
  s.insert(s.end(), body.begin(), body.end());
  return s;
}

TEST(TlgContainer, ChunksAndTagsReadOrRefused) {
  TempDir dir;
  std::string path = dir.file("bare.tlg");
  ImagePtr source = makeTestPicture(4, 4, 7);
  ASSERT_EQ(saveTlgImage(path.c_str(), source.get(), 32, 1), 1);
  const std::string inner = TempDir::read(path);
  struct Case {
    const char* what;
    Bytes chunks;
    bool readable;
    const char* name;
    int32_t left;
  };
  auto two = [](Bytes a, const Bytes& b) { return (a.insert(a.end(), b.begin(), b.end()), a); };
  const Case cases[] = {
      {"name only", chunk("tags", "1:\x01=5:a.tlg"), true, "a.tlg", 0},
      {"unknown chunk first", two(chunk("abcd", "xyz"), chunk("tags", "1:\x01=1:q")), true, "q", 0},
      {"short number ignored", chunk("tags", std::string("1:\x02=2:\x05\x00", 8)), true, "", 0},
      {"other names ignored", chunk("tags", std::string("3:abc=1:x,1:\x02=4:\x07\x00\x00\x00", 20)), true, "", 7},
      {"no chunks", {}, true, "", 0},
      {"chunk size past the data", two(chunk("tags", "1:\x01=1:q"), {'a', 'b', 'c', 'd', 0xFF, 0, 0, 0}), false,
       "", 0},
      {"value length past the chunk", chunk("tags", "1:\x01=9:abc"), false, "", 0},
      {"name length past the chunk", chunk("tags", "99:\x01"), false, "", 0},
      {"huge digit run", chunk("tags", "99999999999999999999999:x"), false, "", 0},
  };
  for (const Case& c : cases) {
    ImagePtr image = load(container(inner, c.chunks));
    if (!c.readable) {
      EXPECT_EQ(image, nullptr) << c.what;
      continue;
    }
    ASSERT_NE(image, nullptr) << c.what;
    EXPECT_STREQ(image->name, c.name) << c.what;
    EXPECT_EQ(image->left, c.left) << c.what;
  }
  // The inner length must fit the data.
  Bytes s = container(inner, {});
  s[11] = 0xFF;
  EXPECT_EQ(load(s), nullptr);
}

TEST(TlgLoad, RefusesWhatIsNotAPicture) {
  Bytes five = handTlg5TwoPixels(false);
  auto with = [](Bytes s, size_t at, Bytes bytes) {
    std::copy(bytes.begin(), bytes.end(), s.begin() + at);
    return s;
  };
  Bytes notTlg(64, 'x');
  notTlg[0] = 'T', notTlg[1] = 'L';
  Bytes six = handTlg6TwoPixels();
  const struct {
    const char* what;
    Bytes data;
  } cases[] = {
      {"no magic", notTlg},
      {"TLG5 with 2 channels", with(five, 11, {2})},
      {"TLG5 block height 0", with(five, 20, {0, 0, 0, 0})},
      {"TLG5 width 0", with(five, 12, {0, 0, 0, 0})},
      {"TLG5 raw channel larger than its buffer", with(five, 29, {3})},
      {"TLG5 channel size past the data", with(five, 29, {0xFF, 0xFF})},
      {"TLG5 block table past the data", with(five, 16, {0, 0, 1, 0})},
      {"TLG6 with 2 channels", with(six, 11, {2})},
      {"TLG6 nonzero reserved byte", with(six, 13, {1})},
      {"TLG6 channel longer than the maximum", with(six, 23, {1, 0, 0, 0})},
      {"TLG6 filter types past the data", with(six, 27, {0xFF, 0, 0, 0})},
      {"TLG6 filter types decoding to too many", with(six, 27, {3, 0, 0, 0})},
  };
  for (const auto& c : cases) EXPECT_EQ(load(c.data), nullptr) << c.what;
  EXPECT_EQ(loadTlgImage(nullptr, 100), nullptr);
}

// A picture larger than its data could describe is refused before it is made (a 313-byte TLG5
// once made a picture of 100 MB from empty raw blocks); flat pictures from the writer, which pack
// tightest, still load.
TEST(TlgLoad, PictureSizeIsBoundByTheData) {
  Bytes emptyBlocks = magic(kTlg5);
  emptyBlocks.push_back(4);
  putU32(emptyBlocks, 4096), putU32(emptyBlocks, 4096), putU32(emptyBlocks, 4096);
  putU32(emptyBlocks, 20);
  for (int c = 0; c < 4; ++c) emptyBlocks.push_back(1), putU32(emptyBlocks, 0);
  Bytes tallSix = magic(kTlg6);
  putBytes(tallSix, {3, 0, 0, 0});
  putU32(tallSix, 16), putU32(tallSix, 16384), putU32(tallSix, 8);
  putU32(tallSix, 0);
  for (int k = 0; k < 64; ++k) putU32(tallSix, 0x40000000u);  // block rows of an unknown coding
  EXPECT_EQ(load(emptyBlocks), nullptr) << "TLG5 of empty raw blocks";
  EXPECT_EQ(load(tallSix), nullptr) << "TLG6 taller than its block rows";

  TempDir dir;
  std::string path = dir.file("flat.tlg");
  ImagePtr flat(createImage(1024, 768, 32));
  ASSERT_TRUE(flat);
  std::fill(flat->pixels, flat->pixels + flat->count, 0xFF336699u);
  for (int tlg6 : {0, 1}) {
    ASSERT_EQ(saveTlgImage(path.c_str(), flat.get(), 32, tlg6), 1);
    ImagePtr back = load(TempDir::read(path));
    ASSERT_TRUE(back) << (tlg6 ? "TLG6" : "TLG5");
    EXPECT_EQ(back->pixels[flat->count - 1], 0xFF336699u);
  }
}

TEST(TlgLoad, EveryCutOfAValidStreamIsRefused) {
  TempDir dir;
  std::string path = dir.file("cut.tlg");
  for (int tlg6 : {0, 1}) {
    ImagePtr source = makeTestPicture(11, 10, 8);
    ASSERT_EQ(saveTlgImage(path.c_str(), source.get(), 32, tlg6), 1);
    std::string file = TempDir::read(path);
    ASSERT_NE(load(file), nullptr);
    for (size_t n = 0; n < file.size(); ++n)
      ASSERT_EQ(load(file.substr(0, n)), nullptr) << (tlg6 ? "TLG6" : "TLG5") << " cut at " << n;
  }
}

// The size and depth a file's header announces (inside a TLG0 container, its inner stream's).
struct TlgHeader {
  uint32_t width = 0, height = 0;
  int bpp = 0;
};
std::optional<TlgHeader> readTlgHeader(const std::string& file) {
  auto le32 = [&](size_t at) {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= uint32_t(uint8_t(file[at + k])) << (8 * k);
    return v;
  };
  const size_t at = file.compare(0, 11, kTlg0, 11) == 0 ? 15 : 0;
  if (file.size() < at + 12) return std::nullopt;
  const bool tlg6 = file.compare(at, 11, kTlg6, 11) == 0;
  if (!tlg6 && file.compare(at, 11, kTlg5, 11) != 0) return std::nullopt;
  // TLG6 has three flag bytes between the channel count and the size.
  const size_t size = at + 12 + (tlg6 ? 3 : 0);
  if (file.size() < size + 8) return std::nullopt;
  return TlgHeader{le32(size), le32(size + 4), uint8_t(file[at + 11]) * 8};
}

TEST(TlgLoad, DamagedBytesNeverReadOutside) {
  // Changed bytes anywhere give null or a picture of the size and depth the header gives, never
  // a read or write outside the buffers (the sanitizer build checks).
  TempDir dir;
  std::string path = dir.file("damaged.tlg");
  std::mt19937 random(9);
  for (int tlg6 : {0, 1}) {
    ImagePtr source = makeTestPicture(19, 13, 10);
    std::strcpy(source->name, "d.png");
    ASSERT_EQ(saveTlgImage(path.c_str(), source.get(), 32, tlg6), 1);
    const std::string file = TempDir::read(path);
    int pictures = 0, refused = 0;
    for (int trial = 0; trial < 400; ++trial) {
      std::string damaged = file;
      for (int k = 0; k < 1 + trial % 4; ++k) damaged[random() % damaged.size()] = char(random());
      ImagePtr image = load(damaged);
      if (!image) {
        ++refused;
        continue;
      }
      ++pictures;
      const std::optional<TlgHeader> header = readTlgHeader(damaged);
      ASSERT_TRUE(header) << "a picture from a file without a TLG5 or TLG6 header, trial " << trial;
      EXPECT_EQ(uint32_t(image->width), header->width) << "trial " << trial;
      EXPECT_EQ(uint32_t(image->height), header->height) << "trial " << trial;
      EXPECT_EQ(image->bpp, header->bpp) << "trial " << trial;
      ASSERT_NE(image->pixels, nullptr);
    }
    // Both outcomes occur, so the checks above ran.
    EXPECT_GT(pictures, 0) << "TLG" << (tlg6 ? 6 : 5);
    EXPECT_GT(refused, 0) << "TLG" << (tlg6 ? 6 : 5);
  }
}

TEST(TlgSave, IncompressiblePicturesAreWrittenWhole) {
  // Noise needs more than 4 bytes a pixel; a fixed buffer would cut it.
  TempDir dir;
  std::string path = dir.file("noise.tlg");
  ImagePtr noise = makeNoisePicture(64, 64, 11);
  for (int tlg6 : {0, 1}) {
    ASSERT_EQ(saveTlgImage(path.c_str(), noise.get(), 32, tlg6), 1);
    std::string file = TempDir::read(path);
    EXPECT_GT(file.size(), size_t(64 * 64 * 4 + 256) - (tlg6 ? 2000 : 0));
    ImagePtr back = load(file);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::memcmp(back->pixels, noise->pixels, 64 * 64 * 4), 0);
  }
}

TEST(TlgSave, FailuresPrintTheirLineAndGiveZero) {
  TempDir dir;
  std::string missingFolder = dir.file("no/such/folder/a.tlg");
  ImagePtr image = makeTestPicture(4, 4, 12);
  Image empty{};
  struct Case {
    const char* what;
    std::string path;
    Image* image;
    int bits, tlg6;
    std::string printed;
  };
  const Case cases[] = {
      {"no image", "e.tlg", nullptr, 32, 0, "TLG: \"e.tlg\" 画像データが空です\n"},
      {"no pixels", "e.tlg", &empty, 32, 1, "TLG: \"e.tlg\" 画像データが空です\n"},
      {"file not created", missingFolder, image.get(), 32, 0,
       "TLG: \"" + missingFolder + "\" 画像を保存出来ませんでした\n"},
      {"TLG6 of 16 bits", dir.file("b.tlg"), image.get(), 16, 1,
       "SaveTLG6: Unsupported Color Type\nTLG: \"" + dir.file("b.tlg") + "\" 画像を保存出来ませんでした\n"},
      {"TLG5 of 16 bits", dir.file("b.tlg"), image.get(), 16, 0,
       "TLG: \"" + dir.file("b.tlg") + "\" 画像を保存出来ませんでした\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    int result = saveTlgImage(c.path.c_str(), c.image, c.bits, c.tlg6);
    std::string printed = capturedConsole();
    EXPECT_EQ(result, 0) << c.what;
    EXPECT_EQ(printed, c.printed) << c.what;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("b.tlg")));
}

}  // namespace
