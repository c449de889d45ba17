// Lua's pattern functions (find, match, gmatch, gsub) reading the subject and the pattern in
// Shift-JIS characters: a double-byte character is one item, '.' and sets take it whole, and a
// failed attempt moves on by a whole character. Positions, %b, %f, back-references and the plain
// search stay byte-based, as in Lua.
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "script_runtime/lua/lua_sjis.h"
#include "script_runtime/lua/lua_sjis_strings.h"

namespace {

// Matches Lua patterns by backtracking and serves the four string functions from that one matcher.
// Each call builds a Matcher over strings the Lua state holds and tries start positions from left
// to right, calling reset before each attempt and match for the attempt itself. A success leaves
// the captures in the Matcher, to be pushed as results or fed to a replacement. Malformed patterns
// are raised as Lua errors, so those calls do not return.
constexpr int kMaxCaptures = 32;     // Lua's LUA_MAXCAPTURES
constexpr int kMaxMatchDepth = 200;  // Lua's MAXCCALLS for patterns
// Negative lengths mark a capture's state, since a real length is zero or more: -1 until its ')'
// is reached, -2 for '()', which yields a position instead of text.
constexpr ptrdiff_t kCapUnfinished = -1;
constexpr ptrdiff_t kCapPosition = -2;
constexpr char kEsc = '%';
constexpr std::string_view kSpecials = "^$*+?.([%-";

// init points into the subject, which must stay on the Lua stack or in an upvalue while captures
// are in use.
struct Capture {
  const char* init = nullptr;
  ptrdiff_t len = 0;
};

// An upper-case letter inverts the class, so the pair 0x82A0 fails %a but passes %A. A byte that
// names no class stands for itself and is not inverted: %B matches only 'B'.
bool matchClass(unsigned c, unsigned char cl) {
  // Double-byte characters belong to no class.
  const bool single = c < 256;
  bool res;
  switch (std::tolower(cl)) {
    case 'a': res = single && std::isalpha(int(c)); break;
    case 'c': res = single && std::iscntrl(int(c)); break;
    case 'd': res = single && std::isdigit(int(c)); break;
    case 'g': res = single && std::isgraph(int(c)); break;
    case 'l': res = single && std::islower(int(c)); break;
    case 'p': res = single && std::ispunct(int(c)); break;
    case 's': res = single && std::isspace(int(c)); break;
    case 'u': res = single && std::isupper(int(c)); break;
    case 'w': res = single && std::isalnum(int(c)); break;
    case 'x': res = single && std::isxdigit(int(c)); break;
    case 'z': res = c == 0; break;
    default: return cl == c;
  }
  return std::isupper(cl) ? !res : res;
}

class Matcher {
 public:
  Matcher(lua_State* L, const char* s, size_t ls, const char* p, size_t lp)
      : L_(L), srcInit_(s), srcEnd_(s + ls), pEnd_(p + lp) {}

  // Without this, the captures of one gsub match would carry on into the next. cap_ needs no
  // clearing, because entries from level_ upwards are not read.
  void reset() {
    level_ = 0;
    depth_ = kMaxMatchDepth;
  }
  const char* srcEnd() const { return srcEnd_; }

  // The end of the match of pattern p at s, or null.
  const char* match(const char* s, const char* p) {
    // The 200th nested call still runs, the 201st raises the error. This bounds the C++ stack,
    // which captures and quantifiers deepen and plain items do not.
    if (depth_-- == 0) luaL_error(L_, "pattern too complex");
    const char* result = matchHere(s, p);
    ++depth_;
    return result;
  }

  void pushOneCapture(int i, const char* s, const char* e) {
    // With no captures, index 0 stands for the whole match, so %1 in a replacement also works for
    // a pattern without parentheses.
    if (i >= level_) {
      if (i != 0) luaL_error(L_, "invalid capture index");
      lua_pushlstring(L_, s, size_t(e - s));
      return;
    }
    const ptrdiff_t len = cap_[i].len;
    if (len == kCapUnfinished) luaL_error(L_, "unfinished capture");
    if (len == kCapPosition) lua_pushinteger(L_, cap_[i].init - srcInit_ + 1);
    else lua_pushlstring(L_, cap_[i].init, size_t(len));
  }

  // The captures, or the whole match when the pattern has none and s is given.
  int pushCaptures(const char* s, const char* e) {
    // find passes null because it pushes the match's bounds itself; a pattern without captures
    // then adds nothing.
    const int n = level_ == 0 && s ? 1 : level_;
    luaL_checkstack(L_, n, "too many captures");
    for (int i = 0; i < n; ++i) pushOneCapture(i, s, e);
    return n;
  }

 private:
  size_t patternWidth(const char* p) const { return luaCharWidth(p, pEnd_); }
  size_t subjectWidth(const char* s) const { return luaCharWidth(s, srcEnd_); }

  // Just past the single-character item at p (a set, an escape, a character of one or two bytes).
  const char* itemEnd(const char* p) const {
    if (*p == kEsc) {
      if (p + 1 >= pEnd_) luaL_error(L_, "malformed pattern (ends with '%%')");
      return p + 2;  // '%' escapes one byte, also a lead byte
    }
    // A trail byte can equal a pattern sign: in the pair 0x81 0x5B the second byte is '[', and
    // read alone it would open a set.
    if (*p != '[') return p + patternWidth(p);
    ++p;
    if (p < pEnd_ && *p == '^') ++p;
    // For a set that never closes, the loop condition comes back here with p at pEnd_, and the
    // check raises the error before the byte there is read.
    do {  // the first member may be ']' itself
      if (p >= pEnd_) luaL_error(L_, "malformed pattern (missing ']')");
      if (*p == kEsc) {
        ++p;
        if (p < pEnd_) p += patternWidth(p);
      } else {
        p += patternWidth(p);
      }
    } while (p >= pEnd_ || *p != ']');
    return p + 1;
  }

  // Set [...] from p ('[') to ec (its ']') against a character code.
  bool matchSet(unsigned c, const char* p, const char* ec) const {
    bool sig = true;
    ++p;
    if (*p == '^') {
      sig = false;
      ++p;
    }
    while (p < ec) {
      if (*p == kEsc) {
        ++p;  // the class test sees one byte; a double-byte character is skipped whole
        if (matchClass(c, uint8_t(*p))) return sig;
        p += patternWidth(p);
        continue;
      }
      const size_t w = patternWidth(p);
      const unsigned low = luaCharCode(p, w);
      const char* q = p + w;
      // A '-' makes a range only between two members; in [a-] it is read as itself on the next
      // round. Bounds compare as character codes, so a range may run over pairs, as from 0x82A0 to
      // 0x82F1.
      if (q < ec && *q == '-' && q + 1 < ec) {
        const size_t w2 = patternWidth(q + 1);
        if (low <= c && c <= luaCharCode(q + 1, w2)) return sig;
        p = q + 1 + w2;
      } else {
        if (low == c) return sig;
        p = q;
      }
    }
    return !sig;
  }

  // Width of the subject character at s when the item p..ep matches it, else 0.
  size_t singleMatch(const char* s, const char* p, const char* ep) const {
    // Nothing matches at the subject's end, not even a negated set, which also stops the
    // quantifiers' loops.
    if (s >= srcEnd_) return 0;
    const size_t w = subjectWidth(s);
    const unsigned c = luaCharCode(s, w);
    switch (*p) {
      case '.': return w;
      case kEsc: return matchClass(c, uint8_t(p[1])) ? w : 0;
      case '[': return matchSet(c, p, ep - 1) ? w : 0;
      default: return luaCharCode(p, size_t(ep - p)) == c ? w : 0;
    }
  }

  // Greedy: takes every matching character, then gives them back one whole character at a time.
  const char* maxExpand(const char* s, const char* p, const char* ep) {
    // Stepping back, a trail byte cannot be told from a single byte, so each width is remembered.
    // For 'a' and a pair the widths are 1 and 2: the rest is tried after 3 bytes, then after 1,
    // then after 0.
    std::vector<uint8_t> widths;
    while (size_t w = singleMatch(s, p, ep)) {
      widths.push_back(uint8_t(w));
      s += w;
    }
    for (;;) {
      if (const char* r = match(s, ep + 1)) return r;
      if (widths.empty()) return nullptr;
      s -= widths.back();
      widths.pop_back();
    }
  }

  // Tries the rest of the pattern first and takes one more character only when that fails, so the
  // shortest run wins.
  const char* minExpand(const char* s, const char* p, const char* ep) {
    for (;;) {
      if (const char* r = match(s, ep + 1)) return r;
      const size_t w = singleMatch(s, p, ep);
      if (!w) return nullptr;
      s += w;
    }
  }

  // The rest of the pattern is matched inside this call, so a failure can drop the capture before
  // an earlier choice is retried.
  const char* startCapture(const char* s, const char* p, ptrdiff_t what) {
    if (level_ >= kMaxCaptures) luaL_error(L_, "too many captures");
    cap_[level_] = {s, what};
    ++level_;
    const char* r = match(s, p);
    if (!r) --level_;
    return r;
  }

  // Closes the innermost capture still open: in ((a)b) the first ')' ends the second capture, the
  // next one the first. A failure reopens it, because a retried quantifier may end it elsewhere.
  const char* endCapture(const char* s, const char* p) {
    int l = level_ - 1;
    while (l >= 0 && cap_[l].len != kCapUnfinished) --l;
    if (l < 0) luaL_error(L_, "invalid pattern capture");
    cap_[l].len = s - cap_[l].init;
    const char* r = match(s, p);
    if (!r) cap_[l].len = kCapUnfinished;
    return r;
  }

  // p is at the two bytes after %b. For %b() on (a(b)c)d the depth goes 1, 2, 1, 0 and the result
  // lies just past the seventh byte.
  const char* matchBalance(const char* s, const char* p) const {
    if (p + 1 >= pEnd_) luaL_error(L_, "malformed pattern (missing arguments to '%%b')");
    if (s >= srcEnd_ || *s != *p) return nullptr;
    const char open = p[0], close = p[1];
    int depth = 1;
    while (++s < srcEnd_) {
      // Tested before the opening byte, so when both are the same byte its next occurrence closes
      // the match instead of nesting.
      if (*s == close) {
        if (--depth == 0) return s + 1;
      } else if (*s == open) {
        ++depth;
      }
    }
    return nullptr;
  }

  const char* matchBackReference(const char* s, unsigned char digit) const {
    const int l = digit - '1';
    if (l < 0 || l >= level_ || cap_[l].len == kCapUnfinished) luaL_error(L_, "invalid capture index %%%d", l + 1);
    const size_t len = size_t(cap_[l].len);
    // A position capture's length of -2 becomes huge as size_t, so a reference to it fails before
    // memcmp.
    if (size_t(srcEnd_ - s) >= len && std::memcmp(cap_[l].init, s, len) == 0) return s + len;
    return nullptr;
  }

  // Plain items, %b, %f and back-references go round this loop; parentheses and repeats hand the
  // rest of the pattern to match and return its answer. Reaching pEnd_ is success, with s as the
  // match's end.
  const char* matchHere(const char* s, const char* p) {
    while (p != pEnd_) {
      switch (*p) {
        case '(':
          if (p + 1 < pEnd_ && p[1] == ')') return startCapture(s, p + 2, kCapPosition);
          return startCapture(s, p + 1, kCapUnfinished);
        case ')':
          return endCapture(s, p + 1);
        case '$':
          // Elsewhere than at the pattern's end, '$' falls through to the item code and matches a
          // dollar sign.
          if (p + 1 == pEnd_) return s == srcEnd_ ? s : nullptr;
          break;
        case kEsc:
          if (p + 1 >= pEnd_) break;
          if (p[1] == 'b') {
            s = matchBalance(s, p + 2);
            if (!s) return nullptr;
            p += 4;
            continue;
          }
          if (p[1] == 'f') {
            p += 2;
            if (p >= pEnd_ || *p != '[') luaL_error(L_, "missing '[' after '%%f' in pattern");
            const char* ep = itemEnd(p);
            // Both edges of the subject count as byte 0, so %f[%w] can match before a word that
            // opens the subject and %f[%W] after one that closes it.
            const unsigned previous = s == srcInit_ ? 0 : uint8_t(s[-1]);
            const unsigned current = s < srcEnd_ ? uint8_t(*s) : 0;
            if (matchSet(previous, p, ep - 1) || !matchSet(current, p, ep - 1)) return nullptr;
            p = ep;
            continue;
          }
          if (std::isdigit(uint8_t(p[1]))) {
            s = matchBackReference(s, uint8_t(p[1]));
            if (!s) return nullptr;
            p += 2;
            continue;
          }
          break;
        default:
          break;
      }
      const char* ep = itemEnd(p);
      const char quantifier = ep < pEnd_ ? *ep : '\0';
      const size_t w = singleMatch(s, p, ep);
      switch (quantifier) {
        case '?':
          if (w) {
            if (const char* r = match(s + w, ep + 1)) return r;
          }
          p = ep + 1;
          continue;
        case '+':
          // The first character is taken before the expansion, so giving back cannot go below one.
          return w ? maxExpand(s + w, p, ep) : nullptr;
        case '*':
          return maxExpand(s, p, ep);
        case '-':
          return minExpand(s, p, ep);
        default:
          if (!w) return nullptr;
          s += w;
          p = ep;
      }
    }
    return s;
  }

  lua_State* L_;
  const char* srcInit_;
  const char* srcEnd_;
  const char* pEnd_;
  int level_ = 0;
  int depth_ = kMaxMatchDepth;
  Capture cap_[kMaxCaptures];
};

// A relative string position of Lua (negative counts from the end) as a byte position from 1.
size_t relativePosition(lua_Integer pos, size_t len) {
  if (pos >= 0) return size_t(pos);
  // Unsigned negation gives the distance from the end: in 5 bytes, -1 becomes 5 - 1 + 1 = 5, while
  // -6 lies before the start and gives 0, which findOrMatch raises to 1.
  if (0u - size_t(pos) > len) return 0;
  return len - (0u - size_t(pos)) + 1;
}

bool hasNoSpecials(const char* p, size_t lp) {
  return std::string_view(p, lp).find_first_of(kSpecials) == std::string_view::npos;
}

int findOrMatch(lua_State* L, bool find) {
  size_t ls = 0, lp = 0;
  const char* s = luaL_checklstring(L, 1, &ls);
  const char* p = luaL_checklstring(L, 2, &lp);
  size_t init = relativePosition(luaL_optinteger(L, 3, 1), ls);
  if (init < 1) {
    init = 1;
  } else if (init > ls + 1) {
    lua_pushnil(L);
    return 1;
  }
  if (find && (lua_toboolean(L, 4) || hasNoSpecials(p, lp))) {
    const size_t at = std::string_view(s, ls).find(std::string_view(p, lp), init - 1);
    if (at != std::string_view::npos) {
      // at counts from 0, so ab in xab has at 1 and gives 2 and 3. An empty pattern gives an end
      // one below its start.
      lua_pushinteger(L, lua_Integer(at + 1));
      lua_pushinteger(L, lua_Integer(at + lp));
      return 2;
    }
    lua_pushnil(L);
    return 1;
  }
  // The matcher has no anchor of its own: '^' is taken off here and becomes a limit of one
  // attempt.
  const bool anchor = lp > 0 && *p == '^';
  if (anchor) {
    ++p;
    --lp;
  }
  Matcher m(L, s, ls, p, lp);
  const char* s1 = s + init - 1;
  for (;;) {
    m.reset();
    if (const char* e = m.match(s1, p)) {
      if (!find) return m.pushCaptures(s1, e);
      lua_pushinteger(L, s1 - s + 1);
      lua_pushinteger(L, e - s);
      return m.pushCaptures(nullptr, nullptr) + 2;
    }
    if (anchor || s1 >= m.srcEnd()) break;
    // A one-byte step could start an attempt on a trail byte: in the pair 0x83 0x41, %u would find
    // an 'A'.
    s1 += luaCharWidth(s1, m.srcEnd());
  }
  lua_pushnil(L);
  return 1;
}

int gmatchStep(lua_State* L) {
  size_t ls = 0, lp = 0;
  const char* s = lua_tolstring(L, lua_upvalueindex(1), &ls);
  const char* p = lua_tolstring(L, lua_upvalueindex(2), &lp);
  // '^' stays in the pattern here, so it matches a literal '^' instead of anchoring.
  Matcher m(L, s, ls, p, lp);
  for (const char* src = s + size_t(lua_tointeger(L, lua_upvalueindex(3))); src <= m.srcEnd();) {
    m.reset();
    if (const char* e = m.match(src, p)) {
      // After an empty match the next search starts one whole character further.
      const size_t next = size_t(e - s) + (e == src ? luaCharWidth(e, m.srcEnd()) : 0);
      // The closure keeps the offset between steps. An empty match at the end stores ls + 1, and
      // the next step's loop condition then fails at once.
      lua_pushinteger(L, lua_Integer(next));
      lua_replace(L, lua_upvalueindex(3));
      return m.pushCaptures(src, e);
    }
    if (src >= m.srcEnd()) break;
    src += luaCharWidth(src, m.srcEnd());
  }
  return 0;
}

// A replacement text: %0 to %9 are captures, %% a percent sign.
void appendReplacementText(lua_State* L, Matcher& m, std::string& out, const char* s, const char* e) {
  size_t l = 0;
  const char* news = lua_tolstring(L, 3, &l);
  for (size_t i = 0; i < l; ++i) {
    // Going byte by byte cannot split a pair, as '%' (0x25) lies below the trail byte range.
    if (news[i] != kEsc) {
      out += news[i];
      continue;
    }
    ++i;
    const unsigned char d = i < l ? uint8_t(news[i]) : 0;
    if (!std::isdigit(d)) {
      if (d != kEsc) luaL_error(L, "invalid use of '%c' in replacement string", kEsc);
      out += char(d);
    } else if (d == '0') {
      out.append(s, size_t(e - s));
    } else {
      m.pushOneCapture(d - '1', s, e);
      size_t n = 0;
      const char* text = luaL_tolstring(L, -1, &n);
      out.append(text, n);
      // Two values go: the capture and the text luaL_tolstring pushed for it.
      lua_pop(L, 2);
    }
  }
}

void appendReplacement(lua_State* L, Matcher& m, std::string& out, const char* s, const char* e, int type) {
  if (type == LUA_TFUNCTION) {
    lua_pushvalue(L, 3);
    const int n = m.pushCaptures(s, e);
    lua_call(L, n, 1);
  } else if (type == LUA_TTABLE) {
    // The key is the first capture, or the whole match when the pattern has none.
    m.pushOneCapture(0, s, e);
    lua_gettable(L, 3);
  } else {
    appendReplacementText(L, m, out, s, e);
    return;
  }
  if (!lua_toboolean(L, -1)) {  // nil or false keeps the match as it was
    out.append(s, size_t(e - s));
  } else if (!lua_isstring(L, -1)) {
    luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
  } else {
    size_t n = 0;
    const char* text = lua_tolstring(L, -1, &n);
    out.append(text, n);
  }
  lua_pop(L, 1);
}

}  // namespace

int sjisFind(lua_State* L) { return findOrMatch(L, true); }

int sjisMatch(lua_State* L) { return findOrMatch(L, false); }

int sjisGmatch(lua_State* L) {
  // These checks also turn a number into a string in place, so gmatchStep finds strings in its
  // upvalues.
  luaL_checkstring(L, 1);
  luaL_checkstring(L, 2);
  lua_settop(L, 2);
  lua_pushinteger(L, 0);
  lua_pushcclosure(L, gmatchStep, 3);
  return 1;
}

int sjisGsub(lua_State* L) {
  size_t srcl = 0, lp = 0;
  const char* src = luaL_checklstring(L, 1, &srcl);
  const char* p = luaL_checklstring(L, 2, &lp);
  const int type = lua_type(L, 3);
  // A negative count converts to a huge one: no limit, as in Lua.
  const size_t maxCount = size_t(luaL_optinteger(L, 4, lua_Integer(srcl + 1)));
  const bool anchor = lp > 0 && *p == '^';
  luaL_argcheck(L, type == LUA_TNUMBER || type == LUA_TSTRING || type == LUA_TFUNCTION || type == LUA_TTABLE, 3,
                "string/function/table expected");
  if (anchor) {
    ++p;
    --lp;
  }
  Matcher m(L, src, srcl, p, lp);
  std::string out;
  size_t n = 0;
  // The default limit of srcl + 1 leaves room for a match at each byte and an empty one at the
  // end: an empty pattern on abc with '-' gives -a-b-c- and a count of 4.
  while (n < maxCount) {
    m.reset();
    const char* e = m.match(src, p);
    if (e) {
      ++n;
      appendReplacement(L, m, out, src, e, type);
    }
    // After an empty match one character is copied and passed over, or the same place would match
    // again.
    if (e && e > src) {
      src = e;
    } else if (src < m.srcEnd()) {
      const size_t w = luaCharWidth(src, m.srcEnd());  // the whole character is kept
      out.append(src, w);
      src += w;
    } else {
      break;
    }
    if (anchor) break;
  }
  // Keeps what was not searched: the rest after the limit or the single anchored attempt, and the
  // whole subject when the count is 0.
  out.append(src, size_t(m.srcEnd() - src));
  lua_pushlstring(L, out.data(), out.size());
  lua_pushinteger(L, lua_Integer(n));
  return 2;
}
