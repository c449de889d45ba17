// The console: standard output, where texts (Shift-JIS inside the program) are written as UTF-8.
#pragma once
#include <string_view>

namespace platform {

// Writes the text as UTF-8 to standard output and flushes it.
void writeConsole(std::string_view sjisText);
// A Linux program started from a terminal already writes to it: attaching only flushes.
bool attachConsole();
void detachConsole();

}  // namespace platform
