// The launcher's layout table: Shift-JIS text split into lines at line feeds outside quoted spans,
// each line into fields at every separator, rows padded to a least column count.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

// Lines of the text split at the separator outside spans quoted by '"' or '\'' (the quotes stay),
// double-byte characters stepped over whole; each line trimmed. An empty text gives no line.
std::vector<std::string> splitTextQuoted(std::string_view text, char separator);
// Fields of the text split at every separator (quotes mean nothing here), not trimmed. An empty
// text gives no field.
std::vector<std::string> splitText(std::string_view text, char separator);
// The bytes first..last (inclusive) without leading and trailing tabs, line feeds, carriage
// returns and blanks; empty when first > last.
std::string trimBlank(std::string_view text, size_t first, size_t last);
// Reads the table (through the launcher's archive or its folder) and appends its rows, each padded
// with empty texts to minColumns. 1, or 0 when the file cannot be read (reported).
int loadLauncherCsv(const char* path, std::vector<std::vector<std::string>>& rows, char separator,
                    size_t minColumns);

}  // namespace launcher
