// The sound code's use of the file access, the error report and the clock.
#include "sound/sound_services.h"

#include "core/error_report.h"
#include "core/file_access.h"
#include "platform/os/clock.h"

#include <cstring>
#include <deque>
#include <iterator>
#include <mutex>

namespace {
// The newest reports only: nothing in the program drains them, and a run that fails to load a
// sound on every page would otherwise grow without end.
constexpr size_t kSoundReportsKept = 64;

// Never destroyed: channels closed during static destruction may still report.
struct ReportLog {
  std::mutex lock;
  std::deque<std::string> lines;
};
ReportLog& reportLog() {
  static ReportLog* log = new ReportLog;
  return *log;
}

void keepReport(const std::string& message) {
  ReportLog& log = reportLog();
  std::lock_guard<std::mutex> g(log.lock);
  if (log.lines.size() == kSoundReportsKept) log.lines.pop_front();
  log.lines.push_back(message);
}
}  // namespace

void freeSoundBytes(uint8_t*& data) {
  freeMemory(data);
  data = nullptr;
}

bool readSoundFile(const char* path, uint32_t offset, uint32_t length, SoundBytes& out) {
  out = {};
  uint8_t* buffer = nullptr;
  uint32_t capacity = 0;
  // A part of a file (a sound inside a movie container) is read with everything before it, since
  // archive entries are unscrambled from their start.
  uint64_t want = length ? uint64_t(offset) + length : 0;
  if (want > 0xFFFFFFFFu) {
    reportSoundError(std::string(path) + " 読み込みに失敗しました(loadFile)");
    return false;
  }
  uint32_t size = uint32_t(want);
  if (!loadFile(path, &buffer, &size, &capacity)) {
    freeMemory(buffer);
    return false;
  }
  if (length == 0) {
    out.data = buffer;
    out.size = size;
    return true;
  }
  if (size < want) {
    freeMemory(buffer);
    reportSoundError(std::string(path) + " 読み込みに失敗しました(loadFile)");
    return false;
  }
  std::memmove(buffer, buffer + offset, length);
  out.data = buffer;
  out.size = length;
  return true;
}

void reportSoundError(const std::string& message) {
  keepReport(message);
  errord(message, 1);
}

void reportSoundErrorAtLine(const std::string& message) {
  keepReport(message);
  errorc(message, 1);
}

std::vector<std::string> takeSoundReports() {
  ReportLog& log = reportLog();
  std::lock_guard<std::mutex> g(log.lock);
  std::vector<std::string> taken(std::make_move_iterator(log.lines.begin()), std::make_move_iterator(log.lines.end()));
  log.lines.clear();
  return taken;
}

uint32_t soundNowMs() { return platform::timeMs(); }
