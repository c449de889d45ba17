// iconv with "CP932" (not "SHIFT_JIS", which maps 0x5C to the yen sign).
#include "platform/os/text_encoding.h"

#include <iconv.h>

#include <cerrno>

namespace platform {
namespace {

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts all of `in`; on a bad or unmappable sequence calls onBad(out) and skips `skip` bytes,
  // or gives up when onBad is null.
  template <typename OnBad>
  std::optional<std::string> run(std::string_view in, OnBad onBad) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buf[1024];
    while (srcLeft > 0) {
      char* dst = buf;
      size_t dstLeft = sizeof buf;
      size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      out.append(buf, dst - buf);
      if (r == size_t(-1) && errno != E2BIG) {
        if (!onBad(out, src, srcLeft)) return std::nullopt;
      }
    }
    return out;
  }

 private:
  iconv_t cd_;
};

}  // namespace

std::string sjisToUtf8(std::string_view sjis) {
  Converter c("UTF-8", "CP932");
  auto r = c.run(sjis, [](std::string& out, char*& src, size_t& left) {
    // A lead byte with its trail counts as one bad character; a lone last byte as one.
    unsigned char b = static_cast<unsigned char>(*src);
    size_t skip = ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) && left >= 2 ? 2 : 1;
    out += "\xEF\xBF\xBD";
    src += skip;
    left -= skip;
    return true;
  });
  return r ? *r : std::string();
}

std::optional<std::string> utf8ToSjis(std::string_view utf8) {
  Converter c("CP932", "UTF-8");
  return c.run(utf8, [](std::string&, char*&, size_t&) { return false; });
}

bool isWideUtf8Text(std::string_view text) {
  Converter c("UTF-16LE", "UTF-8");
  const auto units = c.run(text, [](std::string&, char*&, size_t&) { return false; });
  if (!units) return false;
  for (size_t i = 0; i + 1 < units->size(); i += 2)
    if (static_cast<unsigned char>((*units)[i + 1]) >= 0x08) return true;
  return false;
}

}  // namespace platform
