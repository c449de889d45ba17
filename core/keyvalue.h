// Key-value parser for the settings and save texts: lines of "key = value, value, ...".
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Key -> its trimmed values (a key that was read has at least one, possibly empty, value).
using KeyValueMap = std::unordered_map<std::string, std::vector<std::string>>;

// The last line of a key wins; '=' inside a value stays in it; quoted commas do not split; a line
// without '=' joins the next key; a last line without a line feed is dropped.
KeyValueMap parseKeyValueText(const char* text, size_t length);
inline KeyValueMap parseKeyValueText(std::string_view text) {
  return parseKeyValueText(text.data(), text.size());
}
