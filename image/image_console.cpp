// Console output of the image library's diagnostics.
#include "image/image_console.h"

#include <cstdarg>
#include <cstdio>

void printImageConsole(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stdout, format, args);
  va_end(args);
  std::fflush(stdout);
}
