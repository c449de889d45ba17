// Save-state text reading: the line index, the value accessors and the checks of saved texts.
#include "savedata/save_state_text.h"

#include <algorithm>
#include <cmath>

#include "core/convert.h"
#include "core/sjis.h"

namespace {

const std::string kEmpty;
constexpr float kSavedRealLimit = 1.0e7f;

// Raw value text by key, the last line of a key winning; the lines are found as the key-value
// reader finds them (a last line without its line feed does not count).
std::unordered_map<std::string, std::string> indexRawLines(const char* text, size_t length) {
  std::unordered_map<std::string, std::string> lines;
  size_t start = 0;
  while (start < length) {
    const int equals = findChar(text + start, length - start, '=');
    if (equals < 0) break;
    const size_t valueStart = start + size_t(equals) + 1;
    const int feed = findChar(text + valueStart, length - valueStart, '\n');
    if (feed < 0) break;
    std::string key(trimBlanks(std::string_view(text + start, size_t(equals))));
    lines[std::move(key)] = std::string(text + valueStart, size_t(feed));
    start = valueStart + size_t(feed) + 1;
  }
  return lines;
}

}  // namespace

const std::string& SaveValues::text(size_t i) const { return i < values_.size() ? values_[i] : kEmpty; }
int32_t SaveValues::dec(size_t i) const { return stoi10(text(i)); }
uint32_t SaveValues::udec(size_t i) const { return stol10(text(i)); }
uint32_t SaveValues::hex(size_t i) const { return stoi16(text(i)); }
uint64_t SaveValues::base32(size_t i) const { return stoll32(text(i)); }
float SaveValues::real(size_t i) const {
  // The engine turns positions and scales into integers (times 100 for percent): a value a script
  // could never have set, or no number at all, must not reach those conversions.
  const float value = stof10(text(i));
  if (!std::isfinite(value)) return 0.0f;
  return std::clamp(value, -kSavedRealLimit, kSavedRealLimit);
}

int32_t SaveValues::percent(size_t i) const {
  const double value = stod10(text(i));
  if (!std::isfinite(value)) return 0;
  // The saved text has six digits at most, so a percent that is no whole number lies well away
  // from one; nearer than that is only the product's rounding (0.53 * 100 = 53.000000000000007).
  const double p = std::clamp(value, double(-kSavedRealLimit), double(kSavedRealLimit)) * 100.0;
  const double whole = std::nearbyint(p);
  return int32_t(std::fabs(p - whole) < 1.0e-6 ? whole : std::trunc(p));
}

SaveText::SaveText(const char* text, size_t length)
    : values_(parseKeyValueText(text, length)), raw_(indexRawLines(text, length)) {}

SaveValues SaveText::values(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? SaveValues() : SaveValues(it->second);
}

std::vector<std::string> SaveText::plainPieces(const std::string& key) const {
  auto it = raw_.find(key);
  if (it == raw_.end()) return {};
  return splitByChar(it->second.c_str(), it->second.size(), ',');
}

SaveValues SaveText::plainValues(const std::string& key, size_t count) const {
  std::vector<std::string> values = joinLeadingPieces(plainPieces(key), count);
  for (std::string& v : values) v = std::string(trimBlanks(v));
  return SaveValues(std::move(values));
}

std::string SaveText::rawValue(const std::string& key) const {
  auto it = raw_.find(key);
  return it == raw_.end() ? std::string() : std::string(trimBlanks(it->second));
}

std::vector<std::string> joinLeadingPieces(std::vector<std::string> pieces, size_t count) {
  return joinPiecesAt(std::move(pieces), 0, count);
}

std::vector<std::string> joinPiecesAt(std::vector<std::string> pieces, size_t at, size_t count) {
  if (count == 0 || pieces.size() <= count || at >= count) return pieces;
  const size_t surplus = pieces.size() - count;
  for (size_t i = at + 1; i <= at + surplus; ++i) pieces[at] += "," + pieces[i];
  pieces.erase(pieces.begin() + long(at) + 1, pieces.begin() + long(at) + 1 + long(surplus));
  return pieces;
}

std::string cutSaveText(const std::string& text, size_t maxBytes) {
  size_t n = 0;
  while (n < text.size()) {
    const size_t step = isSjisLead(text[n]) && n + 1 < text.size() ? 2 : 1;
    if (n + step > maxBytes) break;
    n += step;
  }
  return text.substr(0, n);
}

bool isSafeSavePath(const std::string& path) {
  if (path.empty() || path[0] == '/' || path[0] == '\\') return false;
  if (path.find('\0') != std::string::npos) return false;
  // A component ends at either separator or at the '?' of a difference image's base name.
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    const bool end = i == path.size();
    if (!end && isSjisLead(path[i]) && i + 1 < path.size()) {
      ++i;
      continue;
    }
    if (!end && path[i] == ':') return false;
    if (end || path[i] == '/' || path[i] == '\\' || path[i] == '?') {
      const std::string_view part(path.data() + start, i - start);
      if (trimBlanks(part) == "..") return false;
      if (!end && path[i] == '?' && i + 1 < path.size() && (path[i + 1] == '/' || path[i + 1] == '\\'))
        return false;
      start = i + 1;
    }
  }
  return true;
}
