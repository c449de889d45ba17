// Stand-ins for the file access, error report and clock of the core services, kept to one place so
// that they can be switched to the shared ones.
#include "sound/sound_services.h"

#include "platform/os/shared_library.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>
#include <utility>

namespace {
// Never destroyed: channels closed during static destruction may still report.
struct ReportLog {
  std::mutex lock;
  std::vector<std::string> lines;
};
ReportLog& reportLog() {
  static ReportLog* log = new ReportLog;
  return *log;
}
}  // namespace

void freeSoundBytes(SoundBytes& bytes) {
  std::free(bytes.data);
  bytes.data = nullptr;
  bytes.size = 0;
}

bool readSoundFile(const char* path, uint32_t offset, uint32_t length, SoundBytes& out) {
  out = {};
  std::string full = path;
  if (full.empty() || (full[0] != '/' && full.find(':') == std::string::npos))
    full = soundProgramFolder() + full;
  std::ifstream in(full, std::ios::binary);
  if (!in) {
    reportSoundError(std::string(path) + " (loadFile) ファイルが開けません");
    return false;
  }
  in.seekg(0, std::ios::end);
  std::streamoff total = in.tellg();
  if (total < 0 || uint64_t(total) > 0xFFFFFFF0u) {
    reportSoundError(std::string(path) + " (loadFile) ファイルが読み込めません");
    return false;
  }
  uint64_t want = length ? length : uint64_t(total);
  if (uint64_t(offset) + want > uint64_t(total)) {
    reportSoundError(std::string(path) + " (loadFile) ファイルが読み込めません");
    return false;
  }
  size_t capacity = size_t((want + 15) / 16 * 16);
  auto* data = static_cast<uint8_t*>(std::aligned_alloc(16, capacity ? capacity : 16));
  if (!data) {
    reportSoundError(std::string(path) + " (loadFile) メモリが確保出来ません");
    return false;
  }
  in.seekg(std::streamoff(offset));
  in.read(reinterpret_cast<char*>(data), std::streamsize(want));
  if (uint64_t(in.gcount()) != want) {
    std::free(data);
    reportSoundError(std::string(path) + " (loadFile) ファイルが読み込めません");
    return false;
  }
  out.data = data;
  out.size = uint32_t(want);
  return true;
}

void reportSoundError(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  ReportLog& log = reportLog();
  std::lock_guard<std::mutex> g(log.lock);
  log.lines.push_back(message);
}

std::vector<std::string> takeSoundReports() {
  ReportLog& log = reportLog();
  std::lock_guard<std::mutex> g(log.lock);
  return std::exchange(log.lines, {});
}

uint32_t soundNowMs() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now().time_since_epoch()).count();
  return uint32_t(uint64_t(ms));
}

std::string soundProgramFolder() { return platform::executableFolder(); }
