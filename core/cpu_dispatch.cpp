// The processor dispatch and its feature words.
#include "core/cpu_dispatch.h"

#include "core/math_kernels.h"
#include "core/yuv.h"
#include "image/blend.h"
#include "image/resize.h"
#include "image/rotate.h"
#include "image/simd_kernels.h"
#include "platform/os/processor_affinity.h"
#include "platform/os/system_facts.h"

// Picks the form of each replaceable kernel that callers reach through function pointers.
// initCpuDispatch masks the processor's feature bits and weighs them against the settings: plain
// forms go in first, then the MMX, SSE and SSE2 blocks overwrite some of them, so the last block
// that applies wins. The processor count is set before this, since it decides between threaded and
// single forms.
int g_nCpuCount = 1;
uint32_t g_dwCpuFeatures = 0x4A0000;
uint32_t g_dwCpuIdMask = 0xFFFFFFFFu;

uint32_t readCpuFeatureBits() { return platform::readCpuIdentity().leaf1Edx; }

int countProcessors() { return platform::countBindableProcessors(); }

void initCpuDispatch(int thread, int mmx, int sse, int sse2) {
  g_nCpuCount = thread ? countProcessors() : 0;
  initYuvTables();
  uint32_t edx = readCpuFeatureBits() & g_dwCpuIdMask;

  // The plain forms first, so a second call with other settings leaves nothing of the first.
  g_dwCpuFeatures = 0;
  g_pfnAlphaBlendImage = blendAlphaImage;
  g_pfnCrossFadeImage = crossFadeImage;
  g_pfnYuvToRgb = yuv420ToRgb32;
  g_pfnResizeImage[1] = resizeBilinearImage;
  g_pfnResizeImage[4] = resizeBilinearImage;
  g_pfnRotateImage[1] = rotateBilinearImage;
  memcpy_simd = copyBytes;
  sin_simd = fastSin;
  cos_simd = fastCos;
  sincos_simd = fastSinCos;
  sqrt_simd = fastSqrt;
  rsqrt_simd = fastRsqrt;
  g_pfnMultiplyMatrix = multiplyMatrix;
  g_pfnInvertMatrix = invertMatrix;

  if (mmx && (edx & kCpuIdMmx)) {
    g_pfnAlphaBlendImage = blendAlphaImageMMX;
    g_pfnCrossFadeImage = crossFadeImageMMX;
    g_pfnYuvToRgb = yuv420ToRgb32Mmx;
    g_dwCpuFeatures = 0x20000;
  }
  if (sse && (edx & kCpuIdSse)) {
    // Zero means threads are off; even a count of 1 takes the threaded form.
    ResizeKernel resize = g_nCpuCount ? resizeBilinearImageMT : resizeBilinearImageSSE;
    g_pfnResizeImage[1] = resize;
    g_pfnResizeImage[4] = resize;
    g_pfnRotateImage[1] = g_nCpuCount ? rotateBilinearImageMT : rotateBilinearImageSSE;
    // Or-ed in: with MMX also on, 0x20000 | 0x480000 gives 0x4A0000.
    g_dwCpuFeatures |= 0x480000;
    memcpy_simd = memcpySse;
    sin_simd = sinSse;
    cos_simd = cosSse;
    sincos_simd = sinCosSse;
    sqrt_simd = sqrtSse;
    rsqrt_simd = rsqrtSse;
    g_pfnMultiplyMatrix = multiplyMatrixSse;
    g_pfnYuvToRgb = yuv420ToRgb32Sse;
  }
  // Independent of the SSE block: with sse 0, sqrt_simd still changes here while memcpy_simd stays
  // copyBytes.
  if (sse2 && (edx & kCpuIdSse2)) {
    // The runtime library picks its own vector paths for the math functions on this platform.
    sqrt_simd = sqrtSse2;
    rsqrt_simd = rsqrtSse2;
    g_pfnInvertMatrix = invertMatrixSse2;
    g_pfnYuvToRgb = yuv420ToRgb32Sse2;
  }
  // Must come last: these copy the pointer memcpy_simd holds now, so an earlier place would miss
  // memcpySse.
  g_pfnUploadPixels = memcpy_simd;
  g_pfnReadbackPixels = memcpy_simd;
}
