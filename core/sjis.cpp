// Shift-JIS text routines and the character-class table they and the interpreter share.
#include "core/sjis.h"

#include <algorithm>
#include <cstring>

namespace {

using ClassRows = std::array<std::array<uint8_t, 256>, kCharClassCount>;

// Both ends are included. The counter is an int, so a range ending at 255 finishes; a byte-sized
// counter would wrap to 0 and loop forever.
constexpr void setRange(ClassRows& rows, CharClass row, int from, int to) {
  for (int b = from; b <= to; ++b) rows[row][b] = 1;
}

// Starts from all zeros and sets ranges to 1, so ranges may overlap freely. The order matters only
// for the not-blank row, which is filled whole and then cleared in four places.
constexpr ClassRows makeClassRows() {
  ClassRows rows{};
  setRange(rows, kClassNumber, '.', '.');
  setRange(rows, kClassNumber, '0', '9');
  setRange(rows, kClassHexDigit, '0', '9');
  setRange(rows, kClassHexDigit, 'A', 'F');
  setRange(rows, kClassHexDigit, 'a', 'f');
  setRange(rows, kClassLetter, 'A', 'Z');
  setRange(rows, kClassLetter, 'a', 'z');
  for (CharClass row : {kClassName, kClassIdentifier, kClassLabel}) {
    setRange(rows, row, '.', '.');
    setRange(rows, row, '0', '9');
    // 0x40 is '@', directly before 'A' (0x41), so one range covers '@' and the capitals.
    setRange(rows, row, 0x40, 0x5A);
    setRange(rows, row, '_', '_');
    setRange(rows, row, 'a', 'z');
  }
  setRange(rows, kClassIdentifier, '-', '-');
  // These bytes lie between the two lead ranges 0x81-0x9F and 0xE0-0xFC, so each is a single-byte
  // character and never begins a pair.
  setRange(rows, kClassLabel, 0xA1, 0xDF);
  setRange(rows, kClassUpper, 'A', 'Z');
  setRange(rows, kClassLower, 'a', 'z');
  setRange(rows, kClassSjisLead, 0x81, 0x9F);
  setRange(rows, kClassSjisLead, 0xE0, 0xFC);
  setRange(rows, kClassNotBlank, 0, 255);
  // Must follow the full fill above. NUL keeps its 1, so a terminator does not count as blank.
  for (int b : {0x09, 0x0A, 0x0D, 0x20}) rows[kClassNotBlank][b] = 0;
  setRange(rows, kClassBlank, 0x09, 0x09);
  setRange(rows, kClassBlank, 0x20, 0x20);
  setRange(rows, kClassStatementEnd, 0, 0);
  setRange(rows, kClassStatementEnd, '*', '*');
  return rows;
}

// Uses the not-blank row, so LF and CR count as blank here, while kClassBlank holds only tab and
// space.
bool isBlank(char c) { return !isCharClass(kClassNotBlank, c); }

// Length of the character at text[i] within the first `length` bytes: 2 for a lead byte whose trail
// is inside, else 1 (a lead byte in the last position stands alone).
size_t charLength(const char* text, size_t i, size_t length) {
  return isSjisLead(text[i]) && i + 1 < length ? 2 : 1;
}

// Same for a NUL-terminated text: a lead byte before the terminator stands alone.
size_t charLength(const char* text) { return isSjisLead(text[0]) && text[1] != '\0' ? 2 : 1; }

template <typename Change>
char* changeSingleBytes(char* text, Change change) {
  // The step is measured after the change. That works because the case changes turn letters into
  // letters, never into a lead byte, so the length stays 1. For the bytes 0x83 0x61 the trail,
  // which equals 'a', is stepped over untouched.
  for (char* p = text; *p; p += charLength(p))
    if (!isSjisLead(*p)) *p = change(*p);
  return text;
}

template <typename Change>
std::string& changeSingleBytes(std::string& text, Change change) {
  // Bounded by size(), so a NUL inside the string does not end the walk as it does in the char*
  // form.
  for (size_t i = 0; i < text.size(); i += charLength(text.data(), i, text.size()))
    if (!isSjisLead(text[i])) text[i] = change(text[i]);
  return text;
}

char upper(char c) { return isCharClass(kClassLower, c) ? char(c - 0x20) : c; }
char lower(char c) { return isCharClass(kClassUpper, c) ? char(c + 0x20) : c; }

// Calls match with the offset and length of each whole character. onMatch returns true to go on
// and false to stop the walk.
template <typename Match, typename OnMatch>
void forEachMatch(const char* text, size_t length, Match match, OnMatch onMatch) {
  for (size_t i = 0; i < length;) {
    size_t n = charLength(text, i, length);
    if (match(i, n) && !onMatch(i)) return;
    i += n;
  }
}

auto matchByte(const char* text, char c) {
  // The n == 1 test keeps a double-byte character from matching through its lead byte; its trail
  // byte is never offered as a start.
  return [text, c](size_t i, size_t n) { return n == 1 && text[i] == c; };
}

auto matchWide(const char* text, uint16_t wide) {
  return [text, wide](size_t i, size_t n) {
    // The wanted value has the lead in its low byte: the bytes 0x81 0x7C match 0x7C81, not 0x817C.
    return n == 2 && wideCharValue(text[i], text[i + 1]) == wide;
  };
}

template <typename Match>
int findFirst(const char* text, size_t length, Match match) {
  int found = -1;
  forEachMatch(text, length, match, [&](size_t i) { found = int(i); return false; });
  return found;
}

template <typename Match>
int countAll(const char* text, size_t length, Match match) {
  int count = 0;
  forEachMatch(text, length, match, [&](size_t) { ++count; return true; });
  return count;
}

// Pieces between separators of `width` bytes; the last runs to the terminator.
template <typename Match>
std::vector<std::string> splitAt(const char* text, size_t length, size_t width, Match match) {
  std::vector<std::string> pieces;
  size_t start = 0;
  // For "a,,b" the matches at 1 and 2 add "a" and an empty piece, leaving start at 3 for the final
  // "b".
  forEachMatch(text, length, match, [&](size_t i) {
    pieces.emplace_back(text + start, i - start);
    start = i + width;
    return true;
  });
  // Built from the pointer alone, so it reads up to the NUL even when length ends earlier: "a,b,c"
  // with length 3 gives "a" and "b,c".
  pieces.emplace_back(text + start);
  return pieces;
}

std::vector<std::string> splitQuoted(const char* text, size_t length, char separator,
                                     bool commentEnds) {
  std::vector<std::string> pieces;
  if (length == 0) return pieces;
  auto addPiece = [&](size_t from, size_t to) {
    pieces.emplace_back(trimBlanks(std::string_view(text + from, to - from)));
  };
  // Holds the quote character that is open, or 0. Only the same character closes it, so the
  // apostrophe in "it's" is plain text. A quote left open hides all later separators and comment
  // marks.
  char quote = 0;
  size_t start = 0;
  size_t end = length;
  for (size_t i = 0; i < length;) {
    size_t n = charLength(text, i, length);
    if (n == 1) {
      char c = text[i];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (commentEnds && (c == ';' || (c == '/' && i + 1 < length && text[i + 1] == '/'))) {
        // Cuts the last piece before the comment: "1, 2 // x" stops at offset 5 and gives "1" and
        // "2".
        end = i;
        break;
      } else if (c == separator) {
        addPiece(start, i);
        start = i + 1;
      }
    }
    i += n;
  }
  // Runs even when nothing follows the last separator, so "a," gives "a" and an empty piece, and a
  // text of blanks gives one empty piece.
  addPiece(start, end);
  return pieces;
}

}  // namespace

// constinit forces the table to be built at compile time, so initialisers of other globals can
// already use it.
constinit const ClassRows g_charClass = makeClassRows();

char* toUpperAscii(char* text) { return changeSingleBytes(text, upper); }
char* toLowerAscii(char* text) { return changeSingleBytes(text, lower); }
std::string& toUpperAscii(std::string& text) { return changeSingleBytes(text, upper); }
std::string& toLowerAscii(std::string& text) { return changeSingleBytes(text, lower); }

std::string& foldKanaCase(std::string& text) {
  for (size_t i = 0; i < text.size();) {
    size_t n = charLength(text.data(), i, text.size());
    uint8_t lead = uint8_t(text[i]);
    if (n == 2) {
      uint8_t trail = uint8_t(text[i + 1]);
      // For example 0x83 0x41 becomes 0x82 0xA0.
      if (lead == 0x83 && trail >= 0x40 && trail <= 0x7E) {  // ァ-ミ -> ぁ-み
        text[i] = char(0x82);
        text[i + 1] = char(trail + 0x5F);
      } else if (lead == 0x83 && trail >= 0x80 && trail <= 0x93) {  // ム-ン -> む-ん
        // Shift-JIS skips 0x7F as a trail byte, so the offset drops by one here to keep the
        // results contiguous: 0x7E + 0x5F = 0xDD, then 0x80 + 0x5E = 0xDE.
        text[i] = char(0x82);
        text[i + 1] = char(trail + 0x5E);
      } else if (lead == 0x82 && trail >= 0x60 && trail <= 0x79) {
        // Ａ-Ｚ (0x8260-0x8279) -> ａ-ｚ (0x8281-0x829A): 0x21 apart, not 0x20, or Ａ and ａ
        // would never compare equal.
        text[i + 1] = char(trail + 0x21);
      }
    } else {
      text[i] = lower(text[i]);
    }
    i += n;
  }
  return text;
}

int hasWildcard(const char* text) {
  for (const char* p = text; *p; p += charLength(p))
    if (*p == '*' || *p == '?') return 1;
  return 0;
}

int usesSlashes(const char* text) {
  int slashes = 0, backslashes = 0;
  for (const char* p = text; *p; p += charLength(p)) {
    if (*p == '/') ++slashes;
    if (*p == '\\') ++backslashes;
  }
  // A tie counts as slashes, so a path without separators gives 1.
  return slashes >= backslashes ? 1 : 0;
}

int findChar(const char* text, size_t length, char c) {
  return findFirst(text, length, matchByte(text, c));
}
int findWideChar(const char* text, size_t length, uint16_t wide) {
  return findFirst(text, length, matchWide(text, wide));
}
int countChar(const char* text, size_t length, char c) {
  return countAll(text, length, matchByte(text, c));
}
int countWideChar(const char* text, size_t length, uint16_t wide) {
  return countAll(text, length, matchWide(text, wide));
}

int findLastSeparator(const char* text) {
  int found = 0;
  // The p[1] test passes over a trailing separator: "a/b/" gives 1, not 3. A separator at index 0
  // gives the same 0 as none.
  for (const char* p = text; *p; p += charLength(p))
    if ((*p == '/' || *p == '\\') && p[1] != '\0') found = int(p - text);
  return found;
}

char* trimString(char* text) {
  char* first = text;
  while (*first && isBlank(*first)) ++first;
  // The backward scan may go byte by byte, because the blank values all lie below 0x40, where
  // Shift-JIS trail bytes begin.
  char* end = first + std::strlen(first);
  while (end > first && isBlank(end[-1])) --end;
  *end = '\0';
  // May point past the start of the buffer, so an owner must keep the original pointer to free it.
  return first;
}

std::string_view trimBlanks(std::string_view text) {
  size_t first = 0, end = text.size();
  while (first < end && isBlank(text[first])) ++first;
  while (end > first && isBlank(text[end - 1])) --end;
  // The view still points into the caller's text, even when empty; trimRange relies on this for
  // its returned pointer.
  return text.substr(first, end - first);
}

void copyWholeChars(char* field, size_t capacity, std::string_view text) {
  if (!field || capacity == 0) return;
  size_t n = 0;
  // Strictly less, so that a byte remains for the terminator.
  if (text.size() < capacity) {
    n = text.size();
  } else {
    // Walks from the start, since a byte alone does not tell whether it is a lead or a trail. With
    // capacity 4 and 'a' 'b' 0x83 0x41, the pair would need 4 bytes where 3 are free, so only "ab"
    // is kept.
    for (size_t step = 1; n < text.size(); n += step) {
      step = isSjisLead(text[n]) && n + 1 < text.size() ? 2 : 1;
      if (n + step > capacity - 1) break;
    }
  }
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

const char* trimRange(const char* text, int first, int last, int* length) {
  first = std::max(first, 0);
  // The caller must keep last inside the text, as its length is not known here. First -3 and last
  // 1 become the two bytes 0 and 1.
  int count = last >= first ? last - first + 1 : 0;
  std::string_view kept = trimBlanks(std::string_view(text + first, size_t(count)));
  if (length) *length = int(kept.size());
  return kept.data();
}

const char* trimRangeCopy(const char* text, int first, int last, int* length) {
  // The next call on the same thread overwrites the result, so copy it before calling again.
  thread_local char buffer[256];
  int kept = 0;
  const char* from = trimRange(text, first, last, &kept);
  kept = std::min(kept, int(sizeof buffer) - 1);
  std::memcpy(buffer, from, size_t(kept));
  buffer[kept] = '\0';
  if (length) *length = kept;
  return buffer;
}

std::vector<std::string> splitByChar(const char* text, size_t length, char separator) {
  return splitAt(text, length, 1, matchByte(text, separator));
}

std::vector<std::string> splitByWideChar(const char* text, size_t length, uint16_t separator) {
  // The width 2 must agree with the matcher, or the next piece would begin with the separator's
  // trail byte.
  return splitAt(text, length, 2, matchWide(text, separator));
}

std::vector<std::string> splitStringByChar(const char* text, char separator) {
  // Without this test an empty text would give one empty piece instead of an empty list.
  if (*text == '\0') return {};
  return splitByChar(text, std::strlen(text), separator);
}

std::vector<std::string> splitStringByWideChar(const char* text, uint16_t separator) {
  if (*text == '\0') return {};
  return splitByWideChar(text, std::strlen(text), separator);
}

std::vector<std::string> splitArgs(const char* text, size_t length, char separator) {
  return splitQuoted(text, length, separator, false);
}

std::vector<std::string> splitArgsVector(const char* text, size_t length, char separator) {
  return splitQuoted(text, length, separator, true);
}
