// Builds the CP932 tables by converting each code through iconv, one character at a time, so an
// invalid code only loses itself.
#include "platform/os/cp932_tables.h"

#include <iconv.h>

namespace platform {
namespace {

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts one whole character; the output length, or 0 when it is not one.
  size_t convert(const unsigned char* in, size_t inLength, unsigned char* out, size_t outSize) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = reinterpret_cast<char*>(const_cast<unsigned char*>(in));
    char* dst = reinterpret_cast<char*>(out);
    size_t srcLeft = inLength, dstLeft = outSize;
    if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == size_t(-1) || srcLeft != 0) return 0;
    if (iconv(cd_, nullptr, nullptr, &dst, &dstLeft) == size_t(-1)) return 0;
    return outSize - dstLeft;
  }

 private:
  iconv_t cd_;
};

bool isLeadByte(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

}  // namespace

std::vector<uint16_t> readCp932ToUnicode() {
  Iconv cd("UTF-16LE", "CP932");
  if (!cd.ok()) return {};
  std::vector<uint16_t> table(0x10000, 0);
  for (unsigned code = 0; code < 0x10000; ++code) {
    unsigned char in[2];
    size_t n = 1;
    if (code < 0x100) {
      in[0] = static_cast<unsigned char>(code);
    } else {
      if (!isLeadByte(code >> 8)) continue;
      in[0] = static_cast<unsigned char>(code >> 8);
      in[1] = static_cast<unsigned char>(code);
      n = 2;
    }
    unsigned char out[8];
    if (cd.convert(in, n, out, sizeof out) == 2) table[code] = uint16_t(out[0] | (out[1] << 8));
  }
  return table;
}

std::vector<uint16_t> readUnicodeToCp932() {
  Iconv cd("CP932", "UTF-16LE");
  if (!cd.ok()) return {};
  std::vector<uint16_t> table(0x10000, 0);
  for (unsigned unit = 0; unit < 0x10000; ++unit) {
    if (unit >= 0xD800 && unit < 0xE000) continue;  // a lone surrogate is no character
    unsigned char in[2] = {static_cast<unsigned char>(unit), static_cast<unsigned char>(unit >> 8)};
    unsigned char out[8];
    size_t n = cd.convert(in, 2, out, sizeof out);
    if (n == 1) table[unit] = out[0];
    if (n == 2) table[unit] = uint16_t(out[0] << 8 | out[1]);
  }
  return table;
}

}  // namespace platform
