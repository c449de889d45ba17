/*
 * Compares each fast kernel with a slower reference: the standard library, a sum taken in double,
 * or values worked out by hand. Where a plain and an SSE form exist, both run on the same input,
 * and the sine forms must agree bit for bit while the square root and matrix forms get a
 * tolerance. Random inputs come from fixed seeds, so a failure repeats on the next run. Guard
 * values after the output buffers catch writes past the end of the copies and pixel conversions.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "core/math_kernels.h"

namespace {

constexpr float kPi = 3.14159274f;

TEST(TableSine, PeriodAndKnownValues) {
  float zero = 0.0f, turn = kTwoPiF, quarter = kTwoPiF / 4;
  EXPECT_EQ(fastSin(&turn), fastSin(&zero));
  EXPECT_EQ(fastSin(&zero), 0.0f);
  EXPECT_EQ(fastCos(&zero), 1.0f);
  EXPECT_FLOAT_EQ(fastSin(&quarter), 1.0f);
  // 2 lies outside the range of sine and cosine, so an output left unwritten fails the checks
  // below.
  float s = 2, c = 2;
  fastSinCos(&s, &c, &quarter);
  EXPECT_FLOAT_EQ(s, 1.0f);
  // Cosine crosses zero steeply here, so being one table step off already gives about 1e-4, not 0.
  EXPECT_NEAR(c, 0.0f, 2e-4f);
}

TEST(TableSine, CloseToTheLibraryAndSseFormsAgreeExactly) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> angle(-50.0f, 50.0f);
  for (int i = 0; i < 20000; ++i) {
    float x = angle(rng);
    // One table step is 2pi/65536 ~ 1e-4; truncation toward zero adds at most one step.
    ASSERT_NEAR(fastSin(&x), std::sin(double(x)), 2e-4) << x;
    ASSERT_NEAR(fastCos(&x), std::cos(double(x)), 2e-4) << x;
    // Exact equality holds only if both forms truncate to the same table index; rounding to
    // nearest in one of them would fail here.
    ASSERT_EQ(sinSse(&x), fastSin(&x)) << x;
    ASSERT_EQ(cosSse(&x), fastCos(&x)) << x;
    float s1, c1, s2, c2;
    fastSinCos(&s1, &c1, &x);
    sinCosSse(&s2, &c2, &x);
    ASSERT_EQ(s1, s2);
    ASSERT_EQ(c1, c2);
  }
}

TEST(TableSine, NanAndHugeAnglesGiveTheX86Index) {
  const float cases[] = {std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f,
                         std::numeric_limits<float>::infinity()};
  for (float x : cases) {
    // INT_MIN (0x80000000) is what the x86 float-to-int conversion returns for NaN and for values
    // outside the int range.
    EXPECT_EQ(sinTableIndex(x), INT_MIN) << x;
    // INT_MIN is a multiple of 65536, so wrapped to the 65536 steps of a turn it lands on entry 0.
    EXPECT_EQ(fastSin(&x), g_fSinTable[0]);
    EXPECT_EQ(sinSse(&x), fastSin(&x)) << x;
    EXPECT_EQ(cosSse(&x), fastCos(&x)) << x;
  }
}

TEST(Atan2Fast, KnownAngles) {
  struct Case {
    int y, x;
    float expected;
  } cases[] = {{1, 1, kPi / 4}, {0, -5, kPi}, {-1, 0, -kPi / 2}, {0, 0, 0.0f}, {5, 0, kPi / 2}, {0, 7, 0.0f},
               {-3, -3, -3 * kPi / 4}, {3, -3, 3 * kPi / 4}};
  for (const Case& c : cases) EXPECT_NEAR(atan2_fast(c.y, c.x), c.expected, 1e-6) << c.y << "," << c.x;
}

TEST(Atan2Fast, FollowsTheLibraryOverAllQuadrantsAndHugeValues) {
  // 256 * y overflows int above 2^23; the table index must stay inside the table.
  const int values[] = {0, 1, -1, 2, -7, 100, -255, 256, 1000, -99999, 1 << 23, (1 << 23) + 1,
                        -(1 << 24), 1 << 30, INT_MAX, INT_MIN, INT_MIN + 1};
  for (int y : values)
    for (int x : values) {
      // The origin has no direction; KnownAngles pins its result to 0.
      if (x == 0 && y == 0) continue;
      // The comparison does not wrap at a full turn: for y = -1 and x = INT_MIN the result must be
      // near -pi, and +pi fails.
      ASSERT_NEAR(atan2_fast(y, x), std::atan2(double(y), double(x)), 0.005) << y << "," << x;
    }
}

TEST(SquareRoots, SpecialValues) {
  float four = 4, minusOne = -1, minusFour = -4, minusZero = -0.0f, zero = 0;
  EXPECT_NEAR(fastRsqrt(&four), 0.5f, 1e-6f);
  // A negative input gives minus infinity here but NaN from fastSqrt, so a caller cannot test both
  // results in the same way.
  EXPECT_EQ(fastRsqrt(&minusOne), -std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(fastSqrt(&minusFour)));
  EXPECT_EQ(fastSqrt(&zero), 0.0f);
  // -0.0f == 0.0f is true, so only signbit can show that the sign of the zero was kept.
  EXPECT_TRUE(std::signbit(fastSqrt(&minusZero)));
  // Zero is the delicate input: a root formed as x times its reciprocal root would be 0 *
  // infinity, which is NaN.
  EXPECT_EQ(sqrtSse(&zero), 0.0f);
  EXPECT_EQ(sqrtSse2(&four), 2.0f);
  EXPECT_EQ(rsqrtSse2(&four), 0.5f);
}

TEST(SquareRoots, EveryFormNearTheTrueRoot) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> value(1e-3f, 1e6f);
  for (int i = 0; i < 5000; ++i) {
    float x = value(rng);
    double root = std::sqrt(double(x));
    // The ratio to the true root measures relative error, since the roots run from about 0.03 to
    // 1000 and one absolute tolerance would not suit both ends.
    ASSERT_NEAR(fastSqrt(&x) / root, 1.0, 1e-5) << x;
    ASSERT_NEAR(fastRsqrt(&x) * root, 1.0, 1e-5) << x;
    ASSERT_NEAR(sqrtSse(&x) / root, 1.0, 1e-5) << x;
    ASSERT_NEAR(rsqrtSse(&x) * root, 1.0, 1e-5) << x;
    // This form must equal the double root rounded to float, with no tolerance.
    ASSERT_EQ(sqrtSse2(&x), float(root)) << x;
  }
}

void randomMatrix(std::mt19937& rng, float* m) {
  std::uniform_real_distribution<float> v(-2.0f, 2.0f);
  for (int i = 0; i < 16; ++i) m[i] = v(rng);
  // Indices 0, 5, 10 and 15 are the diagonal, which ends up between 3 and 7 while the other
  // entries stay within 2 of zero.
  for (int i = 0; i < 4; ++i) m[i * 5] += 5.0f;  // well away from singular
}

TEST(Matrices, ProductsAgreeAndMayWorkInPlaceAndUnaligned) {
  std::mt19937 rng(11);
  // 20 floats hold a matrix plus the largest shift of 3, and make each row 80 bytes, a multiple of
  // 16, so all three rows start aligned.
  alignas(16) float storage[3][20];
  for (int round = 0; round < 200; ++round) {
    int shift = round % 4;  // 0: aligned; 1..3 floats off the 16-byte boundary
    float *a = storage[0] + shift, *b = storage[1] + shift, *out = storage[2] + shift;
    randomMatrix(rng, a);
    randomMatrix(rng, b);
    float expected[16];
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) {
        double sum = 0;
        // Matrices are stored row by row, and the product is a times b in that order; the double
        // sum keeps rounding out of the reference.
        for (int k = 0; k < 4; ++k) sum += double(a[r * 4 + k]) * b[k * 4 + c];
        expected[r * 4 + c] = float(sum);
      }
    float plain[16];
    EXPECT_EQ(multiplyMatrix(plain, a, b), plain);
    EXPECT_EQ(multiplyMatrixSse(out, a, b), out);
    for (int i = 0; i < 16; ++i) {
      ASSERT_NEAR(plain[i], expected[i], 1e-4);
      ASSERT_NEAR(out[i], expected[i], 1e-4);
    }
    // expected was computed from the old a, so this fails if an element of a is overwritten before
    // its last use.
    multiplyMatrixSse(a, a, b);  // the result over an input
    for (int i = 0; i < 16; ++i) ASSERT_NEAR(a[i], expected[i], 1e-4);
  }
}

TEST(Matrices, InversesGiveTheIdentity) {
  std::mt19937 rng(12);
  for (int round = 0; round < 200; ++round) {
    float m[16], plain[16], fast[16], check[16];
    randomMatrix(rng, m);
    invertMatrix(plain, nullptr, m);
    invertMatrixSse2(fast, nullptr, m);
    for (auto [inverse, tolerance] : {std::pair<float*, double>{plain, 1e-5}, {fast, 2e-3}}) {
      multiplyMatrix(check, m, inverse);
      for (int i = 0; i < 16; ++i) ASSERT_NEAR(check[i], i % 5 == 0 ? 1.0 : 0.0, tolerance) << round << " " << i;
    }
    // The estimate of the reciprocal is used unrefined: close to, but not always, the plain inverse.
    for (int i = 0; i < 16; ++i) ASSERT_NEAR(fast[i], plain[i], std::fabs(plain[i]) * 1e-3 + 1e-6);
    // Inverting in place comes last because it destroys m, which the identity check above still
    // needs; the result must match the separate-output one exactly.
    invertMatrix(m, nullptr, m);
    for (int i = 0; i < 16; ++i) ASSERT_EQ(m[i], plain[i]);
  }
}

TEST(StreamingCopy, AllSizesAndAlignmentsCopyExactlyTheBytes) {
  std::vector<unsigned char> src(200), dst(200), expected(200);
  // 37 is odd, so the 200 bytes are all different and a copy taken from a wrong offset cannot
  // match.
  for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 37 + 5);
  // 70 is four 16-byte blocks and 6 bytes over, so the sizes cover the empty copy, tails alone,
  // and blocks with and without a tail.
  for (size_t size = 0; size <= 70; ++size)
    for (size_t d = 0; d < 16; d += 3)
      for (size_t s = 0; s < 16; s += 5) {
        std::fill(dst.begin(), dst.end(), 0xEE);
        expected = dst;
        std::memcpy(expected.data() + 32 + d, src.data() + s, size);
        // At least 32 bytes before the target and 83 after it stay 0xEE, so comparing the whole
        // buffer also finds stray writes.
        ASSERT_EQ(memcpySse(dst.data() + 32 + d, src.data() + s, size), dst.data() + 32 + d);
        ASSERT_EQ(dst, expected) << size << " " << d << " " << s;
      }
}

TEST(PixelConversions, FiveSixFiveAndFourFourFourFour) {
  const uint16_t in565[] = {0x07E0, 0xF800, 0x001F, 0xFFFF, 0x0000, 0x1234};
  uint32_t out[7];
  std::fill(std::begin(out), std::end(out), 0xDEADBEEFu);
  // The length counts bytes on the 32-bit side in both conversions: 24 is six output pixels here,
  // while 16 below is four input pixels.
  EXPECT_EQ(convert565ToArgb(out, in565, 24), out);
  // Channels are shifted up with zeros below, so white gives F8FCF8. For 0x1234 red is 2, green 17
  // and blue 20, giving 2 * 8 = 0x10, 17 * 4 = 0x44 and 20 * 8 = 0xA0 under a full alpha.
  const uint32_t expected[] = {0xFF00FC00u, 0xFFF80000u, 0xFF0000F8u, 0xFFF8FCF8u, 0xFF000000u, 0xFF1044A0u,
                               0xDEADBEEFu};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(out[i], expected[i]) << i;

  const uint32_t argb[] = {0x80FF7F10u, 0xFFFFFFFFu, 0x0F0F0F0Fu, 0x12345678u};
  uint16_t out4444[5] = {0, 0, 0, 0, 0xBEEF};
  convertArgbTo4444(out4444, argb, 16);
  // Each channel keeps its upper four bits without rounding: 80 FF 7F 10 becomes 8F71, and 0F in
  // every channel becomes 0.
  const uint16_t expected4444[] = {0x8F71, 0xFFFF, 0x0000, 0x1357, 0xBEEF};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(out4444[i], expected4444[i]) << i;
}

// A second argument of zero or less ends the loop at once, so (5, -3) gives 5. For (-12, 8) the
// remainder is -4, the pair becomes (8, -4) and the result is 8, not the mathematical 4.
TEST(Gcd, EuclidWhileTheSecondIsPositive) {
  struct Case {
    int a, b, expected;
  } cases[] = {{12, 18, 6}, {1920, 1080, 120}, {7, 0, 7}, {0, 5, 5}, {5, -3, 5}, {17, 5, 1}, {-12, 8, 8}};
  for (const Case& c : cases) EXPECT_EQ(gcd(c.a, c.b), c.expected) << c.a << "," << c.b;
}

}  // namespace
