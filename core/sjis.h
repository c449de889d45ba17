// Shift-JIS text routines: the shared character-class table and routines that step over
// double-byte characters whole, so a trail byte (0x5C '\', 0x7C '|') is never taken for a separator.
#pragma once
#include <cstddef>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Rows of the character-class table.
enum CharClass : int {
  kClassNumber,        // '.' 0-9
  kClassHexDigit,      // 0-9 A-F a-f
  kClassLetter,        // A-Z a-z
  kClassName,          // '.' 0-9 @ A-Z '_' a-z
  kClassIdentifier,    // '-' '.' 0-9 @ A-Z '_' a-z
  kClassUpper,         // A-Z
  kClassLower,         // a-z
  kClassSjisLead,      // 0x81-0x9F 0xE0-0xFC
  kClassLabel,         // '.' 0-9 @ A-Z '_' a-z, half-width katakana 0xA1-0xDF
  kClassNotBlank,      // all but tab, LF, CR and space
  kClassBlank,         // tab and space
  kClassStatementEnd,  // NUL and '*'
  kCharClassCount
};

// g_charClass[row][byte] is 1 when the byte belongs to the class.
extern const std::array<std::array<uint8_t, 256>, kCharClassCount> g_charClass;

inline bool isCharClass(CharClass row, char c) { return g_charClass[row][uint8_t(c)] != 0; }
inline bool isSjisLead(char c) { return g_charClass[kClassSjisLead][uint8_t(c)] != 0; }

// A double-byte character as one value: lead byte in the low 8 bits, trail byte in the high 8.
inline uint16_t wideCharValue(char lead, char trail) {
  return uint16_t(uint8_t(lead) | (uint8_t(trail) << 8));
}

// Case changes in place at single-byte positions of a NUL-terminated text; return the text.
char* toUpperAscii(char* text);
char* toLowerAscii(char* text);
std::string& toUpperAscii(std::string& text);
std::string& toLowerAscii(std::string& text);
// In place: katakana -> hiragana (except ヴ ヵ ヶ), full-width and ASCII A-Z -> a-z.
std::string& foldKanaCase(std::string& text);

int hasWildcard(const char* text);   // 1 when '*' or '?' occurs as a single byte
int usesSlashes(const char* text);   // 1 when there are at least as many '/' as '\'

// Searching and counting in the first `length` bytes; a double-byte character must lie wholly
// inside them to match. Indexes are byte offsets, -1 when absent.
int findChar(const char* text, size_t length, char c);
int findWideChar(const char* text, size_t length, uint16_t wide);
int countChar(const char* text, size_t length, char c);
int countWideChar(const char* text, size_t length, uint16_t wide);
// Index of the last '/' or '\' that is not the final byte; 0 when there is none.
int findLastSeparator(const char* text);

// In place: writes a terminator after the last non-blank byte (blank: tab, LF, CR, space) and
// returns a pointer to the first non-blank byte.
char* trimString(char* text);
// The range [first, last] (both indexes included; first > last is empty), trimmed: pointer to its
// first kept byte and its kept length in *length (may be 0).
const char* trimRange(const char* text, int first, int last, int* length);
// As trimRange, copied with a terminator into one per-thread 256-byte buffer (at most 255 bytes
// kept), which is returned; *length is the copied length.
const char* trimRangeCopy(const char* text, int first, int last, int* length);
// Our helper: the view without blanks at both ends.
std::string_view trimBlanks(std::string_view text);
// Our helper: copies text with a terminator into a field of `capacity` bytes, cut before the first
// character that does not fit whole (a lead byte is never left without its trail byte).
void copyWholeChars(char* field, size_t capacity, std::string_view text);

// Split at every separator in the first `length` bytes; the last piece runs from after the last
// separator to the text's terminator (so `text` must be NUL-terminated). Pieces are not trimmed;
// there is always one piece more than separators.
std::vector<std::string> splitByChar(const char* text, size_t length, char separator);
std::vector<std::string> splitByWideChar(const char* text, size_t length, uint16_t separator);
// Empty list for an empty text, else the above over the whole text.
std::vector<std::string> splitStringByChar(const char* text, char separator);
std::vector<std::string> splitStringByWideChar(const char* text, uint16_t separator);

// Argument splitting: separators inside '...' or "..." do not count; each piece is trimmed and
// keeps its quote characters. Length 0 gives an empty list, else separators + 1 pieces.
std::vector<std::string> splitArgs(const char* text, size_t length, char separator);
// As splitArgs, and an unquoted ';' or "//" ends the text (a trailing comment).
std::vector<std::string> splitArgsVector(const char* text, size_t length, char separator);
