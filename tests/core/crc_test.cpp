/*
 * Pins the CRC-32 and CRC-64 hashes to known check values and to their handling of empty input,
 * byte counts, case and separators. The CRC-64 is also compared with a bit-by-bit reference.
 */
#include "core/crc.h"

#include <gtest/gtest.h>

#include <string>

TEST(Crc, CheckValuesAndEmpty) {
  EXPECT_EQ(crc32_hash("123456789"), 0xCBF43926u);
  EXPECT_EQ(crc64String("123456789"), 0x62EC59E3F1A4F00Aull);
  EXPECT_EQ(crc32_hash(""), 0u);
  EXPECT_EQ(crc64String(""), 0u);
  EXPECT_EQ(crc32_hash2("x", 0), 0u);
  EXPECT_EQ(crc64Buffer("x", 0), 0u);
}

TEST(Crc, CountedTerminatorChangesTheKey) {
  const char* text = "script/0.txt";
  EXPECT_EQ(crc32_hash2(text, 12), crc32_hash(text));
  // A count of 13 takes in the 0 byte after the 12 characters.
  EXPECT_NE(crc32_hash2(text, 13), crc32_hash(text));
  EXPECT_EQ(crc64Buffer(text, 12), crc64String(text));
  EXPECT_NE(crc64Buffer(text, 13), crc64String(text));
}

TEST(Crc, NoFoldingOfCaseOrSeparators) {
  EXPECT_NE(crc64String("image/bg.png"), crc64String("IMAGE/bg.png"));
  EXPECT_NE(crc64String("image/bg.png"), crc64String("image\\bg.png"));
}

// The sliced loop must agree with the plain byte loop at every length and alignment.
TEST(Crc, SlicedCrc64MatchesByteLoop) {
  auto plain = [](const unsigned char* p, size_t n) {
    uint64_t c = ~0ull;
    for (size_t i = 0; i < n; ++i) {
      c ^= uint64_t(p[i]) << 56;
      for (int k = 0; k < 8; ++k) c = (c >> 63) ? (c << 1) ^ 0x42F0E1EBA9EA3693ull : c << 1;
    }
    return ~c;
  };
  std::string data;
  // 37 is odd, so the first 256 bytes take each value once.
  for (int i = 0; i < 300; ++i) data.push_back(char(i * 37 + 11));
  for (size_t off = 0; off < 9; ++off)
    for (size_t n = 0; n + off <= data.size(); n += 7) {
      // Lengths in steps of 7 leave every remainder modulo 8, and offsets 0 to 8 shift the start
      // across a whole 8-byte word.
      auto p = reinterpret_cast<const unsigned char*>(data.data()) + off;
      ASSERT_EQ(crc64Buffer(p, uint32_t(n)), plain(p, n)) << off << " " << n;
    }
}
