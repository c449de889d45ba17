// Console output of the image library's diagnostics, through the platform console like every other
// console line (Shift-JIS inside, UTF-8 on the terminal).
#include "image/image_console.h"

#include <cstdarg>
#include <string>

#include "core/error_report.h"
#include "core/format_text.h"
#include "platform/os/console.h"

void printImageConsole(const char* format, ...) {
  if (reportsWithheld()) return;
  va_list args;
  va_start(args, format);
  const std::string text = formatTextV(format, args);
  va_end(args);
  if (!text.empty()) platform::writeConsole(text);
}
