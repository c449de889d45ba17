// printf-style formatting into a std::string: measured first, then written in one piece.
#include "core/format_text.h"

#include <cstdio>

std::string formatTextV(const char* format, va_list args) {
  va_list measure;
  va_copy(measure, args);
  // The measuring pass walks its own copy, because vsnprintf uses up a va_list and args is still
  // needed for the writing pass.
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length <= 0) return {};
  // One extra byte holds the terminator vsnprintf writes; the resize below drops it.
  std::string text(size_t(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(size_t(length));
  return text;
}

std::string formatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = formatTextV(format, args);
  va_end(args);
  return text;
}
