// Row slices over std::thread workers.
#include "image/threaded_slices.h"

#include <system_error>
#include <thread>

bool (*g_pfnAllowSliceThread)(int slice) = nullptr;

void runRowSlices(int rows, int slices, const std::function<void(int, int)>& body) {
  if (rows <= 0) return;
  int n = slices < 1 ? 1 : slices > kMaxRowSlices ? kMaxRowSlices : slices;
  int per = rows / n;
  std::thread workers[kMaxRowSlices];
  bool started[kMaxRowSlices] = {};
  for (int k = 0; k + 1 < n; ++k) {
    int first = k * per, end = first + per;
    if (first >= end) continue;
    if (g_pfnAllowSliceThread && !g_pfnAllowSliceThread(k)) {
      body(first, end);
      continue;
    }
    try {
      workers[k] = std::thread(body, first, end);
      started[k] = true;
    } catch (const std::system_error&) {
      body(first, end);  // no thread to be had: the caller does this slice itself
    }
  }
  body((n - 1) * per, rows);
  for (int k = 0; k + 1 < n; ++k)
    if (started[k]) workers[k].join();
}
