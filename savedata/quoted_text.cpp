// Quoting of the texts of the "String=" lists and reading them back.
#include "savedata/quoted_text.h"

#include "core/sjis.h"

namespace {

// Index of the next single-byte `c` at or after `from` (double-byte characters stepped over, as the
// line's reader steps over them), or npos.
size_t findSingleByte(std::string_view v, size_t from, char c) {
  for (size_t i = from; i < v.size(); i += isSjisLead(v[i]) && i + 1 < v.size() ? 2 : 1)
    if (v[i] == c) return i;
  return std::string_view::npos;
}

}  // namespace

bool parseQuotedTexts(std::string_view v, std::string& out) {
  out.clear();
  for (;;) {
    v = trimBlanks(v);
    if (v.empty() || (v.front() != '\'' && v.front() != '"')) return false;
    const size_t close = findSingleByte(v, 1, v.front());
    if (close == std::string_view::npos) return false;
    out.append(v.substr(1, close - 1));
    v = trimBlanks(v.substr(close + 1));
    if (v.empty()) return true;
    if (v.front() != '+') return false;
    v.remove_prefix(1);
  }
}

// A lead byte with nothing after it would take the closing quote as its second byte: it is left out.
std::string quoteSettingText(std::string_view text) {
  text = text.substr(0, text.find_first_of("\r\n"));
  std::string out;
  char quote = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t n = isSjisLead(text[i]) ? 2 : 1;
    if (i + n > text.size()) break;
    const char c = text[i];
    if (n == 1 && (c == quote || quote == 0)) {
      if (quote) out += std::string(1, quote) + "+";
      quote = c == '\'' ? '"' : '\'';
      out += quote;
    } else if (quote == 0) {
      quote = '\'';
      out += quote;
    }
    out.append(text.substr(i, n));
    i += n;
  }
  if (quote == 0) return "''";
  return out + quote;
}
