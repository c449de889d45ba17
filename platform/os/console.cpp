// Console output converted to UTF-8 at the boundary.
#include "platform/os/console.h"

#include <cstdio>

#include "platform/os/text_encoding.h"

namespace platform {

// A line that cannot be written (its reader has gone: SIGPIPE is ignored) is dropped: stdio empties
// its buffer at the failed write and tries the next line anew.
void writeConsole(std::string_view sjisText) {
  std::string utf8 = sjisToUtf8(sjisText);
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
}

bool attachConsole() {
  std::fflush(stdout);
  return true;
}

void detachConsole() { std::fflush(stdout); }

}  // namespace platform
