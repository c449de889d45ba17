// The error log "Information.txt": every distinct report is written whole, and its repeats are
// folded into count lines at growing intervals (platform::RepeatFold, as the printed boxes are),
// so a report raised in a loop cannot fill the disk.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/file_access.h"

// Appends a report and a line feed to the log, or counts it when the same text is in the log
// already. A log that cannot be opened or written is skipped, and said once a run on standard error.
void appendErrorLog(const std::string& text);
// Writes the count lines of the repeats not written yet (at the program's end).
void flushErrorLog();
// The log file was made anew (its new first lines written): the report and count lines this run
// wrote to it before follow again, in their order, and each report's next repeat is written whole.
void restartErrorLog();
// A run begins: the lines of an earlier run in the same process are not written again, and a log
// that fails is said again.
void startErrorLogRun();

// A stream appending to the log file for the writers beside the reports (the system report, the
// screen's settings lines). A log that cannot be opened, or a write that fails (a file-size limit, a
// full disk), cuts the log short; since the log cannot tell it, the first such failure of a run is
// said on standard error.
class LogAppender {
 public:
  explicit LogAppender(const std::string& path);
  ~LogAppender();
  LogAppender(const LogAppender&) = delete;
  LogAppender& operator=(const LogAppender&) = delete;
  std::FILE* get() const { return file_.get(); }
  explicit operator bool() const { return file_ != nullptr; }

 private:
  FilePtr file_;
  std::string path_;
};
