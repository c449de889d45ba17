// YUV 4:2:0 to 32-bit pixel conversion (BT.601 limited range, fixed point) in plain, MMX, SSE and
// SSE2 forms, and the pointer the movie code calls.
#pragma once
#include <cstdint>

// Arguments: Y, U, V samples; output pixels (rows of width pixels one after another); width;
// height; yAdvance = 2 * yStride - width; uvAdvance = chroma stride - width / 2; yStride.
// Each pair of rows is converted from its own row start (Y: pair * 2 * yStride, U and V:
// pair * (width / 2 + uvAdvance), output: pair * 2 * width), so odd widths do not shift later
// rows. The last column of an odd width and the last row of an odd height are left as they are.
using YuvToRgbKernel = void (*)(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint32_t* out,
                                int width, int height, int yAdvance, int uvAdvance, int yStride);

extern YuvToRgbKernel g_pfnYuvToRgb;

// Builds the conversion tables; the dispatch calls it, and every converter builds them on first use.
void initYuvTables();

void yuv420ToRgb32(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint32_t* out, int width,
                   int height, int yAdvance, int uvAdvance, int yStride);
void yuv420ToRgb32Mmx(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint32_t* out, int width,
                      int height, int yAdvance, int uvAdvance, int yStride);
void yuv420ToRgb32Sse(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint32_t* out, int width,
                      int height, int yAdvance, int uvAdvance, int yStride);
void yuv420ToRgb32Sse2(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint32_t* out, int width,
                       int height, int yAdvance, int uvAdvance, int yStride);
