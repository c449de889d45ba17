// The four processor-kernel settings read by the processor dispatch. The settings store will own
// these words (and read them from the settings file); until it lands they live here.
#pragma once

extern int g_nThread;  // "Thread": image kernels may use worker threads
extern int g_nMMX;     // "MMX": MMX kernels allowed
extern int g_nSSE;     // "SSE": SSE kernels allowed
extern int g_nSSE2;    // "SSE2": SSE2 kernels allowed
