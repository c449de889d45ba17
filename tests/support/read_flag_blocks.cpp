// Counting the read marks of a read flags file (see read_flag_blocks.h).
#include "support/read_flag_blocks.h"

#include <algorithm>
#include <cstdint>

#include "core/file_access.h"
#include "savedata/data_container.h"

int readFlagBlocks(const std::string& path) {
  uint8_t* buffer = nullptr;
  uint32_t length = 0;
  if (loadDataZlib(path.c_str(), 1, &buffer, &length) != 0) return -1;
  const std::string text(reinterpret_cast<const char*>(buffer), length);
  freeMemory(buffer);
  int read = 0;
  // Each line: "S", the script's identity, "=" and a digit per text block.
  for (size_t line = 0; line < text.size();) {
    const size_t end = std::min(text.find('\n', line), text.size());
    const size_t eq = text.find('=', line);
    if (eq < end) read += int(std::count(text.begin() + long(eq) + 1, text.begin() + long(end), '1'));
    line = end + 1;
  }
  return read;
}
