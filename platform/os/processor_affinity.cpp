// Processor count from the affinity mask (Linux scheduler calls).
#include "platform/os/processor_affinity.h"

#include <sched.h>

namespace platform {

int countBindableProcessors() {
  cpu_set_t previous;
  CPU_ZERO(&previous);
  if (sched_getaffinity(0, sizeof previous, &previous) != 0) return 1;
  int count = 0;
  for (int cpu = 0; cpu < 32; ++cpu) {
    if (!CPU_ISSET(cpu, &previous)) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    // pid 0 = the calling thread; the earlier binding is put back at once.
    if (sched_setaffinity(0, sizeof one, &one) == 0) {
      ++count;
      sched_setaffinity(0, sizeof previous, &previous);
    }
  }
  return count > 0 ? count : 1;
}

}  // namespace platform
