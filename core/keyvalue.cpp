// Key-value parser: finds single-byte '=' and line feeds, stepping over double-byte characters.
// Keys and values are held in strings of any length (the files are edited by users).
#include "core/keyvalue.h"

#include "core/sjis.h"

namespace {

// Index of the next single-byte `c` at or after `from`, or `length`.
size_t findNext(const char* text, size_t from, size_t length, char c) {
  for (size_t i = from; i < length; i += isSjisLead(text[i]) && i + 1 < length ? 2 : 1)
    if (text[i] == c) return i;
  return length;
}

}  // namespace

KeyValueMap parseKeyValueText(const char* text, size_t length) {
  KeyValueMap map;
  size_t keyStart = 0;
  while (keyStart < length) {
    size_t equals = findNext(text, keyStart, length, '=');
    if (equals == length) break;
    size_t lineEnd = findNext(text, equals + 1, length, '\n');
    if (lineEnd == length) break;  // the last line needs its line feed
    std::string key(trimBlanks(std::string_view(text + keyStart, equals - keyStart)));
    std::vector<std::string> values = splitArgs(text + equals + 1, lineEnd - equals - 1, ',');
    if (values.empty()) values.emplace_back();
    map[std::move(key)] = std::move(values);
    keyStart = lineEnd + 1;
  }
  return map;
}
