// printf-style formatting into a std::string, whatever the length of the result.
#pragma once
#include <cstdarg>
#include <string>

// The formatted text; empty when the format fails. args is consumed.
std::string formatTextV(const char* format, va_list args);
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
