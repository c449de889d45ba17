// The bit-level details of the TLG codecs checked against hand-worked streams: the LZSS window
// and its compressor, Golomb-Rice codes with the escape, colour transforms and predictors.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "image/slide_compressor.h"
#include "image/tlg6_tables.h"
#include "image/tlg_codec.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes decodeSlide(const Bytes& in, uint8_t* window, int* position, size_t capacity = 4096) {
  Bytes out(capacity);
  size_t length = 0;
  *position = decompressSlide(out.data(), out.size(), &length, in.data(), in.size(), window, *position);
  out.resize(*position < 0 ? 0 : length);
  return out;
}

TEST(SlideDecoding, HandWorkedItems) {
  struct Case {
    const char* what;
    Bytes in;
    int startPosition;
    Bytes expected;
    int endPosition;
  };
  const Case cases[] = {
      // Literal 'A', then a 3-byte match from 0 that reads the bytes it is writing.
      {"overlapping match", {0x02, 'A', 0x00, 0x00}, 0, {'A', 'A', 'A', 'A'}, 4},
      // Nibble 15: a third byte adds to 18; 2 + 18 = 20 zero bytes from position 0x123.
      {"long match", {0x01, 0x23, 0xF1, 0x02}, 0, Bytes(20, 0), 20},
      // Writing runs over 4095 back to 0.
      {"window wraps", {0x00, 1, 2, 3}, 4094, {1, 2, 3}, 1},
      // The input ends in the middle of a flag byte's items.
      {"short group", {0x00, 9}, 0, {9}, 1},
  };
  for (const Case& c : cases) {
    uint8_t window[4096] = {};
    int position = c.startPosition;
    EXPECT_EQ(decodeSlide(c.in, window, &position), c.expected) << c.what;
    EXPECT_EQ(position, c.endPosition) << c.what;
  }
}

TEST(SlideDecoding, MatchSourceWrapsPast4095) {
  uint8_t window[4096] = {};
  window[4095] = 7;
  window[0] = 8;
  window[1] = 9;
  int position = 100;
  // A match of 3 from 0xFFF reads 4095, 0, 1.
  EXPECT_EQ(decodeSlide({0x01, 0xFF, 0x0F}, window, &position), (Bytes{7, 8, 9}));
  EXPECT_EQ(window[100], 7);
  EXPECT_EQ(window[102], 9);
}

TEST(SlideDecoding, RefusesOverflowAndCutMatches) {
  const Bytes cases[] = {
      {0x01, 0x00, 0xF0, 0xFF},  // 273 bytes into a buffer of 16
      {0x01, 0x00},              // a match cut after its first byte
      {0x01, 0x00, 0xF0},        // a long match without its length byte
  };
  for (const Bytes& in : cases) {
    uint8_t window[4096] = {};
    int position = 0;
    decodeSlide(in, window, &position, 16);
    EXPECT_EQ(position, -1);
  }
}

TEST(SlideDecoding, HistoryFormAgreesWithTheRing) {
  // Random items (literals, matches anywhere in the window, long lengths) from random windows:
  // the form that keeps the window as a history in front of the output gives the same bytes,
  // the same position and the same window, and refuses the same overflows.
  std::mt19937 random(5);
  for (int trial = 0; trial < 200; ++trial) {
    Bytes in;
    for (int group = 0; group < 1 + int(random() % 60); ++group) {
      uint8_t flags = uint8_t(random());
      in.push_back(flags);
      for (int item = 0; item < 8; ++item) {
        if (!(flags >> item & 1)) {
          in.push_back(uint8_t(random()));
          continue;
        }
        int from = int(random() % 4096), length = random() % 3 == 0 ? 18 + int(random() % 256) : 3 + int(random() % 15);
        in.push_back(uint8_t(from));
        in.push_back(uint8_t(from >> 8 | (length < 18 ? length - 3 : 15) << 4));
        if (length >= 18) in.push_back(uint8_t(length - 18));
      }
    }
    if (trial % 3 == 0) in.resize(in.size() - random() % 3);  // may end inside an item
    uint8_t window[4096];
    for (uint8_t& b : window) b = uint8_t(random() % 7);
    const int start = int(random() % 4096);
    const size_t capacity = trial % 4 == 0 ? 1 + random() % 2000 : 100000;
    Bytes history(4096 + capacity);
    for (int k = 0; k < 4096; ++k) history[k] = window[(start + k) & 4095];
    Bytes ring(capacity);
    size_t ringLength = 0, linearLength = 0;
    int ringPosition = decompressSlide(ring.data(), capacity, &ringLength, in.data(), in.size(), window, start);
    int linearPosition = decompressSlideLinear(history.data() + 4096, capacity, &linearLength, in.data(), in.size(), start);
    ASSERT_EQ(linearPosition, ringPosition) << "trial " << trial;
    if (ringPosition < 0) continue;
    ASSERT_EQ(linearLength, ringLength);
    ASSERT_EQ(0, std::memcmp(history.data() + 4096, ring.data(), ringLength)) << "trial " << trial;
    const uint8_t* end = history.data() + 4096 + linearLength;
    for (int k = 0; k < 4096; ++k)
      ASSERT_EQ(end[-4096 + k], window[(ringPosition + k) & 4095]) << "trial " << trial << " window " << k;
  }
}

TEST(SlideCompressor, HandWorkedOutput) {
  struct Case {
    const char* what;
    Bytes in;
    Bytes expected;
  };
  const Case cases[] = {
      // "abc" from position 0; the tail "abc" cannot match without covering the last byte.
      {"repeat", {'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c'},
       {0x08, 'a', 'b', 'c', 0x00, 0x00, 'a', 'b', 'c'}},
      // Zeros: position 0 is being written, so the match starts at 1; the last byte is a literal.
      {"zeros", Bytes(10, 0), {0x01, 0x01, 0x60, 0x00}},
      // Nine literals make two flag groups.
      {"groups", {1, 2, 3, 4, 5, 6, 7, 8, 9}, {0x00, 1, 2, 3, 4, 5, 6, 7, 8, 0x00, 9}},
      // The longest match is 273 bytes. Then, at 273, the newest positions on the zero chain
      // (272 down) are cut short by the write position; 247 is the first to give all 26.
      {"longest", Bytes(300, 0), {0x03, 0x01, 0xF0, 0xFF, 0xF7, 0xF0, 0x08, 0x00}},
  };
  for (const Case& c : cases) {
    auto compressor = std::make_unique<SlideCompressor>();
    Bytes out;
    compressor->Encode(c.in.data(), c.in.size(), &out);
    EXPECT_EQ(out, c.expected) << c.what;
    uint8_t window[4096] = {};
    int position = 0;
    EXPECT_EQ(decodeSlide(out, window, &position), c.in) << c.what;
  }
}

TEST(SlideCompressor, WindowRunsOnAcrossCallsAndRestoreForgets) {
  std::mt19937 random(7);
  auto compressor = std::make_unique<SlideCompressor>();
  uint8_t window[4096] = {};
  int position = 0;
  for (int call = 0; call < 40; ++call) {
    // Repetitive data with a pattern that drifts, so matches reach back into earlier calls.
    Bytes in(200 + random() % 700);
    for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t((i / 3 + call) % 11 + (random() % 9 == 0 ? random() : 0));
    Bytes out;
    compressor->Store();
    compressor->Encode(in.data(), in.size(), &out);
    if (call % 5 == 4) {
      compressor->Restore();  // as if stored raw: the decoder's window never sees it
      continue;
    }
    // Exact room, and generous room (which takes the decoder's whole-group path).
    uint8_t spare[4096];
    std::memcpy(spare, window, sizeof spare);
    int sparePosition = position;
    ASSERT_EQ(decodeSlide(out, spare, &sparePosition, in.size() + 4096), in) << "call " << call;
    ASSERT_EQ(decodeSlide(out, window, &position, in.size()), in) << "call " << call;
    ASSERT_EQ(position, sparePosition);
    ASSERT_EQ(std::memcmp(spare, window, sizeof spare), 0);
  }
}

TEST(Tlg6Golomb, HandWorkedCodes) {
  struct Case {
    const char* what;
    Bytes values;
    Bytes bytes;
    uint64_t bitLength;
    int estimate;
  };
  const Case cases[] = {
      // An all-zero block row is one zero run: 0 | 000000 1 000000.
      {"all zero", Bytes(64, 0), {0x80, 0x00}, 14, 14},
      // 0 | zero run 3 = 011 | run 1 = 1 | value 1: k 0, t 1, q 1 = 01.
      {"zero run then a value", {0, 0, 0, 1}, {0x5C}, 7, 7},
      // The value starts at bit 2: 30 zeros reach byte 4, then t = 254 as a whole byte.
      {"escape", {0x80}, {0x03, 0, 0, 0, 0xFE}, 40, 39},
      // After 1 | 010 | 0001 (v = 2) the next value starts at byte 1 bit 0: q = 31 fits.
      {"quotient 31 from bit 0", {2, 16}, {0x85, 0, 0, 0, 0x80}, 40, 45},
      // The estimate counts any quotient of 28 or more as 36 bits.
      // q = 32 (v = -17) escapes: 32 zeros, then 0x20.
      {"quotient 32 from bit 0", {2, 0xEF}, {0x85, 0, 0, 0, 0, 0x20}, 48, 45},
  };
  for (const Case& c : cases) {
    uint64_t bitLength = 0;
    Bytes coded = encodeTlg6Channel(c.values.data(), c.values.size(), &bitLength);
    EXPECT_EQ(coded, c.bytes) << c.what;
    EXPECT_EQ(bitLength, c.bitLength) << c.what;
    EXPECT_EQ(estimateTlg6Bits(c.values.data(), int(c.values.size())), c.estimate) << c.what;
    Bytes decoded(c.values.size());
    ASSERT_TRUE(decodeTlg6Channel(c.bytes.data(), c.bytes.size(), decoded.size(), decoded.data())) << c.what;
    EXPECT_EQ(decoded, c.values) << c.what;
  }
}

TEST(Tlg6Golomb, AdaptiveStateRoundTripsEveryByte) {
  // Every signed value, in runs of varying lengths, moves k through the whole table.
  std::mt19937 random(3);
  Bytes values;
  for (int i = 0; i < 5000; ++i) values.push_back(random() % 4 == 0 ? 0 : uint8_t(random()));
  for (int v = 0; v < 256; ++v) values.push_back(uint8_t(v));
  uint64_t bitLength = 0;
  Bytes coded = encodeTlg6Channel(values.data(), values.size(), &bitLength);
  EXPECT_EQ(coded.size(), (bitLength + 7) / 8);
  Bytes decoded(values.size());
  ASSERT_TRUE(decodeTlg6Channel(coded.data(), coded.size(), decoded.size(), decoded.data()));
  EXPECT_EQ(decoded, values);
}

TEST(Tlg6Golomb, RefusesRunsAndBitsPastTheData) {
  struct Case {
    const char* what;
    Bytes bytes;
    size_t count;
  };
  const Case cases[] = {
      {"run longer than the entries", {0x5C}, 2},    // a zero run of 3 into 2 values
      {"bits past the data", {0x5C}, 5},             // needs a further run after the 7 bits
      {"gamma without its 1 bit", {0x00, 0x00}, 4},  // only zeros
      {"cut escape", {0x03, 0, 0, 0}, 1},            // the quotient byte is missing
  };
  for (const Case& c : cases) {
    Bytes decoded(c.count);
    EXPECT_FALSE(decodeTlg6Channel(c.bytes.data(), c.bytes.size(), c.count, decoded.data())) << c.what;
  }
}

TEST(Tlg6Golomb, RefusesQuotientsThatPushTheStatePastTheTable) {
  // Escaped quotients of 255 are larger than any real residual gives; with k growing they drive
  // the state a past the table's 1024 columns, which must end the decoding before the next value
  // looks k up (the sanitizer build reports that look-up when it happens).
  Bytes bytes(1);
  size_t bit = 0;
  auto put = [&](unsigned value) {
    if (bit / 8 >= bytes.size()) bytes.push_back(0);
    if (value) bytes[bit / 8] |= uint8_t(1u << (bit % 8));
    ++bit;
  };
  put(1);  // a non-zero run of 16: 0000 1 0000
  for (int i = 0; i < 4; ++i) put(0);
  put(1);
  for (int i = 0; i < 4; ++i) put(0);
  int a = 0, n = 3;
  for (int v = 0; v < 16 && a < 1024; ++v) {
    const int k = kTlg6Golomb.k[n][a];
    const size_t start = bit / 8;
    while (bit / 8 < start + 4) put(0);
    for (int i = 0; i < 8; ++i) put(1);
    for (int i = 0; i < k; ++i) put(0);
    a += (255 << k) >> 1;
    if (--n < 0) a >>= 1, n = 3;
  }
  ASSERT_GE(a, 1024);
  Bytes decoded(16);
  EXPECT_FALSE(decodeTlg6Channel(bytes.data(), bytes.size(), 16, decoded.data()));
}

TEST(Tlg6Tables, GolombParameterRows) {
  // Row n = 3 begins 2 zeros, 3 ones; row 0 ends with 130 eights.
  EXPECT_EQ(kTlg6Golomb.k[3][1], 0);
  EXPECT_EQ(kTlg6Golomb.k[3][2], 1);
  EXPECT_EQ(kTlg6Golomb.k[3][5], 2);
  EXPECT_EQ(kTlg6Golomb.k[0][1024 - 130], 8);
  EXPECT_EQ(kTlg6Golomb.k[0][1024 - 130 - 1], 7);
  EXPECT_EQ(kTlg6Golomb.k[2][1023], 8);
  auto window = makeTlg6FilterWindow();
  EXPECT_EQ((Bytes(window.begin(), window.begin() + 16)), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}));
  EXPECT_EQ((Bytes(window.end() - 8, window.end())), (Bytes{31, 31, 31, 31, 15, 15, 15, 15}));
}

TEST(Tlg6Transforms, HandWorkedInverses) {
  struct Case {
    int transform;
    std::array<uint8_t, 3> residual, expected;  // b, g, r
  };
  const Case cases[] = {
      {0, {1, 2, 3}, {1, 2, 3}},
      {1, {1, 2, 3}, {3, 2, 5}},    // B += G; R += G
      {4, {1, 2, 3}, {4, 6, 9}},    // B += R; G += B; R += G
      {9, {1, 2, 3}, {7, 6, 4}},    // R += B; G += R; B += G
      {13, {1, 2, 3}, {3, 8, 6}},   // B += G; R += B; G += R
      {14, {1, 2, 3}, {6, 5, 9}},   // G += R; B += G; R += B
      {15, {1, 2, 3}, {1, 4, 5}},   // G += 2B; R += 2B
      {15, {200, 0, 0}, {200, 144, 144}},  // modulo 256
  };
  for (const Case& c : cases) {
    auto v = c.residual;
    inverseTlg6Transform(c.transform, v[0], v[1], v[2]);
    EXPECT_EQ(v, c.expected) << "transform " << c.transform;
  }
  // Every forward transform is undone by its inverse.
  std::mt19937 random(1);
  for (int t = 0; t < 16; ++t)
    for (int i = 0; i < 200; ++i) {
      std::array<uint8_t, 3> v = {uint8_t(random()), uint8_t(random()), uint8_t(random())}, w = v;
      forwardTlg6Transform(t, w[0], w[1], w[2]);
      inverseTlg6Transform(t, w[0], w[1], w[2]);
      ASSERT_EQ(w, v) << "transform " << t;
    }
}

TEST(Tlg6Predictors, MedianAndAverage) {
  struct Case {
    uint8_t a, b, c, median, average;
  };
  const Case cases[] = {
      {10, 20, 25, 10, 15},  // c above both: the smaller
      {10, 20, 5, 20, 15},   // c below both: the larger
      {10, 20, 15, 15, 15},  // between: a + b - c
      {20, 10, 12, 18, 15},
      {255, 254, 0, 255, 255},  // average rounds up: (255 + 254 + 1) / 2
      {0, 1, 0, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(predictTlg6Median(c.a, c.b, c.c), c.median) << int(c.a) << "," << int(c.b) << "," << int(c.c);
    EXPECT_EQ(predictTlg6Average(c.a, c.b), c.average) << int(c.a) << "," << int(c.b);
  }
}

TEST(Tlg6TransformChoice, CheapestAndLowestOnTies) {
  // Green equal to blue and red: transform 1 (B -= G, R -= G) leaves only green non-zero.
  Bytes b(64), g(64), r(64);
  for (int i = 0; i < 64; ++i) b[i] = g[i] = r[i] = uint8_t(i * 37 + 5);
  int cost = 0;
  int t = chooseTlg6Transform(b.data(), g.data(), r.data(), 64, &cost);
  EXPECT_EQ(cost, estimateTlg6Bits(g.data(), 64) + 2 * estimateTlg6Bits(Bytes(64, 0).data(), 64));
  EXPECT_EQ(t, 1);  // transforms 1, 3, 4 ... tie with it; the lowest wins
  // All zero: every transform costs the same, so transform 0.
  Bytes zero(64, 0);
  EXPECT_EQ(chooseTlg6Transform(zero.data(), zero.data(), zero.data(), 64, &cost), 0);
  EXPECT_EQ(cost, 3 * (1 + 13));  // first bit and a zero run of 64: 2 * 6 + 1
}

}  // namespace
