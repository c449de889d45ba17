// The test's side of the driven clock: the file the preloaded library maps, and the stretches of
// rate appended to it.
#include "support/driven_clock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include "support/driven_clock/driven_clock_file.h"

namespace {

// Creates a zero-filled DrivenClockFile in a temporary folder, maps it shared, and appends one
// stretch to it for each rate change. Programs started with environment() open the same path.
// Without a mapping, setRate and the destructor do nothing.
constexpr char kFileName[] = "clock";

int64_t realNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

DrivenClock::DrivenClock() {
  const int fd = open(folder_.file(kFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0 || ftruncate(fd, sizeof(DrivenClockFile)) != 0) {
    ADD_FAILURE() << "the clock's file cannot be made";
    if (fd >= 0) close(fd);
    return;
  }
  void* map = mmap(nullptr, sizeof(DrivenClockFile), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (map == MAP_FAILED) ADD_FAILURE() << "the clock's file cannot be mapped";
  else file_ = static_cast<DrivenClockFile*>(map);
}

DrivenClock::~DrivenClock() {
  if (!file_) return;
  setRate(1.0);
  munmap(file_, sizeof(DrivenClockFile));
}

std::vector<std::string> DrivenClock::environment() const {
  return {"LD_PRELOAD=" + std::string(ENGINE_TEST_PLUGIN_DIR) + "/driven_clock.so",
          "DRIVEN_CLOCK_FILE=" + folder_.file(kFileName)};
}

void DrivenClock::setRate(double rate) {
  if (!file_) return;
  const uint32_t count = __atomic_load_n(&file_->count, __ATOMIC_RELAXED);
  if (count >= kDrivenClockStretches) {
    ADD_FAILURE() << "the clock's rate changed too often";
    return;
  }
  const int64_t now = realNs();
  // Carrying over the lag keeps the driven clock from jumping: after 1 s at rate 0.1 it is
  // 900000000 ns behind, and a new stretch at rate 1 stays exactly that far behind.
  const int64_t behind = count > 0 ? drivenClockBehind(&file_->stretches[count - 1], now) : 0;
  file_->stretches[count] = DrivenClockStretch{now, behind, rate};
  // Release order publishes the count after the stretch, so a reader that acquires it finds the
  // entry whole.
  __atomic_store_n(&file_->count, count + 1, __ATOMIC_RELEASE);
}
