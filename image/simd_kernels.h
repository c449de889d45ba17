// The processor-specific and threaded forms of the normal blend, the cross-fade and the bilinear
// resize and rotation; each has the contract and messages of the plain kernel it replaces.
#pragma once
#include <cstdint>

#include "image/image.h"

// Normal blend and cross-fade with per-channel colour d + (((s - d) * k) >> 8) (MMX results,
// written with SSE2 intrinsics); colours may differ from the plain kernels' in the lowest bit.
int blendAlphaImageMMX(Image* dst, Image* src, int x, int y, int opacity);
int crossFadeImageMMX(Image* out, const uint32_t* a, const uint32_t* b, int weight);

// Bilinear resize in 16.16 fixed point, two pixels per step; the MT form splits the rows over
// g_nCpuCount slices and gives the same pixels.
int resizeBilinearImageSSE(Image* dst, Image* src);
int resizeBilinearImageMT(Image* dst, Image* src);

// Bilinear rotation in 16.16 fixed point (weights 0xFFFF - f and f); MT as above.
int rotateBilinearImageSSE(Image** dst, Image* src, double degrees, double scale);
int rotateBilinearImageMT(Image** dst, Image* src, double degrees, double scale);
