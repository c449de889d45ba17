// Processor dispatch: reads the processor's features and the kernel settings and installs the
// fastest allowed form of every replaceable kernel.
#pragma once
#include <cstdint>

// Slices of the threaded image kernels: the processor count when threads are allowed, else 0
// (1 before the dispatch runs).
extern int g_nCpuCount;
// Feature word of the TLG decoder: 0x20000 MMX kernels in use, 0x480000 SSE kernels in use
// (0x4A0000 before the dispatch runs).
extern uint32_t g_dwCpuFeatures;
// Feature bits of cpuid leaf 1 EDX that the dispatch may use; tests clear bits to force plainer
// forms on a machine that has them.
extern uint32_t g_dwCpuIdMask;

constexpr uint32_t kCpuIdMmx = 1u << 23;
constexpr uint32_t kCpuIdSse = 1u << 25;
constexpr uint32_t kCpuIdSse2 = 1u << 26;

// Installs the kernels for the settings (non-zero allows): every pointer is first put back to its
// plain form, so calling it again with other settings is harmless.
void initCpuDispatch(int thread, int mmx, int sse, int sse2);
// Processors the current process can run on (at least 1).
int countProcessors();
// cpuid leaf 1 EDX (0 on other processors).
uint32_t readCpuFeatureBits();
