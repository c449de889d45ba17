// Console output of the image library's diagnostics, through the platform console like every other
// console line (Shift-JIS inside, UTF-8 on the terminal).
#include "image/image_console.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/os/console.h"

void printImageConsole(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list measure;
  va_copy(measure, args);
  const int n = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (n > 0) {
    std::string text(size_t(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(size_t(n));
    platform::writeConsole(text);
  }
  va_end(args);
}
