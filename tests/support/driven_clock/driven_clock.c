/* Preloaded into a program to let a test drive its clock: the monotonic clocks it reads
   (clock_gettime's CLOCK_MONOTONIC, _RAW, _COARSE and CLOCK_BOOTTIME, which SDL's ticks and
   std::chrono::steady_clock read too) run at the rate the test sets, from the moment it sets it, as
   they would for a program that a busy machine runs in slow motion while the test's input keeps its
   pace. A wait until a time of those clocks (pthread_cond_clockwait, sem_clockwait, clock_nanosleep
   with TIMER_ABSTIME) lasts until the driven clock comes to it.
     DRIVEN_CLOCK_FILE  the file the test writes the rates to (driven_clock_file.h); unset, or before
                        the test writes a rate, the clocks run as they are
   A reading never goes below one given before, also across a change of rate. Sleeps for a length
   (nanosleep, poll) last as long as asked in real time: a program that sleeps until its clock has
   moved on sleeps longer, as it should. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include "driven_clock_file.h"

/* The longest real wait of a driven wait at any rate but 1: a rate set meanwhile counts soon. */
enum { kSliceNs = 20 * 1000 * 1000 };

static int (*g_realGetTime)(clockid_t, struct timespec*);
static int (*g_realClockWait)(pthread_cond_t*, pthread_mutex_t*, clockid_t, const struct timespec*);
static int (*g_realSleep)(clockid_t, int, const struct timespec*, struct timespec*);
static int (*g_realSemWait)(sem_t*, clockid_t, const struct timespec*);
static const struct DrivenClockFile* g_file;
/* The last reading given of each driven clock, in ns. */
static int64_t g_last[4];

static void resolve(void) {
  if (!g_realGetTime) g_realGetTime = (int (*)(clockid_t, struct timespec*))dlsym(RTLD_NEXT, "clock_gettime");
  if (!g_realClockWait)
    g_realClockWait = (int (*)(pthread_cond_t*, pthread_mutex_t*, clockid_t, const struct timespec*))dlsym(
        RTLD_NEXT, "pthread_cond_clockwait");
  if (!g_realSleep)
    g_realSleep = (int (*)(clockid_t, int, const struct timespec*, struct timespec*))dlsym(RTLD_NEXT, "clock_nanosleep");
  if (!g_realSemWait) g_realSemWait = (int (*)(sem_t*, clockid_t, const struct timespec*))dlsym(RTLD_NEXT, "sem_clockwait");
}

__attribute__((constructor)) static void mapFile(void) {
  resolve();
  const char* path = getenv("DRIVEN_CLOCK_FILE");
  if (!path || !*path) return;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  void* map = mmap(NULL, sizeof(struct DrivenClockFile), PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  if (map != MAP_FAILED) __atomic_store_n(&g_file, (const struct DrivenClockFile*)map, __ATOMIC_RELEASE);
}

static int drivenIndex(clockid_t id) {
  switch (id) {
    case CLOCK_MONOTONIC: return 0;
    case CLOCK_MONOTONIC_RAW: return 1;
    case CLOCK_MONOTONIC_COARSE: return 2;
    case CLOCK_BOOTTIME: return 3;
    default: return -1;
  }
}

static int64_t nanoseconds(const struct timespec* t) { return (int64_t)t->tv_sec * 1000000000 + t->tv_nsec; }

static struct timespec timespecOf(int64_t ns) {
  struct timespec t = {(time_t)(ns / 1000000000), (long)(ns % 1000000000)};
  return t;
}

/* How far the driven clocks are behind the real ones at the real monotonic time now; *rate is the
   rate they run at then. */
static int64_t behindAt(int64_t now, double* rate) {
  const struct DrivenClockFile* f = __atomic_load_n(&g_file, __ATOMIC_ACQUIRE);
  const uint32_t count = f ? __atomic_load_n(&f->count, __ATOMIC_ACQUIRE) : 0;
  *rate = 1.0;
  if (count == 0 || count > kDrivenClockStretches) return 0;
  const struct DrivenClockStretch* s = &f->stretches[count - 1];
  *rate = s->rate;
  return drivenClockBehind(s, now);
}

/* The driven reading of clock id (its index i), never below one given before. */
static int64_t drivenNow(clockid_t id, int i, double* rate) {
  struct timespec mono, own;
  g_realGetTime(CLOCK_MONOTONIC, &mono);
  if (id == CLOCK_MONOTONIC) own = mono;
  else g_realGetTime(id, &own);
  const int64_t value = nanoseconds(&own) - behindAt(nanoseconds(&mono), rate);
  int64_t last = __atomic_load_n(&g_last[i], __ATOMIC_RELAXED);
  while (value > last && !__atomic_compare_exchange_n(&g_last[i], &last, value, 1, __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
  }
  return value > last ? value : last;
}

int clock_gettime(clockid_t id, struct timespec* t) {
  resolve();
  const int i = drivenIndex(id);
  if (i < 0) return g_realGetTime(id, t);
  double rate;
  *t = timespecOf(drivenNow(id, i, &rate));
  return 0;
}

/* The real time a wait for the driven deadline `until` may take at one go (0 once it has come):
   at a rate other than 1 a slice at most, so that a rate set meanwhile counts soon. */
static int64_t realWaitFor(clockid_t id, int i, const struct timespec* until) {
  double rate;
  const int64_t left = nanoseconds(until) - drivenNow(id, i, &rate);
  if (left <= 0) return 0;
  if (rate == 1.0) return left;
  if (rate > 0 && (double)left / rate < kSliceNs) return (int64_t)((double)left / rate) + 1;
  return kSliceNs;
}

/* The real deadline of clock id that is wait ns away. */
static struct timespec realDeadline(clockid_t id, int64_t wait) {
  struct timespec now;
  g_realGetTime(id, &now);
  return timespecOf(nanoseconds(&now) + wait);
}

int pthread_cond_clockwait(pthread_cond_t* cond, pthread_mutex_t* mutex, clockid_t id, const struct timespec* until) {
  resolve();
  const int i = drivenIndex(id);
  if (i < 0) return g_realClockWait(cond, mutex, id, until);
  const int64_t wait = realWaitFor(id, i, until);
  if (wait == 0) return ETIMEDOUT;
  const struct timespec slice = realDeadline(id, wait);
  const int result = g_realClockWait(cond, mutex, id, &slice);
  /* Woken before the driven deadline: a wake-up with nothing signalled, which every waiter expects. */
  return result == ETIMEDOUT && realWaitFor(id, i, until) != 0 ? 0 : result;
}

int sem_clockwait(sem_t* sem, clockid_t id, const struct timespec* until) {
  resolve();
  const int i = drivenIndex(id);
  if (i < 0) return g_realSemWait(sem, id, until);
  for (;;) {
    const int64_t wait = realWaitFor(id, i, until);
    if (wait == 0) {
      errno = ETIMEDOUT;
      return -1;
    }
    const struct timespec slice = realDeadline(id, wait);
    if (g_realSemWait(sem, id, &slice) == 0) return 0;
    if (errno != ETIMEDOUT) return -1;
  }
}

int clock_nanosleep(clockid_t id, int flags, const struct timespec* request, struct timespec* remain) {
  resolve();
  const int i = drivenIndex(id);
  if (i < 0 || !(flags & TIMER_ABSTIME)) return g_realSleep(id, flags, request, remain);
  for (;;) {
    const int64_t wait = realWaitFor(id, i, request);
    if (wait == 0) return 0;
    const struct timespec slice = timespecOf(wait);
    const int result = g_realSleep(id, 0, &slice, NULL);
    if (result != 0) return result;
  }
}
