// Conversions between Shift-JIS, UTF-16 and UTF-8 through the engine's own code tables (code
// page 932 with the engine's differences), so results do not depend on the machine.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

// Each takes the input and its length in bytes through `length`, and stores the result's length in
// bytes there (terminator not counted). The result is a new buffer from std::malloc, to be released
// with std::free, or null when it cannot be allocated (then *length is 0). Code points are at most
// U+FFFF; characters without a mapping become 0. A lead byte in the last position, a truncated
// UTF-8 sequence or an odd UTF-16 byte is never read past: the first two give 0, the last is ignored.

char16_t* sjis_to_utf16(const char* sjis, uint32_t* length);          // + a 16-bit 0
// UTF-8 plus three 0 bytes. With capacity 0 a new buffer; otherwise the result is copied over
// `sjis` and `sjis` returned, or null (input untouched) when capacity < result length + 3;
// *length is the result length either way.
char* sjis_to_utf8_s(char* sjis, uint32_t* length, uint32_t capacity);
char* sjis_to_utf8(const char* sjis, uint32_t* length);               // + three 0 bytes
char* utf16_to_utf8(const char16_t* utf16, uint32_t* length);         // + three 0 bytes
char* utf16_to_sjis(const char16_t* utf16, uint32_t* length);         // + a 0; a leading U+FEFF skipped
char* utf8_to_sjis(const char* utf8, uint32_t* length);               // + a 0
char16_t* utf8_to_utf16(const char* utf8, uint32_t* length);          // + a 16-bit 0

// The code tables, built at first use (thread-safe). 0 means no character.
uint16_t sjisCharToUnicode(uint16_t code);   // code: one byte (< 0x100) or lead << 8 | trail
uint16_t unicodeToSjisChar(uint16_t unit);   // > 0xFF: two bytes, high byte first

// Offset of the first byte of the text that begins no character of the code tables (a byte, or a
// lead byte with the byte after it; a lead byte at the end has none), or npos when every one does.
// Bytes below 0x80 always count as text. Tells a script saved in another encoding from Shift-JIS.
size_t findNonSjisByte(std::string_view text);

// False when the system has no CP932 converter: only ASCII and half-width katakana convert then.
bool sjisTablesComplete();
// The programs' first step: without the converter they stop, printing kSjisTablesMissingText to
// standard error, instead of running a game whose texts would all be blank.
constexpr const char* kSjisTablesMissingText =
    "This system has no CP932 (Shift-JIS) converter: the C library's iconv (gconv) modules are "
    "missing. Install them (Debian: libc6) and start again.";
bool checkSjisTables();
