/* The file through which a test drives the clocks of the programs that preload driven_clock: a list
   of stretches that only the test appends to, each from a moment of the system's monotonic clock on. */
#pragma once
#include <stdint.h>

enum { kDrivenClockStretches = 4096 };

/* From `from` on (CLOCK_MONOTONIC, in ns) the programs' monotonic clocks read the real ones less
   `behind` ns, and fall behind by a further (1 - rate) ns each real ns: 1 runs as the real clock,
   0 stands still. */
struct DrivenClockStretch {
  int64_t from;
  int64_t behind;
  double rate;
};

/* How far the driven clocks are behind the real ones at the real monotonic time now, within the
   stretch s (or after its start, when now came before it). */
static inline int64_t drivenClockBehind(const struct DrivenClockStretch* s, int64_t now) {
  const int64_t since = now > s->from ? now - s->from : 0;
  return s->behind + (int64_t)((double)since * (1.0 - s->rate));
}

struct DrivenClockFile {
  uint32_t count; /* the stretches written; each is whole before the count takes it in */
  uint32_t unused;
  struct DrivenClockStretch stretches[kDrivenClockStretches];
};
