// The system report: "Information.txt" rewritten with a description of the machine each time the
// display is set up; the renderer and the error report append their lines to the same file.
#pragma once
#include <cstdint>
#include <string>

// Free physical memory and video memory as the last report found them (0 before any report).
extern int g_nFreeMemoryMB;
extern int g_nVideoMemoryMB;

// Rewrites the report; 0 when it was written, else -1 (the caller ignores it).
int writeSystemReport();
// Full path of "Information.txt": the error report's log file.
std::string getInformationPath();
// Appends formatted text to "Information.txt"; a file that cannot be opened drops the text.
void appendInformation(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Colour depth in bits from a colour count: the halvings that bring it down to 1.
int colorDepthFromCount(uint64_t colours);
