#include "support/temp_dir.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/child_programs.h"

namespace {

// A file written while the folder is being removed (by a thread of the engine under test) makes the
// removal fail with the folder not empty: it is tried again until the folder is gone.
int64_t clockMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void removeWhole(const std::filesystem::path& path) {
  for (const int64_t deadline = clockMs() + 10000;;) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    if (!std::filesystem::exists(path, ec) || clockMs() > deadline) return;
    timespec pause{0, 10000000};
    nanosleep(&pause, nullptr);
  }
}

}  // namespace

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/engine-test-XXXXXX";
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

TempDir::~TempDir() {
  // A program still working in the folder would write into it while it goes.
  endProgramsIn(path_);
  removeWhole(path_);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
  auto p = path_ / name;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
  return p.string();
}

std::string TempDir::read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
