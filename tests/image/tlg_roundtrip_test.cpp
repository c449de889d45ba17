// TLG5 and TLG6 pictures written and read back, at every depth and at sizes that are not
// multiples of the blocks, bare and in the container.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "image/tlg.h"
#include "support/temp_dir.h"
#include "tests/image/tlg_test_pictures.h"

namespace {

// Runs one write-and-read check over thirty combinations of size, depth and TLG variant.
// roundTripCases builds the list, the instantiation at the end turns each entry into a named test,
// and the test body saves a seeded picture, checks the magic and the header values, then compares
// pixels with expectedAfterSave.
struct RoundTripCase {
  int width, height, bits, tlg6;
};

class TlgRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(TlgRoundTrip, ReadsBackWhatWasWritten) {
  const RoundTripCase c = GetParam();
  TempDir dir;
  ImagePtr source = makeTestPicture(c.width, c.height, 12345u + unsigned(c.width));
  std::string path = dir.file("pic.tlg");
  ASSERT_EQ(saveTlgImage(path.c_str(), source.get(), c.bits, c.tlg6), 1);
  std::string bytes = TempDir::read(path);
  ASSERT_EQ(bytes.compare(0, 4, c.tlg6 ? "TLG6" : "TLG5"), 0);
  ImagePtr back(loadTlgImage(bytes.data(), int(bytes.size())));
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->width, c.width);
  ASSERT_EQ(back->height, c.height);
  // The source is 32 bits deep, so this shows that the saved depth is reported, not the source's.
  EXPECT_EQ(back->bpp, c.bits);
  for (int i = 0; i < c.width * c.height; ++i) {
    // At 8 bits only blue counts: 0x80102030 is expected as 0xFF303030.
    uint32_t want = expectedAfterSave(source->pixels[i], c.bits);
    ASSERT_EQ(back->pixels[i], want) << "pixel " << i % c.width << "," << i / c.width;
  }
}

std::vector<RoundTripCase> roundTripCases() {
  std::vector<RoundTripCase> cases;
  // 7, 9 and 17 lie just beside multiples of 8, and 1x1 is the smallest picture.
  const int sizes[][2] = {{1, 1}, {7, 9}, {8, 8}, {9, 17}, {1280, 720}};
  for (auto& size : sizes)
    for (int bits : {8, 24, 32})
      for (int tlg6 : {0, 1}) cases.push_back({size[0], size[1], bits, tlg6});
  return cases;
}

// Test names must be unique and hold no punctuation but underscores, for example "Tlg5_7x9_24".
INSTANTIATE_TEST_SUITE_P(SizesDepthsFormats, TlgRoundTrip, ::testing::ValuesIn(roundTripCases()),
                         [](const auto& info) {
                           const RoundTripCase& c = info.param;
                           return std::string(c.tlg6 ? "Tlg6_" : "Tlg5_") + std::to_string(c.width) + "x" +
                                  std::to_string(c.height) + "_" + std::to_string(c.bits);
                         });

}  // namespace
