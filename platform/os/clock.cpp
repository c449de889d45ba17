// The millisecond clock on CLOCK_MONOTONIC, cut to 32 bits as the multimedia timer is.
#include "platform/os/clock.h"

#include <time.h>

#include <atomic>
#include <cerrno>

namespace platform {
namespace {
std::atomic<ClockSource> g_clockSource{nullptr};
}

uint32_t timeMs() {
  if (ClockSource s = g_clockSource.load(std::memory_order_relaxed)) return s();
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

void sleepMs(uint32_t ms) {
  timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

void setClockSource(ClockSource source) { g_clockSource.store(source); }

}  // namespace platform
