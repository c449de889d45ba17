// Row slices over std::thread workers.
#include "image/threaded_slices.h"

#include <thread>

#include "platform/os/thread_start.h"

// Bands of rows run concurrently through one shared body, which must tolerate simultaneous calls.
bool (*g_pfnAllowSliceThread)(int slice) = nullptr;

void runRowSlices(int rows, int slices, const std::function<void(int, int)>& body) {
  if (rows <= 0) return;
  int n = slices < 1 ? 1 : slices > kMaxRowSlices ? kMaxRowSlices : slices;
  // 10 rows in 4 slices split 2, 2, 2, 4; with fewer rows than slices this is 0 and the last slice
  // takes all.
  int per = rows / n;
  std::thread workers[kMaxRowSlices];
  for (int k = 0; k + 1 < n; ++k) {
    int first = k * per, end = first + per;
    if (first >= end) continue;
    if (g_pfnAllowSliceThread && !g_pfnAllowSliceThread(k)) {
      body(first, end);
      continue;
    }
    // No thread to be had: the caller does this slice itself.
    platform::startThreadOrRun(workers[k], [&body, first, end] { body(first, end); });
  }
  body((n - 1) * per, rows);
  // Workers hold body by reference, so they must finish before this returns.
  for (std::thread& worker : workers)
    if (worker.joinable()) worker.join();
}
