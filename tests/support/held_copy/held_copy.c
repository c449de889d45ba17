/* Preloaded into a program to hold it in one large copy, as a busy machine holds a compiler that
   builds a large function's code: the first memcpy of at least HELD_COPY_BYTES bytes writes
   "<held>" to the standard output and waits HELD_COPY_MS milliseconds before it copies.
     HELD_COPY_BYTES  the size; unset: no copy is held
     HELD_COPY_MS     how long (10000 when unset) */
#define _GNU_SOURCE
#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static atomic_int g_held;

static long long nowMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

/* Signals that come meanwhile cut the sleep short: it goes on to the end of the time. */
static void hold(void) {
  const char* ms = getenv("HELD_COPY_MS");
  const long long end = nowMs() + (ms && *ms ? atoll(ms) : 10000);
  static const char kMark[] = "<held>";
  if (write(1, kMark, sizeof kMark - 1) < 0) return;
  for (long long left; (left = end - nowMs()) > 0;) {
    const struct timespec step = {left / 1000, (left % 1000) * 1000000};
    nanosleep(&step, NULL);
  }
}

static size_t g_threshold = (size_t)-1;

__attribute__((constructor)) static void readSettings(void) {
  const char* bytes = getenv("HELD_COPY_BYTES");
  if (bytes && *bytes) g_threshold = strtoull(bytes, NULL, 10);
}

void* memcpy(void* to, const void* from, size_t n) {
  if (n >= g_threshold && !atomic_exchange(&g_held, 1)) hold();
  return memmove(to, from, n);
}
