// Files the engine wrote through the data-file container, read back.
#include "support/setting_lines.h"

#include <cstdint>

#include "core/file_access.h"
#include "savedata/data_container.h"

// Unpacks a file through the data container and looks up single settings in its text; the loaded
// block is copied into a string, then freed here.
std::optional<std::string> containerText(const std::string& path) {
  uint8_t* block = nullptr;
  uint32_t n = 0;
  if (loadDataZlib(path.c_str(), 1, &block, &n) != 0) return std::nullopt;
  std::string text(reinterpret_cast<char*>(block), n);
  freeMemory(block);
  return text;
}

std::string settingInFile(const std::string& path, const std::string& key) {
  const std::optional<std::string> text = containerText(path);
  if (!text) return "<no file>";
  // The added line break lets a key on the first line match, and keeps "b" from matching inside
  // "ab = 1".
  const std::string file = "\n" + *text;
  const size_t at = file.find("\n" + key + " = ");
  if (at == std::string::npos) return "<none>";
  const size_t from = at + key.size() + 4;
  // With no line end after the value, the count is huge and substr stops at the end of the text.
  return file.substr(from, file.find_first_of("\r\n", from) - from);
}
