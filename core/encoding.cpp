// Shift-JIS / UTF-16 / UTF-8 conversions over the engine's code tables: code page 932 read from
// the platform once, then changed where the engine's tables differ from it.
#include "core/encoding.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/sjis.h"
#include "platform/os/cp932_tables.h"

namespace {

struct CodeTables {
  std::vector<uint16_t> toUnicode;  // single byte, or lead << 8 | trail
  std::vector<uint16_t> toSjis;     // by UTF-16 unit
  bool complete = true;             // false when the system had no CP932 converter
};

CodeTables buildTables() {
  CodeTables t{platform::readCp932ToUnicode(), platform::readUnicodeToCp932()};
  if (t.toUnicode.size() != 0x10000 || t.toSjis.size() != 0x10000) {
    // The programs refuse to start then (checkSjisTables); what runs before that, and the tools,
    // still get ASCII and half-width katakana.
    t.complete = false;
    t.toUnicode.assign(0x10000, 0);
    t.toSjis.assign(0x10000, 0);
    for (uint16_t b = 0; b < 0x80; ++b) t.toUnicode[b] = t.toSjis[b] = b;
    for (uint16_t b = 0xA1; b <= 0xDF; ++b) {
      t.toUnicode[b] = uint16_t(0xFF61 + (b - 0xA1));
      t.toSjis[0xFF61 + (b - 0xA1)] = b;
    }
  }
  // Where the engine's tables differ from code page 932.
  auto& u = t.toUnicode;
  for (unsigned b : {0x7Fu, 0x80u, 0xA0u, 0xFDu, 0xFEu, 0xFFu}) u[b] = 0;
  u[0x81CA] = 0x00AC;
  const uint16_t suits[8] = {0x2664, 0x2660, 0x2662, 0x2666, 0x2661, 0x2665, 0x2667, 0x2663};
  for (unsigned i = 0; i < 8; ++i) u[0x83B7 + i] = suits[i];
  u[0xFAA0] = 0x5FB7;
  u[0xFAA1] = 0x5FDE;
  for (unsigned code = 0xF040; code <= 0xF9FC; ++code) u[code] = 0;  // user-defined area
  auto& s = t.toSjis;
  s[0x00A5] = 0x5C;
  s[0x203E] = 0x7E;
  s[0x2014] = 0x815C;
  s[0xFFE2] = 0xEEF9;
  s[0x0010] = s[0x007F] = s[0x0080] = 0;
  for (unsigned unit = 0xE000; unit <= 0xF8FF; ++unit) s[unit] = 0;  // private use
  return t;
}

const CodeTables& codeTables() {
  static const CodeTables tables = buildTables();
  return tables;
}

}  // namespace

bool sjisTablesComplete() { return codeTables().complete; }

bool checkSjisTables() {
  if (sjisTablesComplete()) return true;
  // Plain ASCII: nothing that needs the missing converter can show it.
  std::fputs(kSjisTablesMissingText, stderr);
  std::fputc('\n', stderr);
  return false;
}

namespace {

// Decoders: call emit(unit) for each character of the input.
template <typename Emit>
void decodeSjis(const unsigned char* in, uint32_t length, Emit emit) {
  const auto& table = codeTables().toUnicode;
  for (uint32_t i = 0; i < length;) {
    if (isSjisLead(char(in[i]))) {
      // A lead byte with no byte after it is no character.
      emit(i + 1 < length ? table[in[i] << 8 | in[i + 1]] : uint16_t(0));
      i += 2;
    } else {
      emit(table[in[i]]);
      i += 1;
    }
  }
}

template <typename Emit>
void decodeUtf8(const unsigned char* in, uint32_t length, Emit emit) {
  for (uint32_t i = 0; i < length;) {
    unsigned b0 = in[i];
    uint32_t n = b0 < 0x80 ? 1 : (b0 >= 0xC0 && b0 <= 0xDF) ? 2 : 3;
    if (length - i < n) {  // truncated at the end
      emit(uint16_t(0));
      break;
    }
    if (n == 1) emit(uint16_t(b0 & 0x7F));
    if (n == 2) emit(uint16_t(((b0 << 6) & 0x7FF) | (in[i + 1] & 0x3F)));
    if (n == 3) emit(uint16_t((b0 << 12) | ((in[i + 1] << 6) & 0xFFF) | (in[i + 2] & 0x3F)));
    i += n;
  }
}

template <typename Emit>
void decodeUtf16(const char16_t* in, uint32_t length, bool skipByteOrderMark, Emit emit) {
  uint32_t units = length / 2;  // an odd last byte is no unit
  uint32_t i = skipByteOrderMark && units > 0 && in[0] == 0xFEFF ? 1 : 0;
  for (; i < units; ++i) emit(uint16_t(in[i]));
}

// Encoders: write unit at out (when not null) and return the bytes it takes.
size_t encodeUtf8(uint16_t unit, unsigned char* out) {
  if (unit < 0x80) {
    if (out) out[0] = uint8_t(unit);
    return 1;
  }
  if (unit < 0x800) {
    if (out) {
      out[0] = uint8_t(0xC0 | unit >> 6);
      out[1] = uint8_t(0x80 | (unit & 0x3F));
    }
    return 2;
  }
  if (out) {
    out[0] = uint8_t(0xE0 | unit >> 12);
    out[1] = uint8_t(0x80 | ((unit >> 6) & 0x3F));
    out[2] = uint8_t(0x80 | (unit & 0x3F));
  }
  return 3;
}

size_t encodeUtf16(uint16_t unit, unsigned char* out) {
  if (out) {
    char16_t u = unit;
    std::memcpy(out, &u, 2);
  }
  return 2;
}

size_t encodeSjis(uint16_t unit, unsigned char* out) {
  uint16_t code = codeTables().toSjis[unit];
  if (code > 0xFF) {
    if (out) {
      out[0] = uint8_t(code >> 8);
      out[1] = uint8_t(code);
    }
    return 2;
  }
  if (out) out[0] = uint8_t(code);
  return 1;
}

// Two passes: the size, then the conversion into a malloc'd buffer with `zeros` 0 bytes after it.
template <typename Decode>
void* convert(Decode decode, size_t (*encode)(uint16_t, unsigned char*), size_t zeros,
              uint32_t* length) {
  size_t size = 0;
  decode([&](uint16_t unit) { size += encode(unit, nullptr); });
  auto* out = static_cast<unsigned char*>(std::malloc(size + zeros));
  if (!out || size > UINT32_MAX) {
    std::free(out);
    *length = 0;
    return nullptr;
  }
  size_t at = 0;
  decode([&](uint16_t unit) { at += encode(unit, out + at); });
  std::memset(out + size, 0, zeros);
  *length = uint32_t(size);
  return out;
}

const unsigned char* bytesOf(const char* p) { return reinterpret_cast<const unsigned char*>(p); }

// A null input reads as empty.
uint32_t inputLength(const void* input, const uint32_t* length) { return input ? *length : 0; }

}  // namespace

uint16_t sjisCharToUnicode(uint16_t code) { return codeTables().toUnicode[code]; }
uint16_t unicodeToSjisChar(uint16_t unit) { return codeTables().toSjis[unit]; }

size_t findNonSjisByte(std::string_view text) {
  const auto& table = codeTables().toUnicode;
  for (size_t i = 0; i < text.size();) {
    const uint8_t b = uint8_t(text[i]);
    if (b < 0x80) {
      ++i;
    } else if (isSjisLead(char(b))) {
      if (i + 1 == text.size() || table[b << 8 | uint8_t(text[i + 1])] == 0) return i;
      i += 2;
    } else {
      if (table[b] == 0) return i;
      ++i;
    }
  }
  return std::string_view::npos;
}

char16_t* sjis_to_utf16(const char* sjis, uint32_t* length) {
  if (!length) return nullptr;
  uint32_t n = inputLength(sjis, length);
  return static_cast<char16_t*>(
      convert([&](auto emit) { decodeSjis(bytesOf(sjis), n, emit); }, encodeUtf16, 2, length));
}

char* sjis_to_utf8_s(char* sjis, uint32_t* length, uint32_t capacity) {
  if (!length) return nullptr;
  uint32_t n = inputLength(sjis, length);
  auto* result = static_cast<char*>(
      convert([&](auto emit) { decodeSjis(bytesOf(sjis), n, emit); }, encodeUtf8, 3, length));
  if (!result || capacity == 0) return result;
  if (uint64_t(capacity) < uint64_t(*length) + 3) {
    std::free(result);
    return nullptr;
  }
  std::memcpy(sjis, result, size_t(*length) + 3);
  std::free(result);
  return sjis;
}

char* sjis_to_utf8(const char* sjis, uint32_t* length) {
  if (!length) return nullptr;
  uint32_t n = inputLength(sjis, length);
  return static_cast<char*>(
      convert([&](auto emit) { decodeSjis(bytesOf(sjis), n, emit); }, encodeUtf8, 3, length));
}

char* utf16_to_utf8(const char16_t* utf16, uint32_t* length) {
  if (!length) return nullptr;
  uint32_t n = inputLength(utf16, length);
  return static_cast<char*>(
      convert([&](auto emit) { decodeUtf16(utf16, n, false, emit); }, encodeUtf8, 3, length));
}

char* utf16_to_sjis(const char16_t* utf16, uint32_t* length) {
  if (!length) return nullptr;
  uint32_t n = inputLength(utf16, length);
  return static_cast<char*>(
      convert([&](auto emit) { decodeUtf16(utf16, n, true, emit); }, encodeSjis, 1, length));
}

char* utf8_to_sjis(const char* utf8, uint32_t* length) {
  if (!length) return nullptr;
  uint32_t n = inputLength(utf8, length);
  return static_cast<char*>(
      convert([&](auto emit) { decodeUtf8(bytesOf(utf8), n, emit); }, encodeSjis, 1, length));
}

char16_t* utf8_to_utf16(const char* utf8, uint32_t* length) {
  if (!length) return nullptr;
  uint32_t n = inputLength(utf8, length);
  return static_cast<char16_t*>(
      convert([&](auto emit) { decodeUtf8(bytesOf(utf8), n, emit); }, encodeUtf16, 2, length));
}
