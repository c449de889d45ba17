// The error log "Information.txt": every distinct report is written whole, and its repeats are
// folded into count lines at growing intervals, so a report raised in a loop cannot fill the disk.
#pragma once
#include <cstdint>
#include <string>

// Appends a report and a line feed to the log, or counts it when the same text is in the log
// already. A log that cannot be opened is skipped without a message.
void appendErrorLog(const std::string& text);
// Writes the count lines of the repeats not written yet (at the program's end).
void flushErrorLog();
// The log file was made anew: the reports it held are gone, so each is written whole once again.
void restartErrorLog();
// The line written below a report that came again `repeats` times in all since its text was written.
std::string repeatCountLine(uint64_t repeats);
