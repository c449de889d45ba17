// The Shift-JIS string functions of the engine's Lua state that are not patterns: case changes
// and reverse that keep double-byte characters whole, format whose %q leaves a trail backslash
// alone, the character-counting mbsub and mblen, and the eachmbc iterator.
#include "script_runtime/lua/lua_sjis_strings.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "script_runtime/lua/lua_sjis.h"

namespace {

// Counts back from the end for a negative position: -k is len - k + 1, or 0 past the start.
lua_Integer fromEnd(lua_Integer pos, size_t len) {
  if (pos >= 0) return pos;
  const size_t k = 0u - size_t(pos);
  return k > len ? 0 : lua_Integer(len - k + 1);
}

void pushString(lua_State* L, const std::string& s) { lua_pushlstring(L, s.data(), s.size()); }
int lowerByte(int c) { return std::tolower(c); }
int upperByte(int c) { return std::toupper(c); }

// Calls f(offset, width) for each character of s from its first byte; f returns false to stop.
template <typename F>
void eachCharacter(const char* s, size_t l, F f) {
  for (size_t i = 0; i < l;) {
    const size_t w = luaCharWidth(s + i, s + l);
    if (!f(i, w)) return;
    i += w;
  }
}

// Applies a byte conversion to every single-byte character; pairs are copied as they are.
template <int (*Convert)(int)>
int convertCase(lua_State* L) {
  size_t l = 0;
  const char* s = luaL_checklstring(L, 1, &l);
  std::string out(s, l);
  eachCharacter(s, l, [&](size_t i, size_t w) {
    if (w == 1) out[i] = char(Convert(uint8_t(s[i])));
    return true;
  });
  pushString(L, out);
  return 1;
}

int sjisReverse(lua_State* L) {
  size_t l = 0;
  const char* s = luaL_checklstring(L, 1, &l);
  std::string out(l, '\0');
  eachCharacter(s, l, [&](size_t i, size_t w) {
    out.replace(l - i - w, w, s + i, w);
    return true;
  });
  pushString(L, out);
  return 1;
}

int sjisMblen(lua_State* L) {
  size_t l = 0;
  const char* s = luaL_checklstring(L, 1, &l);
  lua_Integer count = 0;
  eachCharacter(s, l, [&](size_t, size_t) { return ++count > 0; });
  lua_pushinteger(L, count);
  return 1;
}

// Characters i to j, counted in whole characters; positions past the characters fall back to
// byte offsets, so a text without double-byte characters gives what sub gives.
int sjisMbsub(lua_State* L) {
  size_t l = 0;
  const char* s = luaL_checklstring(L, 1, &l);
  lua_Integer i = fromEnd(luaL_checkinteger(L, 2), l);
  lua_Integer j = fromEnd(luaL_optinteger(L, 3, -1), l);
  if (i < 1) i = 1;
  if (j > lua_Integer(l)) j = lua_Integer(l);
  if (i > j) {
    lua_pushliteral(L, "");
    return 1;
  }
  size_t start = 0, end = size_t(j);
  lua_Integer number = 0;
  eachCharacter(s, l, [&](size_t off, size_t w) {
    ++number;
    if (number == i) start = off;
    if (number == j) end = off + w;
    return number < j;
  });
  if (end < start) lua_pushliteral(L, "");
  else lua_pushlstring(L, s + start, end - start);
  return 1;
}

// printf of one item into the result, sized by a first dry run.
template <typename... Args>
void appendFormatted(std::string& out, const std::string& spec, Args... args) {
  const int n = std::snprintf(nullptr, 0, spec.c_str(), args...);
  if (n <= 0) return;
  const size_t old = out.size();
  out.resize(old + size_t(n) + 1);
  std::snprintf(out.data() + old, size_t(n) + 1, spec.c_str(), args...);
  out.resize(old + size_t(n));
}

// %q: a quoted text Lua reads back; a backslash right after a lead byte is a trail byte and stays.
void appendQuoted(lua_State* L, std::string& out, int arg) {
  size_t l = 0;
  const char* s = luaL_checklstring(L, arg, &l);
  out += '"';
  for (size_t i = 0; i < l; ++i) {
    const unsigned char c = uint8_t(s[i]);
    if (c == '"' || c == '\\' || c == '\n') {
      if (!(c == '\\' && isLuaLead(uint8_t(out.back())))) out += '\\';
      out += char(c);
    } else if (c == '\0' || std::iscntrl(c)) {
      char code[8];
      const bool digitFollows = i + 1 < l && std::isdigit(uint8_t(s[i + 1]));
      std::snprintf(code, sizeof code, digitFollows ? "\\%03d" : "\\%d", int(c));
      out += code;
    } else {
      out += char(c);
    }
  }
  out += '"';
}

// Flags, width and precision of one item after its '%'; returns where its conversion letter is.
const char* scanSpec(lua_State* L, const char* p, const char* end, std::string& spec) {
  static constexpr std::string_view kFlags = "-+ #0";
  const char* start = p;
  while (p < end && kFlags.find(*p) != std::string_view::npos) ++p;
  if (size_t(p - start) > kFlags.size()) luaL_error(L, "invalid format (repeated flags)");
  auto twoDigits = [&p, end] {
    for (int k = 0; k < 2 && p < end && std::isdigit(uint8_t(*p)); ++k) ++p;
  };
  twoDigits();
  if (p < end && *p == '.') {
    ++p;
    twoDigits();
  }
  if (p < end && std::isdigit(uint8_t(*p))) luaL_error(L, "invalid format (width or precision too long)");
  spec.clear();
  spec.push_back('%');
  spec.append(start, size_t(p - start));
  return p;
}

void appendItem(lua_State* L, std::string& out, std::string spec, char conversion, int arg) {
  switch (conversion) {
    case 'c':
      appendFormatted(out, spec + 'c', luaL_checkint(L, arg));
      return;
    case 'd':
    case 'i': {
      const lua_Number n = luaL_checknumber(L, arg);
      const bool fits = n >= -9223372036854775808.0 && n < 9223372036854775808.0;
      const long long v = fits ? static_cast<long long>(n) : 0;
      luaL_argcheck(L, fits && n - lua_Number(v) > -1 && n - lua_Number(v) < 1, arg, "not a number in proper range");
      appendFormatted(out, spec + "ll" + conversion, v);
      return;
    }
    case 'o':
    case 'u':
    case 'x':
    case 'X': {
      const lua_Number n = luaL_checknumber(L, arg);
      const bool fits = n > -1 && n < 18446744073709551616.0;
      const unsigned long long v = fits ? static_cast<unsigned long long>(n) : 0;
      luaL_argcheck(L, fits, arg, "not a non-negative number in proper range");
      appendFormatted(out, spec + "ll" + conversion, v);
      return;
    }
    case 'a':
    case 'A':
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
      appendFormatted(out, spec + conversion, double(luaL_checknumber(L, arg)));
      return;
    case 'q':
      appendQuoted(L, out, arg);
      return;
    case 's': {
      size_t l = 0;
      const char* s = luaL_tolstring(L, arg, &l);
      // A long text without a precision is kept whole (and with any zero bytes in it).
      if (spec.find('.') == std::string::npos && l >= 100) out.append(s, l);
      else appendFormatted(out, spec + 's', s);
      lua_pop(L, 1);
      return;
    }
    default:
      luaL_error(L, "invalid option '%%%c' to 'format'", conversion);
  }
}

constexpr const char* kEachMbc =
    "function eachmbc(mbs)\n"
    "  local r = mbs\n"
    "  return function()\n"
    "    local l\n"
    "    if string.mblen(r) > 1 then\n"
    "      l = string.mbsub(r, 1, 1)\n"
    "      r = string.mbsub(r, 2)\n"
    "    elseif string.mblen(r) == 1 then\n"
    "      l = r\n"
    "      r = \"\"\n"
    "    else\n"
    "      l = nil\n"
    "    end\n"
    "    return l\n"
    "  end\n"
    "end\n";

}  // namespace

int sjisFormat(lua_State* L) {
  const int top = lua_gettop(L);
  int arg = 1;
  size_t length = 0;
  const char* p = luaL_checklstring(L, arg, &length);
  const char* end = p + length;
  std::string out;
  std::string spec;
  while (p < end) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    ++p;
    if (p < end && *p == '%') {
      out += *p++;
      continue;
    }
    if (++arg > top) luaL_argerror(L, arg, "no value");
    p = scanSpec(L, p, end, spec);
    const char conversion = p < end ? *p : '\0';
    ++p;
    appendItem(L, out, spec, conversion, arg);
  }
  pushString(L, out);
  return 1;
}

void installSjisStringLibrary(lua_State* L) {
  static const luaL_Reg kFunctions[] = {
      {"find", sjisFind},     {"format", sjisFormat},
      {"gmatch", sjisGmatch}, {"gsub", sjisGsub},
      {"lower", convertCase<lowerByte>}, {"match", sjisMatch},
      {"reverse", sjisReverse}, {"upper", convertCase<upperByte>},
      {"mbsub", sjisMbsub},   {"mblen", sjisMblen},
      {nullptr, nullptr},
  };
  lua_getglobal(L, "string");
  luaL_setfuncs(L, kFunctions, 0);
  lua_pop(L, 1);
  luaL_dostring(L, kEachMbc);
}
