// The 32-bit millisecond clock of the multimedia timer: it wraps after about 49.7 days, so times
// are compared by signed difference, never by order.
#pragma once
#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary start (the system's boot), wrapping at 2^32.
uint32_t timeMs();
// later − earlier as a signed count: right across a wrap as long as the two lie within 24 days.
inline int32_t timeDiff(uint32_t later, uint32_t earlier) { return static_cast<int32_t>(later - earlier); }
void sleepMs(uint32_t ms);

// Tests replace the clock (null restores the real one).
using ClockSource = uint32_t (*)();
void setClockSource(ClockSource source);

}  // namespace platform
