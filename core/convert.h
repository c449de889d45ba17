// Number <-> text conversions: decimal, hexadecimal and base-32 writers and lenient parsers.
// Parsers never validate: every byte up to the terminator counts as a digit (others count 0).
#pragma once
#include <cstdint>
#include <string>

// Buffer sizes the writers need, terminator included.
inline constexpr int kItoa10Size = 12;   // signed decimal
inline constexpr int kLtoa10Size = 11;   // unsigned decimal
inline constexpr int kItoa16Size = 9;    // 32-bit hexadecimal
inline constexpr int kLltoa16Size = 17;  // 64-bit hexadecimal
inline constexpr int kLltoa32Size = 14;  // 64-bit base 32
// Float and double: a sign, the whole integer part of the largest double (309 digits), a point,
// six decimals and the terminator.
inline constexpr int kFtoa10Size = 320;

// Writers into a caller buffer (returned). Upper-case digits, no prefix, no leading zeros.
char* itoa10(int32_t value, char* buffer);     // "-" for negatives
char* itoa16(uint32_t value, char* buffer);
char* lltoa16(uint64_t value, char* buffer);
char* lltoa32(uint64_t value, char* buffer);   // digits 0-9 A-V
char* ltoa10(uint32_t value, char* buffer);
// Up to six decimals, trailing zeros and a bare point removed; the integer part is written whole
// at any magnitude. NaN and the infinities give "-2147483648", the integer x86 yields for them.
char* ftoa10(float value, char* buffer);
char* dtoa10(double value, char* buffer);

std::string itos10(int32_t value);
std::string itos16(uint32_t value);
std::string lltos16(uint64_t value);
std::string lltos32(uint64_t value);
std::string ltos10(uint32_t value);
std::string ftos10(float value);
std::string dtos10(double value);

// Parsers of a NUL-terminated text: tabs and spaces skipped first, then an optional sign where
// accepted (elsewhere a sign counts as digit 0); integer results wrap modulo 2^32 or 2^64.
int32_t atoi10(const char* text);    // '+' or '-'
uint32_t atol10(const char* text);   // '+' only
uint32_t atoi16(const char* text);   // no sign; "0x10" gives 16
uint64_t atoll16(const char* text);
uint64_t atoll32(const char* text);
int64_t atoll10(const char* text);   // '+' or '-'
// Digits before and after one '.', mantissa and scale in 64-bit precision, so every text the
// writers produce reads back.
float atof10(const char* text);
double atod10(const char* text);

// The same on a byte string (read up to its first NUL byte).
int32_t stoi10(const std::string& text);
uint32_t stol10(const std::string& text);
uint32_t stoi16(const std::string& text);
uint64_t stoll16(const std::string& text);
uint64_t stoll32(const std::string& text);
float stof10(const std::string& text);
double stod10(const std::string& text);

// Euclid's algorithm while b is positive: a non-positive b gives a unchanged.
int gcd(int a, int b);

// Double to signed 32-bit with truncation; NaN and values out of range give INT_MIN (as x86 does).
inline int32_t truncateToInt32(double value) {
  if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(value);
}
// Double to int with truncation, held within the int range; NaN gives INT_MIN.
inline int truncToInt(double v) {
  if (!(v > -2147483649.0)) return INT32_MIN;
  if (v >= 2147483648.0) return INT32_MAX;
  return static_cast<int>(v);
}
// Half up to int, for positive values (window sizes).
inline int toIntRounded(double v) { return static_cast<int>(v + 0.5); }
// a / b as the x86 floating-point unit gives it: a zero b gives infinity of the quotient's sign,
// or NaN for 0 / 0 and NaN / 0 (written out: C++ leaves a division by zero undefined).
double divideIeee(double a, double b);
