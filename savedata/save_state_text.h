// Reading the save-state text: its lines by key (split honouring quotes, or raw for the lines whose
// texts the writer puts unquoted), values with defaults, bounded text copies and the path check.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/keyvalue.h"

// The values of one line; a value the line lacks reads as 0 or "".
class SaveValues {
 public:
  SaveValues() = default;
  explicit SaveValues(std::vector<std::string> values) : values_(std::move(values)) {}
  size_t size() const { return values_.size(); }
  const std::string& text(size_t i) const;  // value i counted from 0
  int32_t dec(size_t i) const;
  uint32_t udec(size_t i) const;
  uint32_t hex(size_t i) const;
  uint64_t base32(size_t i) const;
  float real(size_t i) const;  // finite, within +-1e7
  // A scale saved as a real (1 = 100 %) in whole percent, as its text gives it: "0.53" is 53.
  int32_t percent(size_t i) const;

 private:
  std::vector<std::string> values_;
};

class SaveText {
 public:
  SaveText(const char* text, size_t length);
  bool has(const std::string& key) const { return values_.count(key) != 0; }
  // The values split at "," outside quotes and trimmed (empty when the key is missing).
  SaveValues values(const std::string& key) const;
  // The values split at every "," (quotes are plain text there) and trimmed; with a count, the
  // surplus at the front is joined back into the first value (see joinLeadingPieces).
  SaveValues plainValues(const std::string& key, size_t count = 0) const;
  // The same pieces untrimmed, for joining back texts that held commas.
  std::vector<std::string> plainPieces(const std::string& key) const;
  // The line's value as written, trimmed ("" when the key is missing).
  std::string rawValue(const std::string& key) const;

 private:
  KeyValueMap values_;
  std::unordered_map<std::string, std::string> raw_;
};

// The pieces as written, with the surplus at the front joined back with "," into the first piece,
// so that exactly `count` remain (fewer pieces stay as they are).
std::vector<std::string> joinLeadingPieces(std::vector<std::string> pieces, size_t count);
// The same with the surplus joined into the piece at `at` and the ones after it.
std::vector<std::string> joinPiecesAt(std::vector<std::string> pieces, size_t at, size_t count);

// Font sizes a save may set (text sprites, the message and log text): larger ones are no text a
// screen can show and overflow the sizes computed from them.
constexpr int kMaxSavedFontSize = 4096;
inline bool isSavedFontSize(int size) { return size >= 0 && size <= kMaxSavedFontSize; }

// At most maxBytes of text, cut before a double-byte character that would not fit whole.
std::string cutSaveText(const std::string& text, size_t maxBytes);

// A path a save may name: relative, no ".." component (in any part of "path?base"), no drive.
bool isSafeSavePath(const std::string& path);
