// The error log: distinct reports written whole, repeats counted and written as one line after 10,
// 100, 1000... repeats (then every 100,000), or when another report comes. Each line gives the
// total of repeats since the report's text above it, so the last one is the count.
#include "core/error_log.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/error_report.h"
#include "core/file_access.h"
#include "platform/os/file_system.h"
#include "platform/os/text_encoding.h"

namespace {

constexpr uint64_t kFirstCountLine = 10;
// Past this the count lines stop spreading out: an unattended loop still shows in the log that it
// goes on, at about one line in half an hour of 60 repeats a second.
constexpr uint64_t kLongestInterval = 100000;
// Reports remembered for folding; past it the memory starts again (a repeat is then written whole
// once more, so nothing is lost, only folded less).
constexpr size_t kReportsRemembered = 4096;
// The bytes of the run's first lines kept to be written again when the log is made anew; the
// lines after them are only counted (the first reports tell the cause of the later).
constexpr size_t kRunLinesKept = 1u << 20;

struct Repeats {
  uint64_t unwritten = 0;  // times the report came since its text or its last count line was written
  uint64_t counted = 0;    // repeats the count lines under its last written text have told
  uint64_t total = 0;      // repeats since its text was first written
  uint64_t nextLine = kFirstCountLine;  // the total at which a count line is written
};

struct LogState {
  std::mutex mutex;
  std::string path;  // the file the memory below belongs to
  std::unordered_map<std::string, Repeats> seen;
  // The report whose text or count line ends the file ("the report above"); null when other lines
  // came after it. Points at a key of `seen` (node keys stay put).
  const std::string* last = nullptr;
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
  s.seen.clear();
  s.last = nullptr;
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

// Writes the repeats owed: a count line under the report it counts, with the total since the
// report's text. When other lines came after the report, one of the repeats is written whole first
// and the total starts again under it, so the line still sits under its report. Every repeat is
// thus either a text in the log or within the last count line under the nearest text above it.
void writeCount(LogState& s, std::FILE* f, const std::string& text, Repeats& r) {
  uint64_t owed = r.unwritten;
  if (owed == 0) return;
  if (s.last != &text) {
    writeText(s, f, text);
    --owed;
    r.counted = 0;
  }
  if (owed) {
    r.counted += owed;
    writeText(s, f, repeatCountLine(r.counted));
  }
  r.unwritten = 0;
  s.last = &text;
}

void writeAllCounts(LogState& s, std::FILE* f) {
  for (auto& [text, r] : s.seen) writeCount(s, f, text, r);
}

void closeLog(LogState& s, FilePtr f) {
  if (flushLogStream(f.get(), s.path)) {
    s.end = std::ftell(f.get());
    return;
  }
  // What the file ends with is unknown (a full disk took part of it or none): the next count line
  // writes its report whole above it, so it never sits under a report the log lost.
  s.last = nullptr;
  s.end = -1;
}

// Opens a log for appending and notes whether anything else wrote to it since our last line.
FilePtr openAt(LogState& s, const std::string& path) {
  FilePtr f = openForAppending(path);
  if (!f) return nullptr;
  std::fseek(f.get(), 0, SEEK_END);
  const long size = std::ftell(f.get());
  if (size < s.end) forget(s);  // cut or made anew: the reports it held are gone
  if (size != s.end) s.last = nullptr;
  return f;
}

// The counts still owed, written under their reports in the file they were logged to; a file that
// is gone is not made again for them.
void writeCountsOwed(LogState& s) {
  if (s.seen.empty() || platform::pathKind(s.path) != platform::PathKind::File) return;
  if (FilePtr f = openAt(s, s.path)) {
    writeAllCounts(s, f.get());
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

std::string repeatCountLine(uint64_t repeats) {
  return "(上の報告はこのあと計 " + std::to_string(repeats) + " 回繰り返されました)";
}

uint64_t countLineAfter(uint64_t total) { return total < kLongestInterval ? total * 10 : total + kLongestInterval; }

void appendErrorLog(const std::string& text) {
  LogState& s = logState();
  std::lock_guard lock(s.mutex);
  FilePtr f = openLog(s);
  if (!f) return;
  auto found = s.seen.find(text);
  if (found == s.seen.end()) {
    // Another report comes: the count of the one above goes first, while it is still above.
    if (s.last) writeCount(s, f.get(), *s.last, s.seen.at(*s.last));
    if (s.seen.size() >= kReportsRemembered) {
      writeAllCounts(s, f.get());
      s.seen.clear();
      s.last = nullptr;
    }
    auto added = s.seen.emplace(text, Repeats{}).first;
    writeText(s, f.get(), text);
    s.last = &added->first;
  } else {
    Repeats& r = found->second;
    ++r.unwritten;
    if (++r.total >= r.nextLine) {
      writeCount(s, f.get(), found->first, r);
      r.nextLine = countLineAfter(r.nextLine);
    }
  }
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
