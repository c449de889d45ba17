// Splitting the rows of an image kernel over worker threads: slices 0..N-2 on new threads, the
// last slice (with the remainder rows) on the calling thread, all joined before returning.
#pragma once
#include <functional>

// The slice arrays of the threaded kernels hold this many slices; more processors are clamped.
constexpr int kMaxRowSlices = 16;

// Runs body(firstRow, endRow) over rows 0..rows-1 in `slices` slices of rows / slices rows each
// (clamped to 1..kMaxRowSlices); the calling thread runs the last slice, rows (N-1)*R to rows-1.
// A worker that cannot be started has its slice run on the calling thread. Empty slices start no
// thread.
void runRowSlices(int rows, int slices, const std::function<void(int firstRow, int endRow)>& body);

// Test seam: when set, asked before each worker is started; false makes that start fail.
extern bool (*g_pfnAllowSliceThread)(int slice);
