// The error log: distinct reports written whole, repeats folded into count lines (the rule the
// printed boxes share), and the run's lines written again when the file is made anew.
#include "core/error_log.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/error_report.h"
#include "core/file_access.h"
#include "platform/os/file_system.h"
#include "platform/os/repeat_fold.h"
#include "platform/os/text_encoding.h"

namespace {

// The bytes of the run's first lines kept to be written again when the log is made anew; the
// lines after them are only counted (the first reports tell the cause of the later).
constexpr size_t kRunLinesKept = 1u << 20;

struct LogState {
  std::mutex mutex;
  std::string path;  // the file the memory below belongs to
  // The reports written to the file at `path` and their repeats not written yet.
  platform::RepeatFold fold;
  long end = -1;  // the file's size after our last write: another writer's lines make it differ
  // The first lines this run wrote to the file at `path`, in order, up to kRunLinesKept bytes, and
  // the number of lines after them.
  std::vector<std::string> runLines;
  size_t runBytes = 0;
  uint64_t runLinesLeftOut = 0;
};

void flushAtExit() { flushErrorLog(); }

std::atomic<bool> g_lossSaid{false};

// The log loses what comes from here on (it cannot be opened or written): said on standard error,
// where the user who started the program looks, once a run, since the log cannot tell it itself.
void sayLogLost(const std::string& path, int error) {
  if (g_lossSaid.exchange(true)) return;
  const std::string text =
      platform::sjisToUtf8(path + " に書き込めませんでした。ここから後の記録は欠けています(") + std::strerror(error) + ")\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

// Flushes what was written to the log; false when it failed (said as above).
bool flushLogStream(std::FILE* f, const std::string& path) {
  if (std::fflush(f) == 0 && !std::ferror(f)) return true;
  sayLogLost(path, errno);
  return false;
}

// Opens the log for appending; a log that cannot be made (a read-only folder, a folder of its name)
// is said as a failed write is.
FilePtr openForAppending(const std::string& path) {
  FilePtr f(platform::openStream(path, "a"));
  if (!f) sayLogLost(path, errno);
  return f;
}

LogState& logState() {
  static LogState s;
  // Registered after the state is made, so it runs before the state is destroyed: every program
  // writes the counts it still owes when it ends normally.
  static const bool registered = std::atexit(&flushAtExit) == 0;
  (void)registered;
  return s;
}

void forget(LogState& s) {
  s.fold.forget();
  s.end = -1;
}

void forgetRunLines(LogState& s) {
  s.runLines.clear();
  s.runBytes = 0;
  s.runLinesLeftOut = 0;
}

void writeLine(std::FILE* f, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), f);
  std::fputc('\n', f);
}

// A report's text or a count line, kept for the file made anew.
void writeText(LogState& s, std::FILE* f, const std::string& text) {
  writeLine(f, text);
  if (s.runLinesLeftOut || s.runBytes + text.size() + 1 > kRunLinesKept) {
    ++s.runLinesLeftOut;
    return;
  }
  s.runLines.push_back(text);
  s.runBytes += text.size() + 1;
}

// The fold's writer to the open log.
platform::RepeatFold::Writer logWriter(LogState& s, std::FILE* f) {
  return [&s, f](const std::string& line) { writeText(s, f, line); };
}

void closeLog(LogState& s, FilePtr f) {
  if (flushLogStream(f.get(), s.path)) {
    s.end = std::ftell(f.get());
    return;
  }
  // What the file ends with is unknown (a full disk took part of it or none): the next count line
  // writes its report whole above it, so it never sits under a report the log lost.
  s.fold.losePlace();
  s.end = -1;
}

// Opens a log for appending and notes whether anything else wrote to it since our last line.
FilePtr openAt(LogState& s, const std::string& path) {
  FilePtr f = openForAppending(path);
  if (!f) return nullptr;
  std::fseek(f.get(), 0, SEEK_END);
  const long size = std::ftell(f.get());
  if (size < s.end) forget(s);  // cut or made anew: the reports it held are gone
  if (size != s.end) s.fold.losePlace();
  return f;
}

// The counts still owed, written under their reports in the file they were logged to; a file that
// is gone is not made again for them.
void writeCountsOwed(LogState& s) {
  if (s.fold.empty() || platform::pathKind(s.path) != platform::PathKind::File) return;
  if (FilePtr f = openAt(s, s.path)) {
    s.fold.writeOwed(logWriter(s, f.get()));
    closeLog(s, std::move(f));
  }
}

// The log as the reports go now: a new save folder's file starts a new memory.
FilePtr openLog(LogState& s) {
  const std::string path = errorLogPath();
  if (path != s.path) {
    writeCountsOwed(s);
    forget(s);
    forgetRunLines(s);
    s.path = path;
  }
  return openAt(s, path);
}

}  // namespace

void appendErrorLog(const std::string& text) {
  LogState& s = logState();
  std::lock_guard lock(s.mutex);
  FilePtr f = openLog(s);
  if (!f) return;
  s.fold.add(text, logWriter(s, f.get()));
  closeLog(s, std::move(f));
}

void flushErrorLog() {
  LogState& s = logState();
  std::lock_guard lock(s.mutex);
  writeCountsOwed(s);
}

void restartErrorLog() {
  LogState& s = logState();
  std::lock_guard lock(s.mutex);
  forget(s);
  const std::string path = errorLogPath();
  if (path != s.path) {
    forgetRunLines(s);
    s.path = path;
    return;
  }
  if (s.runLines.empty()) return;
  FilePtr f = openForAppending(path);
  if (!f) return;
  for (const std::string& line : s.runLines) writeLine(f.get(), line);
  if (s.runLinesLeftOut)
    writeLine(f.get(), "(この実行の報告のうち " + std::to_string(s.runLinesLeftOut) + " 行は記録が大きすぎるため省きました)");
  closeLog(s, std::move(f));
}

void startErrorLogRun() {
  LogState& s = logState();
  std::lock_guard lock(s.mutex);
  forgetRunLines(s);
  g_lossSaid = false;
}

LogAppender::LogAppender(const std::string& path) : file_(openForAppending(path)), path_(path) {}

LogAppender::~LogAppender() {
  if (file_) (void)flushLogStream(file_.get(), path_);
}
