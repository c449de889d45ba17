// Splitting and reading the launcher's layout table.
#include "launcher/layout_table.h"

#include <cstring>

#include "launcher/launcher_archive.h"
#include "launcher/launcher_state.h"
#include "platform/os/path.h"

namespace launcher {
namespace {

bool isBlank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// Bytes of the character at i: two for a Shift-JIS lead byte that has its trail byte.
size_t characterLength(std::string_view text, size_t i) {
  // A trail byte can have the value of an ASCII character, so it must not be compared with a
  // separator. A lead byte that ends the text counts as one.
  return platform::isSjisLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
}

std::string segment(std::string_view text, size_t begin, size_t end) {
  // end is exclusive here but inclusive in trimBlank. Without the test, a separator at index 0
  // would make end - 1 wrap to the largest size_t, which trimBlank would clamp to the whole text.
  return end > begin ? trimBlank(text, begin, end - 1) : std::string();
}

}  // namespace

std::string trimBlank(std::string_view text, size_t first, size_t last) {
  if (text.empty() || first > last || first >= text.size()) return {};
  if (last >= text.size()) last = text.size() - 1;
  while (first <= last && isBlank(text[first])) ++first;
  while (last > first && isBlank(text[last])) --last;
  // In an all-blank range the first loop runs past last: two blanks leave first at 2 and last at
  // 1.
  if (first > last || isBlank(text[last])) return {};
  return std::string(text.substr(first, last - first + 1));
}

std::vector<std::string> splitTextQuoted(std::string_view text, char separator) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  char quote = 0;
  size_t begin = 0;
  for (size_t i = 0; i < text.size(); i += characterLength(text, i)) {
    const char c = text[i];
    if (quote) {
      // Only the same mark closes a span, so the other kind is plain text within it; an unclosed
      // mark keeps the rest as one line.
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == separator) {
      lines.push_back(segment(text, begin, i));
      begin = i + 1;
    }
  }
  // A separator at the end leaves an empty last line: "a\n" gives "a" and "".
  lines.push_back(segment(text, begin, text.size()));
  return lines;
}

std::vector<std::string> splitText(std::string_view text, char separator) {
  std::vector<std::string> fields;
  if (text.empty()) return fields;
  size_t begin = 0;
  for (size_t i = 0; i < text.size(); i += characterLength(text, i)) {
    if (text[i] != separator) continue;
    fields.emplace_back(text.substr(begin, i - begin));
    begin = i + 1;
  }
  fields.emplace_back(text.substr(begin));
  return fields;
}

int loadLauncherCsv(const char* path, std::vector<std::vector<std::string>>& rows, char separator,
                    size_t minColumns) {
  uint32_t size = 0;
  if (!loadFile(path, &g_pLauncherBuffer, &size, &g_nLauncherBufferSize)) return 0;
  g_pLauncherBuffer[size] = 0;
  // The table is a C text: a zero byte inside the file ends it.
  const char* data = reinterpret_cast<const char*>(g_pLauncherBuffer);
  const std::string_view text(data, strnlen(data, size));
  for (const std::string& line : splitTextQuoted(text, '\n')) {
    std::vector<std::string> fields = splitText(line, separator);
    // A blank line has no fields and becomes a row of empty texts, so row numbers still count it;
    // buildLauncherControls skips such rows.
    if (fields.size() < minColumns) fields.resize(minColumns);
    // The fields are copies, so a later load may overwrite the shared buffer.
    rows.push_back(std::move(fields));
  }
  return 1;
}

}  // namespace launcher
