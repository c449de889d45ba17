// The text of a Lua file before Lua's lexer reads it. Lua's lexer is used unchanged; where its
// reading of a string literal differs from the Shift-JIS rules, the literal is rewritten into a
// spelling the unchanged lexer reads as the Shift-JIS rules would, on the same line.
#include "script_runtime/lua/lua_source.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "script_runtime/lua/lua_sjis.h"

namespace {

bool isNewline(char c) { return c == '\n' || c == '\r'; }
bool isLuaSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The level of a long bracket opening at src[i] ('[' then '='s then '['), or -1 when none opens.
int longBracketLevel(std::string_view src, size_t i) {
  if (i >= src.size() || src[i] != '[') return -1;
  size_t j = i + 1;
  while (j < src.size() && src[j] == '=') ++j;
  return j < src.size() && src[j] == '[' ? int(j - i - 1) : -1;
}

// True when a closing bracket of the level stands at src[i].
bool closesAt(std::string_view src, size_t i, int level) {
  if (src[i] != ']' || i + size_t(level) + 1 >= src.size()) return false;
  for (int k = 1; k <= level; ++k)
    if (src[i + size_t(k)] != '=') return false;
  return src[i + size_t(level) + 1] == ']';
}

// Where the closing bracket of the level is found from `from`; npos when the text ends first.
// Shift-JIS: a ']' right after a lead byte belongs to the string and closes nothing.
size_t findLongClose(std::string_view src, size_t from, int level, bool sjis) {
  for (size_t i = from; i < src.size(); ++i) {
    if (sjis && i > from && isLuaLead(uint8_t(src[i - 1]))) continue;
    if (closesAt(src, i, level)) return i;
  }
  return std::string_view::npos;
}

// The lowest level above `level` whose closing bracket appears nowhere in the content, also not
// when the content's tail runs into the closing bracket itself.
int unclosableLevel(std::string_view content, int level) {
  int longestRun = -1;
  for (size_t i = 0; i < content.size(); ++i) {
    if (content[i] != ']') continue;
    size_t j = i + 1;
    while (j < content.size() && content[j] == '=') ++j;
    longestRun = std::max(longestRun, int(j - i - 1));
  }
  return std::max(level, longestRun + 1);
}

}  // namespace

class SjisLiteralPieces::LiteralRewriter {
 public:
  explicit LiteralRewriter(std::string_view src) : src_(src) {}

  // Rewrites from where the last piece ended until the piece holds `wanted` bytes or the text ends;
  // a piece ends only between a literal, a comment or a character and the next.
  std::string_view next(size_t wanted) {
    out_.clear();
    out_.reserve(std::min(wanted, src_.size() - pos_) + 16);
    while (pos_ < src_.size() && out_.size() < wanted) {
      const char c = src_[pos_];
      if (c == '-' && pos_ + 1 < src_.size() && src_[pos_ + 1] == '-') {
        comment();
      } else if (c == '"' || c == '\'') {
        shortString(c);
      } else if (longBracketLevel(src_, pos_) >= 0) {
        longString();
      } else {
        out_ += c;
        ++pos_;
      }
    }
    return out_;
  }

 private:
  void copyTo(size_t end) {
    out_.append(src_.substr(pos_, end - pos_));
    pos_ = end;
  }
  void copyRest() { copyTo(src_.size()); }

  // Comments keep no value: a long comment closes at its first closing bracket, as in Lua.
  void comment() {
    const int level = longBracketLevel(src_, pos_ + 2);
    if (level >= 0) {
      const size_t close = findLongClose(src_, pos_ + 2 + size_t(level) + 2, level, false);
      if (close == std::string_view::npos) return copyRest();
      return copyTo(close + size_t(level) + 2);
    }
    size_t end = pos_ + 2;
    while (end < src_.size() && !isNewline(src_[end])) ++end;
    copyTo(end);
  }

  // A long string: when the Shift-JIS close differs from where Lua would close, the brackets are
  // raised to a level nothing inside can close; the content stays as written.
  void longString() {
    const int level = longBracketLevel(src_, pos_);
    const size_t contentStart = pos_ + size_t(level) + 2;
    const size_t close = findLongClose(src_, contentStart, level, true);
    if (close == std::string_view::npos) return copyRest();
    const size_t end = close + size_t(level) + 2;
    if (findLongClose(src_, contentStart, level, false) == close) return copyTo(end);
    const std::string_view content = src_.substr(contentStart, close - contentStart);
    const std::string equals(size_t(unclosableLevel(content, level)), '=');
    out_ += "[" + equals + "[";
    out_.append(content);
    out_ += "]" + equals + "]";
    pos_ = end;
  }

  // A short string, following Lua's escapes to know each byte of the value: a backslash right
  // after a lead byte of the value is an ordinary character.
  void shortString(char quote) {
    out_ += quote;
    ++pos_;
    int last = -1;  // last byte of the value so far
    while (pos_ < src_.size()) {
      const char c = src_[pos_];
      if (c == quote) {
        out_ += c;
        ++pos_;
        return;
      }
      if (isNewline(c)) return;  // unfinished: Lua reports it; the rest is code again
      if (c != '\\') {
        out_ += c;
        last = uint8_t(c);
        ++pos_;
        continue;
      }
      if (last >= 0 && isLuaLead(uint8_t(last))) {
        out_ += "\\\\";
        last = '\\';
        ++pos_;
        continue;
      }
      if (!escape(last)) return copyRest();  // malformed: Lua reports it
    }
  }

  // Copies one escape sequence at pos_ and sets the byte it produces; false, with nothing copied,
  // when the text ends or the escape is malformed.
  bool escape(int& last) {
    const size_t e = pos_ + 1;  // the escape letter
    if (e >= src_.size()) return false;
    const char letter = src_[e];
    static constexpr std::string_view kSimple = "abfnrtv\\\"'";
    static constexpr std::string_view kProduced = "\a\b\f\n\r\t\v\\\"'";
    size_t end = e + 1;
    if (size_t k = kSimple.find(letter); k != std::string_view::npos) {
      last = uint8_t(kProduced[k]);
    } else if (isNewline(letter)) {
      if (end < src_.size() && isNewline(src_[end]) && src_[end] != letter) ++end;
      last = '\n';
    } else if (letter == 'x') {
      int value = 0;
      for (; end < src_.size() && end < e + 3 && std::isxdigit(uint8_t(src_[end])); ++end)
        value = value * 16 + (isDigit(src_[end]) ? src_[end] - '0' : std::tolower(uint8_t(src_[end])) - 'a' + 10);
      if (end != e + 3) return false;
      last = value;
    } else if (letter == 'z') {
      while (end < src_.size() && isLuaSpace(src_[end])) ++end;
    } else if (isDigit(letter)) {
      int value = 0;
      for (end = e; end < src_.size() && end < e + 3 && isDigit(src_[end]); ++end) value = value * 10 + (src_[end] - '0');
      if (value > 255) return false;
      last = value;
    } else {
      return false;
    }
    copyTo(end);
    return true;
  }

  std::string_view src_;
  size_t pos_ = 0;
  std::string out_;
};

SjisLiteralPieces::SjisLiteralPieces(std::string_view source) : rewriter_(std::make_unique<LiteralRewriter>(source)) {}
SjisLiteralPieces::~SjisLiteralPieces() = default;

std::string_view SjisLiteralPieces::next(size_t wanted) { return rewriter_->next(std::max<size_t>(wanted, 1)); }

std::string rewriteSjisLiterals(std::string_view source) {
  // A rewritten literal may be longer than the source's: the whole text is one piece of no bound.
  return std::string(SjisLiteralPieces(source).next(SIZE_MAX));
}
