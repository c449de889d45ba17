// The regular-expression plug-in: Perl-like m//, s/// and tr/// expressions over byte texts, on
// Oniguruma in Perl syntax. The flag k reads texts and expressions as Shift-JIS.
#include <oniguruma.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "script_runtime/regex_record.h"

namespace {

// The record handed to the caller; the public part comes first, the storage it points into after.
struct Record : RegexRecord {
  // A copy of the caller's expression. parap and paraendp point into it, so it must not change
  // once they are set.
  std::string expression;
  std::string output;
  // Start and end pointers in turn, two entries a piece, closed by a null pair.
  std::vector<char*> pieces;
  // One entry for each group, with group 0 the whole match; null in both where the group took no
  // part.
  std::vector<char*> starts, ends;
};

struct Expression {
  char kind = 'm';  // 'm' match, 's' substitution, 't' transliteration
  std::string pattern, replacement;
  bool sjis = false, global = false, trDelete = false, trSqueeze = false, trComplement = false;
  OnigOptionType options = ONIG_OPTION_NONE;
};

// Cuts the text to kRegexMessageSize - 1 bytes and ends it with a zero, so a caller that passes
// msg must give room for kRegexMessageSize bytes.
void setMessage(char* msg, const char* text) {
  if (!msg) return;
  size_t n = std::min(std::strlen(text), size_t(kRegexMessageSize - 1));
  std::memcpy(msg, text, n);
  msg[n] = '\0';
}

bool isLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Bytes of the character at i: a Shift-JIS pair only in Shift-JIS mode and when both bytes exist.
size_t charSize(const std::string& s, size_t i, bool sjis) {
  // A lead byte that ends the text counts as one byte, so stepping by this size never runs past
  // the end.
  return sjis && isLead(uint8_t(s[i])) && i + 1 < s.size() ? 2 : 1;
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Splits the body at the first delimiter that is not escaped and not inside a double-byte character.
bool splitAtDelimiter(const std::string& body, char delim, bool sjis, std::string& first, std::string& rest) {
  for (size_t i = 0; i < body.size();) {
    // An escape is stepped over whole, backslash and character, and stays in the piece as written;
    // the pattern or the replacement reads it later.
    if (body[i] == '\\' && i + 1 < body.size()) {
      i += 1 + charSize(body, i + 1, sjis);
      continue;
    }
    if (body[i] == delim) {
      first = body.substr(0, i);
      rest = body.substr(i + 1);
      return true;
    }
    // The second byte of a Shift-JIS pair can equal a backslash or a delimiter such as '|', so the
    // scan must move by characters, not bytes.
    i += charSize(body, i, sjis);
  }
  return false;
}

// Finds the kind from the first letters, then the flags from the end backwards, and only then cuts
// the middle. For s/a/b/gk the opening delimiter is at 1, the flags begin at 6 and the middle is
// a/b, which splits into pattern a and replacement b.
bool parseExpression(const char* text, Expression& e, char* msg) {
  std::string s = text ? text : "";
  size_t body = 0;
  // From here on body is the index of the opening delimiter. A letter cannot be one, which keeps a
  // plain word starting with s, y or m from being read as an expression.
  if (s.size() >= 2 && s[0] == 's' && !isLetter(s[1])) e.kind = 's', body = 1;
  else if (s.size() >= 3 && s[0] == 't' && s[1] == 'r' && !isLetter(s[2])) e.kind = 't', body = 2;
  else if (s.size() >= 2 && s[0] == 'y' && !isLetter(s[1])) e.kind = 't', body = 1;
  else if (s.size() >= 2 && s[0] == 'm' && !isLetter(s[1])) e.kind = 'm', body = 1;
  else if (!s.empty() && s[0] == '/') e.kind = 'm', body = 0;
  else {
    setMessage(msg, "not written m/.../, /.../, s/.../.../ or tr/.../.../");
    return false;
  }
  char delim = s[body];
  if (delim == '\\' || delim == ' ' || delim == '\0') {
    setMessage(msg, "bad delimiter");
    return false;
  }
  // The flags are the letters after the closing delimiter.
  size_t flags = s.size();
  while (flags > body + 1 && isLetter(s[flags - 1])) --flags;
  // The backward scan stops right after the opening delimiter at the latest. For /abc it takes all
  // three letters for flags and ends there, which means that nothing closes the expression.
  if (flags <= body + 1 || s[flags - 1] != delim) {
    setMessage(msg, "missing closing delimiter");
    return false;
  }
  // The flags are read before the middle is split, because k decides how the split steps through
  // the bytes.
  for (size_t i = flags; i < s.size(); ++i) {
    switch (s[i]) {
      case 'k': e.sjis = true; break;
      case 'g': e.global = true; break;
      case 'i': e.options |= ONIG_OPTION_IGNORECASE; break;
      // Oniguruma's Perl syntax has single-line mode on; this turns it off, so that $ also matches
      // before a line feed inside the text.
      case 'm': e.options |= ONIG_OPTION_NEGATE_SINGLELINE; break;
      case 's': e.options |= ONIG_OPTION_MULTILINE; break;  // '.' also matches a line feed
      case 'x': e.options |= ONIG_OPTION_EXTEND; break;
      case 'o': break;
      case 'd': e.trDelete = true; break;
      case 'c': e.trComplement = true; break;
      default: setMessage(msg, "unknown flag"); return false;
    }
  }
  std::string inner = s.substr(body + 1, flags - 1 - (body + 1));
  // A match takes everything between the first and the last delimiter: /a/b/ has the pattern a/b.
  if (e.kind == 'm') {
    e.pattern = inner;
    return true;
  }
  if (!splitAtDelimiter(inner, delim, e.sjis, e.pattern, e.replacement)) {
    setMessage(msg, "missing middle delimiter");
    return false;
  }
  // For tr, 's' squeezes instead of changing '.'.
  if (e.kind == 't' && (e.options & ONIG_OPTION_MULTILINE)) e.trSqueeze = true;
  return true;
}

// The library's shared tables are released when the plug-in is unloaded.
bool g_onigStarted = false;
struct OnigShutdown {
  ~OnigShutdown() {
    // The library is started by the first Regex::compile, so a run that used only tr has nothing
    // to end.
    if (g_onigStarted) onig_end();
  }
} g_onigShutdown;

OnigEncoding encodingOf(bool sjis) { return sjis ? ONIG_ENCODING_SJIS : ONIG_ENCODING_ASCII; }

// Owns one compiled pattern and the region its searches fill. Call compile once per object, and
// search only after it returned true; a second compile would lose the first pattern and region
// without freeing them.
class Regex {
 public:
  bool compile(const Expression& e, char* msg) {
    static std::once_flag once;
    std::call_once(once, [] {
      OnigEncoding encodings[2] = {ONIG_ENCODING_ASCII, ONIG_ENCODING_SJIS};
      onig_initialize(encodings, 2);
      g_onigStarted = true;
    });
    const auto* p = reinterpret_cast<const OnigUChar*>(e.pattern.data());
    OnigErrorInfo info;
    int r = onig_new(&reg_, p, p + e.pattern.size(), e.options, encodingOf(e.sjis), ONIG_SYNTAX_PERL, &info);
    if (r != ONIG_NORMAL) {
      // The destructor must find no pattern to free after a failure.
      reg_ = nullptr;
      OnigUChar text[ONIG_MAX_ERROR_MESSAGE_LEN];
      onig_error_code_to_str(text, r, &info);
      setMessage(msg, reinterpret_cast<const char*>(text));
      return false;
    }
    region_ = onig_region_new();
    return true;
  }
  ~Regex() {
    if (region_) onig_region_free(region_, 1);
    if (reg_) onig_free(reg_);
  }
  // Next match starting at or after `from`: 1 found, 0 none, -1 error.
  int search(const char* start, const char* end, const char* from) {
    const auto* s = reinterpret_cast<const OnigUChar*>(start);
    const auto* e = reinterpret_cast<const OnigUChar*>(end);
    const auto* f = reinterpret_cast<const OnigUChar*>(from);
    // The text's true start is passed along with the place to search from, so look-behind and
    // anchors still see what comes before it, and the region's offsets count from start, not from
    // `from`. The result is the match's position, where 0 is a valid one.
    int r = onig_search(reg_, s, e, f, e, region_, ONIG_OPTION_NONE);
    if (r == ONIG_MISMATCH) return 0;
    return r >= 0 ? 1 : -1;
  }
  // Holds the last search's offsets; the next search overwrites them.
  const OnigRegion& region() const { return *region_; }

 private:
  regex_t* reg_ = nullptr;
  OnigRegion* region_ = nullptr;
};

// The same rule as charSize for a range of raw bytes; p must lie before end.
size_t charSizeAt(const char* p, const char* end, bool sjis) {
  return sjis && isLead(uint8_t(*p)) && p + 1 < end ? 2 : 1;
}

// Frees the record of the caller's previous call, so *rec must be null or come from here, and
// neither the expression nor the text may point into the old record. The new one is stored even if
// the call fails later, and the caller frees it with BRegfree.
Record* newRecord(const char* expr, RegexRecord** rec) {
  if (*rec) delete static_cast<Record*>(*rec);
  auto* r = new Record();
  r->expression = expr ? expr : "";
  r->parap = r->expression.data();
  r->paraendp = r->expression.data() + r->expression.size();
  *rec = r;
  return r;
}

// Expands the replacement of s/// for one match: $1-$9, ${n}, $&, \1-\9, \n, \t, \r, \x.
void expandReplacement(const Expression& e, const OnigRegion& m, const char* text, std::string& out) {
  const std::string& r = e.replacement;
  auto group = [&](int n) {
    // A group that took no part has the offset -1, and it adds nothing, like a number past the
    // last group.
    if (n >= 0 && n < m.num_regs && m.beg[n] >= 0) out.append(text + m.beg[n], size_t(m.end[n] - m.beg[n]));
  };
  for (size_t i = 0; i < r.size();) {
    char c = r[i];
    if (c == '\\' && i + 1 < r.size()) {
      char d = r[i + 1];
      if (d >= '0' && d <= '9') group(d - '0'), i += 2;
      else if (d == 'n') out += '\n', i += 2;
      else if (d == 't') out += '\t', i += 2;
      else if (d == 'r') out += '\r', i += 2;
      else {
        // Any other escaped character loses its backslash: \$ gives a plain dollar sign. A
        // backslash at the very end is copied as it is, further down.
        size_t n = charSize(r, i + 1, e.sjis);
        out.append(r, i + 1, n);
        i += 1 + n;
      }
      continue;
    }
    if (c == '$' && i + 1 < r.size()) {
      char d = r[i + 1];
      if (d == '&') {
        group(0);
        i += 2;
        continue;
      }
      // One digit only: $12 is group 1 followed by the character 2, while ${12} is group 12.
      if (d >= '0' && d <= '9') {
        group(d - '0');
        i += 2;
        continue;
      }
      if (d == '{') {
        // The brace found may be the second byte of a Shift-JIS pair, but then its lead byte
        // stands before it and fails the digit test. Without a closing brace, or with anything but
        // digits inside, the dollar sign is copied as text.
        size_t close = r.find('}', i + 2);
        if (close != std::string::npos && close > i + 2 &&
            std::all_of(r.begin() + long(i + 2), r.begin() + long(close), [](char x) { return x >= '0' && x <= '9'; })) {
          // A number past the int range names no group.
          int n = -1;
          if (std::from_chars(r.data() + i + 2, r.data() + close, n).ec != std::errc()) n = -1;
          group(n);
          i = close + 1;
          continue;
        }
      }
    }
    size_t n = charSize(r, i, e.sjis);
    out.append(r, i, n);
    i += n;
  }
}

// ---- tr ----

using CharCode = unsigned;

CharCode readCode(const std::string& s, size_t& i, bool sjis) {
  size_t n = charSize(s, i, sjis);
  // A pair becomes one number, lead byte high: 0x82 0xA0 reads as 0x82A0. Pairs start at 0x8100,
  // so they never meet a single byte's code, and writeCode can tell them apart by size.
  CharCode c = n == 2 ? (CharCode(uint8_t(s[i])) << 8) | uint8_t(s[i + 1]) : uint8_t(s[i]);
  i += n;
  return c;
}

void writeCode(std::string& out, CharCode c) {
  if (c > 0xFF) out += char(c >> 8);
  out += char(c & 0xFF);
}

// The characters of a tr list: ranges a-z expanded, backslash escapes read.
std::vector<CharCode> expandList(const std::string& s, bool sjis) {
  std::vector<CharCode> codes;
  auto next = [&](size_t& i) {
    // Other escapes fall through with the backslash dropped, so in a\-z the hyphen is a character
    // of the list and makes no range.
    if (s[i] == '\\' && i + 1 < s.size()) {
      ++i;
      char d = s[i];
      if (d == 'n') return ++i, CharCode('\n');
      if (d == 't') return ++i, CharCode('\t');
      if (d == 'r') return ++i, CharCode('\r');
    }
    return readCode(s, i, sjis);
  };
  for (size_t i = 0; i < s.size();) {
    CharCode from = next(i);
    // A hyphen at the end of the list stands for itself.
    if (i + 1 < s.size() && s[i] == '-') {
      // The end is read with an index of its own, so a range that runs backwards leaves i on the
      // hyphen: c-a gives the three characters c, - and a.
      size_t j = i + 1;
      CharCode to = next(j);
      if (to >= from && to - from < 0x10000) {
        for (CharCode c = from; c <= to; ++c) codes.push_back(c);
        i = j;
        continue;
      }
    }
    codes.push_back(from);
  }
  return codes;
}

int translate(const Expression& e, const char* start, const char* end, std::string& out) {
  std::vector<CharCode> from = expandList(e.pattern, e.sjis);
  std::vector<CharCode> to = expandList(e.replacement, e.sjis);
  // With no replacement list and no d, characters map to themselves, so tr/a-z// only counts.
  // Under c the list stays empty, and the loop below keeps each character.
  if (to.empty() && !e.trDelete) to = e.trComplement ? std::vector<CharCode>{} : from;
  // A short list is filled up with its last character: tr/a-d/xy/ maps a to x and b, c and d to y.
  // With d it stays short, because the missing places mean deletion.
  if (!e.trDelete && !to.empty() && to.size() < from.size()) to.resize(from.size(), to.back());
  std::string text(start, size_t(end - start));
  int count = 0;
  bool lastTranslated = false;
  CharCode lastOut = 0;
  for (size_t i = 0; i < text.size();) {
    size_t at = i;
    CharCode c = readCode(text, i, e.sjis);
    // The first place in the list wins: tr/aa/xy/ turns a into x.
    auto found = std::find(from.begin(), from.end(), c);
    bool hit = e.trComplement ? found == from.end() : found != from.end();
    if (!hit) {
      out.append(text, at, i - at);
      lastTranslated = false;
      continue;
    }
    ++count;
    bool keep = true;
    CharCode r = c;
    if (e.trComplement) {
      // The complement has no places to pair up, so each hit becomes the last character of the
      // list; d deletes only when that list is empty.
      if (!to.empty()) r = to.back();
      else if (e.trDelete) keep = false;
    } else {
      size_t k = size_t(found - from.begin());
      if (k < to.size()) r = to[k];
      else if (e.trDelete) keep = false;
    }
    // A deleted character is counted but leaves the squeeze state alone, so equal results on both
    // sides of it still merge: tr/ab/x/ds turns aba into x and returns 3.
    if (!keep) continue;
    if (e.trSqueeze && lastTranslated && r == lastOut) continue;
    writeCode(out, r);
    lastTranslated = true;
    lastOut = r;
  }
  return count;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int BMatch(const char* expr, char* start, char* end, RegexRecord** rec,
                                                   char* msg) {
  // Bad arguments return before newRecord, so the caller's old record stays as it was.
  if (!rec || !start || !end || end < start) return setMessage(msg, "bad arguments"), 0;
  Record* r = newRecord(expr, rec);
  Expression e;
  if (!parseExpression(expr, e, msg)) return 0;
  Regex re;
  if (!re.compile(e, msg)) return 0;
  int found = re.search(start, end, start);
  if (found <= 0) {
    if (found < 0) setMessage(msg, "search failed");
    return 0;
  }
  const OnigRegion& m = re.region();
  for (int n = 0; n < m.num_regs; ++n) {
    // The pointers go into the caller's own text, which must live as long as they are used.
    r->starts.push_back(m.beg[n] >= 0 ? start + m.beg[n] : nullptr);
    r->ends.push_back(m.beg[n] >= 0 ? start + m.end[n] : nullptr);
  }
  // Taken only after the last push_back, which may move the storage.
  r->startp = r->starts.data();
  r->endp = r->ends.data();
  // Group 0 is not counted.
  r->nparens = m.num_regs - 1;
  return 1;
}

__attribute__((visibility("default"))) int BSubst(const char* expr, char* start, char* end, RegexRecord** rec,
                                                   char* msg) {
  if (!rec || !start || !end || end < start) return setMessage(msg, "bad arguments"), 0;
  Record* r = newRecord(expr, rec);
  Expression e;
  if (!parseExpression(expr, e, msg)) return 0;
  if (e.kind != 's') return setMessage(msg, "not a substitution s/.../.../"), 0;
  Regex re;
  if (!re.compile(e, msg)) return 0;
  std::string out;
  int count = 0;
  const char* pos = start;
  bool rest = true;  // the text after pos still has to be copied
  // The end itself is searched too, so an empty text can match: s/^$/x/ on it gives x.
  while (pos <= end) {
    int found = re.search(start, end, pos);
    if (found < 0) return setMessage(msg, "search failed"), 0;
    if (found == 0) break;
    const OnigRegion& m = re.region();
    const char* ms = start + m.beg[0];
    const char* me = start + m.end[0];
    out.append(pos, size_t(ms - pos));
    expandReplacement(e, m, start, out);
    ++count;
    if (me == ms) {
      // An empty match: keep the next character and look again after it.
      if (me == end) {
        // The text up to the end is already copied while pos still stands before it; s/$/!/ on ab
        // would otherwise give ab!ab.
        rest = false;
        break;
      }
      size_t n = charSizeAt(me, end, e.sjis);
      out.append(me, n);
      pos = me + n;
    } else {
      pos = me;
    }
    if (!e.global) break;
  }
  // Without a match no output is handed over; 0 tells the caller that the text stands unchanged.
  if (count == 0) return 0;
  if (rest && pos < end) out.append(pos, size_t(end - pos));
  r->output = std::move(out);
  // The pointers must come from the record's own string after the move, since a short string's
  // bytes lie inside the string object.
  r->outp = r->output.data();
  r->outendp = r->output.data() + r->output.size();
  return count;
}

__attribute__((visibility("default"))) int BTrans(const char* expr, char* start, char* end, RegexRecord** rec,
                                                   char* msg) {
  if (!rec || !start || !end || end < start) return setMessage(msg, "bad arguments"), 0;
  Record* r = newRecord(expr, rec);
  Expression e;
  if (!parseExpression(expr, e, msg)) return 0;
  if (e.kind != 't') return setMessage(msg, "not a transliteration tr/.../.../"), 0;
  // Unlike BSubst, the output is handed over even when the count is 0; it is then a copy of the
  // text.
  int count = translate(e, start, end, r->output);
  r->outp = r->output.data();
  r->outendp = r->output.data() + r->output.size();
  return count;
}

// Perl's split: a limit above 0 caps the pieces; 0 drops empty pieces at the end; an empty match
// at either end of the text never makes a piece.
__attribute__((visibility("default"))) int BSplit(const char* expr, char* start, char* end, int limit,
                                                   RegexRecord** rec, char* msg) {
  if (!rec || !start || !end || end < start) return setMessage(msg, "bad arguments"), 0;
  Record* r = newRecord(expr, rec);
  Expression e;
  if (!parseExpression(expr, e, msg)) return 0;
  if (e.kind != 'm') return setMessage(msg, "not a match expression m/.../"), 0;
  Regex re;
  if (!re.compile(e, msg)) return 0;
  std::vector<char*>& p = r->pieces;
  char* pieceStart = start;
  char* pos = start;
  // Stops one piece short of the limit, because the remaining text becomes the last one: limit 2
  // splits a,b,c at commas into a and b,c.
  while (pos < end && (limit <= 0 || int(p.size() / 2) + 1 < limit)) {
    int found = re.search(start, end, pos);
    if (found < 0) return setMessage(msg, "search failed"), 0;
    if (found == 0) break;
    const OnigRegion& m = re.region();
    char* ms = start + m.beg[0];
    char* me = start + m.end[0];
    if (ms == me) {
      if (ms == end) break;
      if (ms == start) {
        pos = ms + charSizeAt(ms, end, e.sjis);
        continue;
      }
    }
    p.push_back(pieceStart);
    p.push_back(ms);
    pieceStart = me;
    // After an empty match the search moves on by one character, but the piece still starts before
    // it, so m// splits abc into a, b and c.
    pos = ms == me ? me + charSizeAt(me, end, e.sjis) : me;
  }
  // An empty text gives no pieces; a separator at the very end gives an empty last one.
  if (start < end) {
    p.push_back(pieceStart);
    p.push_back(end);
  }
  // Splitting a,b,, at commas leaves a and b here, while a negative limit keeps the two empty
  // pieces as well.
  if (limit == 0)
    while (!p.empty() && p[p.size() - 2] == p.back()) p.resize(p.size() - 2);
  // Counted before the closing null pair goes in, which must itself come before data() is taken.
  int n = int(p.size() / 2);
  p.push_back(nullptr);
  p.push_back(nullptr);
  r->splitctr = n;
  r->splitp = p.data();
  return n;
}

// The cast back to Record makes the strings and vectors go too; null is allowed. Pointers read
// from the record end with it.
__attribute__((visibility("default"))) void BRegfree(RegexRecord* rec) { delete static_cast<Record*>(rec); }

}  // extern "C"
