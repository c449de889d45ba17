// Number <-> text conversions: writers, lenient parsers, six-decimal floats, read-back.
#include "core/convert.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <random>

namespace {

// Writes into a heap buffer of exactly the documented size, so an overrun is caught by ASan.
template <typename Value>
std::string writeExact(char* (*writer)(Value, char*), Value value, int size) {
  auto buffer = std::make_unique<char[]>(size_t(size));
  // The text is copied into the returned string before the buffer is freed.
  return writer(value, buffer.get());
}

TEST(Convert, IntegerWriters) {
  struct Case { std::string got, want; };
  // Letters are written in upper case and leading zeros are dropped. In base 32 a digit holds five
  // bits: the largest 64-bit value gives twelve full digits, V, and four bits left over on top, F.
  // INT_MIN is here because its positive counterpart does not fit an int.
  const Case cases[] = {
      {writeExact(itoa10, 0, kItoa10Size), "0"},
      {writeExact(itoa10, -45, kItoa10Size), "-45"},
      {writeExact(itoa10, INT_MIN, kItoa10Size), "-2147483648"},
      {writeExact(itoa10, INT_MAX, kItoa10Size), "2147483647"},
      {writeExact(itoa16, 255u, kItoa16Size), "FF"},
      {writeExact(itoa16, 0xFFFFFFFFu, kItoa16Size), "FFFFFFFF"},
      {writeExact(lltoa16, uint64_t(0x0123456789ABCDEF), kLltoa16Size), "123456789ABCDEF"},
      {writeExact(lltoa16, UINT64_MAX, kLltoa16Size), "FFFFFFFFFFFFFFFF"},
      {writeExact(lltoa32, uint64_t(32), kLltoa32Size), "10"},
      {writeExact(lltoa32, uint64_t(31), kLltoa32Size), "V"},
      {writeExact(lltoa32, UINT64_MAX, kLltoa32Size), "FVVVVVVVVVVVV"},
      {writeExact(ltoa10, 4294967295u, kLtoa10Size), "4294967295"},
      {itos10(-7), "-7"},
      {itos16(0xABCu), "ABC"},
      {lltos16(0x10000000000ull), "10000000000"},
      {lltos32(1024), "100"},
      {ltos10(0), "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Convert, DoubleWriterSixDecimals) {
  struct Case { double value; const char* want; };
  // Rounding is to the sixth decimal, then trailing zeros go, and the point too when no decimals
  // remain. A round-up can carry into the integer part, as 2.9999999 becomes 3. The literal
  // -9007199254740993.0 is already -9007199254740992 as a double, since 2^53 + 1 cannot be held.
  const Case cases[] = {
      {0.0, "0"},          {-0.0, "0"},        {1.5, "1.5"},          {0.25, "0.25"},
      {-3.0, "-3"},        {2.0000001, "2"},   {1.0 / 3, "0.333333"}, {2.0 / 3, "0.666667"},
      {1e-7, "0"},         {2.9999999, "3"},   {0.1, "0.1"},          {-0.1, "-0.1"},
      {3.1415926535, "3.141593"},              {123.456, "123.456"},  {-2147483647.5, "-2147483647.5"},
      {2147483647.9999995, "2147483648"},      // the carry leaves the 32-bit range
      {-1e-7, "-0"},       // the sign is written before the rounding
      {-2147483647.999999, "-2147483647.999999"},
      // Beyond 32 bits the integer part is written whole, with the decimals that remain.
      {3e9, "3000000000"},  {-3e9, "-3000000000"},  {2147483648.0, "2147483648"},
      {4294967295.0, "4294967295"},  {4294967296.5, "4294967296.5"},  {-9007199254740993.0, "-9007199254740992"},
      {1e20, "100000000000000000000"},
      // No integer part at all: the value x86 gives for the conversion.
      {std::numeric_limits<double>::infinity(), "-2147483648"},
      {-std::numeric_limits<double>::infinity(), "-2147483648"},
      {std::numeric_limits<double>::quiet_NaN(), "-2147483648"},
  };
  for (const Case& c : cases) {
    // The buffer writer and the string version must give the same text.
    EXPECT_EQ(writeExact(dtoa10, c.value, kFtoa10Size), c.want) << c.value;
    EXPECT_EQ(dtos10(c.value), c.want) << c.value;
  }
}

TEST(Convert, FloatWriterInSinglePrecision) {
  struct Case { float value; const char* want; };
  // 5e9 is 9765625 times 2^9, and that factor fits a float's 24 bits, so it prints unchanged. 3e10
  // needs 25 bits; floats there lie 2048 apart, and 30000001024 is the nearest.
  const Case cases[] = {{1.5f, "1.5"},      {0.1f, "0.1"},        {-3.25f, "-3.25"},
                        {1.0f / 3, "0.333333"}, {1e-7f, "0"},     {16777216.0f, "16777216"},
                        {12345.5f, "12345.5"},  {5e9f, "5000000000"},
                        {3e10f, "30000001024"}};  // the float nearest 3e10, written whole
  for (const Case& c : cases) {
    EXPECT_EQ(writeExact(ftoa10, c.value, kFtoa10Size), c.want) << c.value;
    EXPECT_EQ(ftos10(c.value), c.want) << c.value;
  }
}

// The longest texts still fit the documented buffer: the largest doubles and floats, both signs.
TEST(Convert, LargestRealsFitTheBuffer) {
  const double d = std::numeric_limits<double>::max();
  const std::string text = writeExact(dtoa10, -d, kFtoa10Size);
  // The largest double is about 1.797e308, which is 309 digits, and the sign makes 310.
  EXPECT_EQ(text.size(), 310u);
  EXPECT_EQ(text.substr(0, 6), "-17976");
  EXPECT_EQ(dtos10(d), text.substr(1));
  EXPECT_EQ(writeExact(ftoa10, -std::numeric_limits<float>::max(), kFtoa10Size),
            "-340282346638528859811704183484516925440");
}

TEST(Convert, IntegerParsersTakeEveryByteAsDigit) {
  // Both sides are 64 bits wide, so an unsigned 32-bit result such as 0xFFFFFFFF stays distinct
  // from -1.
  struct Case { int64_t got, want; };
  // After blanks and sign, each further byte multiplies the value by the base and adds its worth,
  // with no stop at a byte that is no digit: "1.5" goes 1, 10, 105, and "12a" goes 12, then 120 +
  // 10. In the last row the literal is split because "\03" would be read as a single octal escape.
  const Case cases[] = {
      {atoi10("  -17"), -17},
      {atoi10("+5"), 5},
      {atoi10("12 "), 120},          // the blank counts as 0
      {atoi10(""), 0},
      {atoi10("12a"), 130},          // 'a' is worth 10
      {atoi10("1.5"), 105},
      {atoi10("\t\t7"), 7},
      {atoi10("--3"), -3},           // the second '-' counts 0
      {atoi10("4294967297"), 1},     // wraps modulo 2^32
      {atoi10("-2147483648"), INT_MIN},
      {atoi10("2147483648"), INT_MIN},
      {atol10("-5"), 5},             // '-' is not a sign here
      {atol10("+7"), 7},
      {atol10("4294967295"), 4294967295},
      {atoi16("ff"), 255},
      {atoi16("0x10"), 16},
      {atoi16(" FFFFFFFF"), 0xFFFFFFFF},
      {atoi16("-1"), 1},
      {int64_t(atoll16("7fffffffffffffff")), INT64_MAX},
      {int64_t(atoll32("10")), 32},
      {int64_t(atoll32("vv")), 1023},
      {atoll10("-9223372036854775808"), INT64_MIN},
      {atoll10(" +12"), 12},
      {stoi10(" -9"), -9},
      {stol10("42"), 42},
      {stoi16("1A"), 26},
      {int64_t(stoll16("100000000")), 0x100000000},
      {int64_t(stoll32("100")), 1024},
      {stoi10(std::string("12\0" "3", 4)), 12},  // a byte string is read up to its first NUL
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << i;
  // Kept out of the table because this value does not fit its int64_t column.
  EXPECT_EQ(atoll16("FFFFFFFFFFFFFFFF"), UINT64_MAX);
}

TEST(Convert, RealParsers) {
  struct Case { const char* text; double want; };
  // Only the point starts the decimals. The comma is worth 0, so "1,5" is 100 + 0 + 5, and "1e5"
  // is 100 + 14 * 10 + 5 = 245.
  const Case cases[] = {
      {"3.25", 3.25},      {"-0.5", -0.5},   {".5", 0.5},   {"  +2", 2.0},   {"", 0.0},
      {"1,5", 105.0},      {"1e5", 245.0},    // no exponent: 'e' is the digit 14
      {"3.1415926535", 3.1415926535},        // ten digits: a 32-bit mantissa would wrap
      {"-2147483647.999999", -2147483647.999999},
      {"12345678901234", 12345678901234.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(atod10(c.text), c.want) << c.text;
    EXPECT_DOUBLE_EQ(stod10(c.text), c.want) << c.text;
    EXPECT_FLOAT_EQ(atof10(c.text), float(c.want)) << c.text;
    EXPECT_FLOAT_EQ(stof10(c.text), float(c.want)) << c.text;
  }
  // The text is 9.999... with 5999 decimals. Gathering all its digits, or a power of ten that
  // large, in a double would overflow to infinity; the result must still be finite.
  EXPECT_TRUE(std::isfinite(atod10(std::string(6000, '9').insert(1, ".").c_str())));
}

// Whatever a writer prints, the parser reads back to the same text.
TEST(Convert, WrittenRealsReadBack) {
  // The fixed seed repeats the same values on each run, so a failure can be reproduced.
  std::mt19937 random(12345);
  // These are powers of ten: from about 3e-10, which rounds away to zero, up to about 2e9, just
  // inside the 32-bit range.
  std::uniform_real_distribution<double> magnitude(-9.5, 9.3);
  for (int i = 0; i < 5000; ++i) {
    double value = std::copysign(std::pow(10.0, magnitude(random)), (i & 1) ? 1.0 : -1.0);
    std::string text = dtos10(value);
    // "-0" is left out because a zero of either sign prints as "0", so that text cannot come back.
    if (text != "-0") {
      EXPECT_EQ(dtos10(atod10(text.c_str())), text);
    }
    // Rounding to six decimals moves the value by up to 5e-7; the second term allows for the
    // double's own precision, which matters for large values.
    EXPECT_NEAR(atod10(text.c_str()), value, 5.1e-7 + std::fabs(value) * 1e-15) << text;
    std::string single = ftos10(float(value));
    if (single != "-0") {
      EXPECT_EQ(ftos10(atof10(single.c_str())), single);
    }
  }
}

TEST(Convert, TruncationToInt32IsDefinedEverywhere) {
  struct Case { double value; int32_t want; };
  // Truncation toward zero comes before the range counts: 2147483647.9 still gives INT_MAX and
  // -2147483648.9 gives INT_MIN. Whatever lies outside after that, NaN and infinity included,
  // gives INT_MIN, where a plain C++ cast would be undefined.
  const Case cases[] = {{2147483647.9, INT_MAX},       {-2147483648.9, INT_MIN},
                        {-1.9, -1},                    {2147483648.0, INT_MIN},
                        {-2147483649.0, INT_MIN},      {1e300, INT_MIN},
                        {std::numeric_limits<double>::quiet_NaN(), INT_MIN},
                        {-std::numeric_limits<double>::infinity(), INT_MIN}};
  for (const Case& c : cases) EXPECT_EQ(truncateToInt32(c.value), c.want) << c.value;
}

TEST(Convert, DivisionByZeroGivesTheFloatingPointUnitsResult) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  struct Case { double a, b, want; };
  // The sign of an infinite result comes from both operands, the zero's included: 1 / -0.0 is -inf
  // and -1 / -0.0 is inf. Zero or NaN over zero is NaN.
  const Case cases[] = {{7, 2, 3.5}, {1, 0, inf}, {-1, 0, -inf}, {1, -0.0, -inf}, {-1, -0.0, inf},
                        {inf, 0, inf}, {1e-300, 0, inf}, {0, 0, nan}, {-0.0, 0, nan}, {nan, 0, nan},
                        {1, nan, nan}};
  for (const Case& c : cases) {
    const double got = divideIeee(c.a, c.b);
    // NaN is unequal even to itself, so it needs its own check.
    if (std::isnan(c.want))
      EXPECT_TRUE(std::isnan(got)) << c.a << " / " << c.b << " gave " << got;
    else
      EXPECT_EQ(got, c.want) << c.a << " / " << c.b;
  }
}

}  // namespace
