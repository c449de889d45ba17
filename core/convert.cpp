// Number <-> text conversions: writers in bases 10, 16 and 32, lenient parsers, six-decimal floats.
#include "core/convert.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";

// '0'-'9' -> 0-9, 'A'-'V' and 'a'-'v' -> 10-31, anything else 0.
unsigned digitValue(char c) {
  unsigned char b = static_cast<unsigned char>(c);
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'A' && b <= 'V') return b - 'A' + 10;
  if (b >= 'a' && b <= 'v') return b - 'a' + 10;
  return 0;
}

const char* skipBlanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

// Writes the digits of value at out, most significant first, terminated; returns the end.
template <typename Unsigned>
char* writeDigits(Unsigned value, unsigned base, char* out) {
  char* p = out;
  do {
    *p++ = kDigits[value % base];
    value /= base;
  } while (value != 0);
  *p = '\0';
  for (char *a = out, *b = p - 1; a < b; ++a, --b) std::swap(*a, *b);
  return p;
}

// Accumulates every byte as a digit of `base` with wrap-around.
template <typename Unsigned>
Unsigned accumulate(const char* p, unsigned base) {
  Unsigned v = 0;
  for (; *p; ++p) v = Unsigned(v * base + digitValue(*p));
  return v;
}

// Shared by ftoa10 and dtoa10; Real is the precision the arithmetic is done in. Integer parts
// beyond 32 bits are written whole (the exact digits of the stored value); only NaN and the
// infinities, which have none, give the integer the x86 conversion yields for them.
template <typename Real>
char* writeReal(Real value, char* buffer) {
  char* p = buffer;
  if (value == 0) {
    p[0] = '0';
    p[1] = '\0';
    return buffer;
  }
  if (!std::isfinite(value)) return itoa10(INT_MIN, buffer);
  if (value < 0) {
    *p++ = '-';
    value = -value;
  }
  Real whole = std::trunc(value);
  Real fraction = value - whole;  // exact: both lie in the same binade or below
  int64_t decimals = 0;
  if (fraction != 0) {
    // fraction < 1, so this stays within 0..1000000.
    decimals = static_cast<int64_t>(fraction * Real(1000000) + Real(0.5));
    if (decimals >= 1000000) {
      whole += 1;  // exact: a value with a fraction is below 2^53 (2^24 for float)
      decimals -= 1000000;
    }
  }
  p = std::to_chars(p, buffer + kFtoa10Size - 1, whole, std::chars_format::fixed, 0).ptr;
  *p = '\0';
  if (decimals == 0) return buffer;
  *p++ = '.';
  for (int i = 5; i >= 0; --i) {
    p[i] = char('0' + decimals % 10);
    decimals /= 10;
  }
  int n = 6;
  while (p[n - 1] == '0') --n;
  p[n] = '\0';
  return buffer;
}

// Mantissa and scale in long double (64-bit mantissa): exact for the 16 significant digits the
// writers produce, where a 32-bit accumulator would wrap after nine.
long double parseReal(const char* p) {
  p = skipBlanks(p);
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long double mantissa = 0;
  long double divisor = 1;
  for (; *p && *p != '.'; ++p) mantissa = mantissa * 10 + digitValue(*p);
  if (*p == '.') {
    for (++p; *p; ++p) {
      mantissa = mantissa * 10 + digitValue(*p);
      divisor *= 10;
    }
  }
  long double result = mantissa / divisor;
  if (std::isnan(result)) result = 0;  // both overflowed on an absurdly long text
  return negative ? -result : result;
}

}  // namespace

double divideIeee(double a, double b) {
  if (b != 0) return a / b;
  if (a == 0 || std::isnan(a) || std::isnan(b)) return std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  return std::signbit(a) != std::signbit(b) ? -inf : inf;
}

char* itoa10(int32_t value, char* buffer) {
  if (value < 0) {
    buffer[0] = '-';
    writeDigits<uint32_t>(0u - uint32_t(value), 10, buffer + 1);
  } else {
    writeDigits<uint32_t>(uint32_t(value), 10, buffer);
  }
  return buffer;
}

char* itoa16(uint32_t value, char* buffer) { writeDigits(value, 16, buffer); return buffer; }
char* lltoa16(uint64_t value, char* buffer) { writeDigits(value, 16, buffer); return buffer; }
char* lltoa32(uint64_t value, char* buffer) { writeDigits(value, 32, buffer); return buffer; }
char* ltoa10(uint32_t value, char* buffer) { writeDigits(value, 10, buffer); return buffer; }
char* ftoa10(float value, char* buffer) { return writeReal<float>(value, buffer); }
char* dtoa10(double value, char* buffer) { return writeReal<double>(value, buffer); }

// The string forms format into a local buffer (reentrant) and copy.
std::string itos10(int32_t value) { char b[kItoa10Size]; return itoa10(value, b); }
std::string itos16(uint32_t value) { char b[kItoa16Size]; return itoa16(value, b); }
std::string lltos16(uint64_t value) { char b[kLltoa16Size]; return lltoa16(value, b); }
std::string lltos32(uint64_t value) { char b[kLltoa32Size]; return lltoa32(value, b); }
std::string ltos10(uint32_t value) { char b[kLtoa10Size]; return ltoa10(value, b); }
std::string ftos10(float value) { char b[kFtoa10Size]; return ftoa10(value, b); }
std::string dtos10(double value) { char b[kFtoa10Size]; return dtoa10(value, b); }

int32_t atoi10(const char* text) {
  const char* p = skipBlanks(text);
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint32_t v = accumulate<uint32_t>(p, 10);
  return int32_t(negative ? 0u - v : v);
}

uint32_t atol10(const char* text) {
  const char* p = skipBlanks(text);
  if (*p == '+') ++p;
  return accumulate<uint32_t>(p, 10);
}

uint32_t atoi16(const char* text) { return accumulate<uint32_t>(skipBlanks(text), 16); }
uint64_t atoll16(const char* text) { return accumulate<uint64_t>(skipBlanks(text), 16); }
uint64_t atoll32(const char* text) { return accumulate<uint64_t>(skipBlanks(text), 32); }

int64_t atoll10(const char* text) {
  const char* p = skipBlanks(text);
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint64_t v = accumulate<uint64_t>(p, 10);
  return int64_t(negative ? 0ull - v : v);
}

float atof10(const char* text) { return static_cast<float>(parseReal(text)); }
double atod10(const char* text) { return static_cast<double>(parseReal(text)); }

int32_t stoi10(const std::string& text) { return atoi10(text.c_str()); }
uint32_t stol10(const std::string& text) { return atol10(text.c_str()); }
uint32_t stoi16(const std::string& text) { return atoi16(text.c_str()); }
uint64_t stoll16(const std::string& text) { return atoll16(text.c_str()); }
uint64_t stoll32(const std::string& text) { return atoll32(text.c_str()); }
float stof10(const std::string& text) { return atof10(text.c_str()); }
double stod10(const std::string& text) { return atod10(text.c_str()); }

int gcd(int a, int b) {
  while (b > 0) {
    int r = a % b;  // b > 0, so neither a zero divisor nor INT_MIN / -1
    a = b;
    b = r;
  }
  return a;
}
