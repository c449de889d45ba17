// Resizing by percent, pixels or factor with nearest, bilinear and exact area-average kernels.
#pragma once
#include <cstdint>

#include "image/image.h"

// A resize kernel fills dst (already of the target size) from src; 1, or 0 when its working
// memory cannot be had ("-RES: メモリを確保出来ませんでした").
// 1.0 in the 14.18 positions of the bilinear kernels (resizing and rotation).
inline constexpr int64_t kBilinearOne = 0x40000;
// Start position of the bilinear kernel along an axis of srcSize pixels drawn as dstSize.
int64_t bilinearOffset(int64_t srcSize, int64_t dstSize);

using ResizeKernel = int (*)(Image* dst, Image* src);
// Area-reduction kernels for integer factors 1 to 10 (entry 0 unused). Row kernels shrink each of
// `rows` rows by the factor into dstWidth pixels; column kernels shrink `dstRows` rows of `width`
// pixels each from factor times as many source rows.
using ReduceRowKernel = void (*)(const uint32_t* src, uint32_t* dst, int dstWidth, int rows);
using ReduceColumnKernel = void (*)(uint32_t* dst, const uint32_t* src, int width, int dstRows);

// Kernel slots: 0-2 enlarging with filter 0-2, 3-5 shrinking with filter 0-2. Slots 1 and 4 may
// be replaced once at start-up by faster forms with the same contract.
extern ResizeKernel g_pfnResizeImage[6];
extern ReduceRowKernel g_pfnReduceRow[11];
extern ReduceColumnKernel g_pfnReduceColumn[11];

// kind 0: sx, sy in percent; 1: in pixels; 2: factors; a 0 keeps the aspect from the other one.
// downFilter (0 nearest, 1 bilinear, 2 area) when no side grows, upFilter (0 nearest, 1 bilinear,
// 2 nearest) otherwise; a filter outside 0-2 that would be used gives 0.
int resizeImage(Image** dst, Image* src, double sx, double sy, int kind, int downFilter,
                int upFilter);
int resizeImage2(Image** image, double sx, double sy, int kind, int downFilter, int upFilter);

int resizeNearestImage(Image* dst, Image* src);
int resizeBilinearImage(Image* dst, Image* src);
int reduceImage(Image* dst, Image* src);
