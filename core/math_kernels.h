// Math kernels in plain and SSE/SSE2 forms: table sine and cosine, atan2 by table, square roots,
// 4x4 matrices, the streaming copy, 16-bit pixel conversions, and the pointers that select them.
#pragma once
#include "core/convert.h"  // gcd
#include <cstddef>
#include <cstdint>

// sin(i * 2pi' / 65536) for i = 0..65535, 2pi' = 2pi rounded to float; filled before main runs.
extern float g_fSinTable[65536];
// atan(i / 256) for i = 0..256 (entry 256 = pi/4).
extern float g_fAtanTable[257];

// 2pi rounded to single precision: one turn of the sine table.
constexpr float kTwoPiF = 6.2831854820251465f;

using SinKernel = float (*)(const float* x);
using SinCosKernel = void (*)(float* sine, float* cosine, const float* x);
using CopyKernel = void* (*)(void* dst, const void* src, size_t count);
using MultiplyMatrixKernel = float* (*)(float* out, const float* a, const float* b);
using InvertMatrixKernel = float* (*)(float* out, float* ignored, const float* m);

// Exported kernel pointers (plug-ins call the same kernels); the plain forms until the dispatch runs.
extern SinKernel sin_simd;
extern SinKernel cos_simd;
extern SinCosKernel sincos_simd;
extern SinKernel sqrt_simd;
extern SinKernel rsqrt_simd;
extern CopyKernel memcpy_simd;
// Matrix routines of the 3D code (row-major 4x4 floats).
extern MultiplyMatrixKernel g_pfnMultiplyMatrix;
extern InvertMatrixKernel g_pfnInvertMatrix;
// The renderer's texture upload and read-back converters: a copy by default; the renderer's
// 16-bit fall-back switches them to convertArgbTo4444 and convert565ToArgb.
extern CopyKernel g_pfnUploadPixels;
extern CopyKernel g_pfnReadbackPixels;

// Index of the sine table for angle x: x * 65536 / 2pi' truncated (out of int range or NaN:
// the x86 conversion's INT_MIN), before masking with 0xFFFF.
int32_t sinTableIndex(float x);

float fastSin(const float* x);
float fastCos(const float* x);
void fastSinCos(float* sine, float* cosine, const float* x);
float fastSqrt(const float* x);   // +-0 unchanged; negative: quiet NaN
float fastRsqrt(const float* x);  // negative (sign bit set): -infinity
float sinSse(const float* x);
float cosSse(const float* x);
void sinCosSse(float* sine, float* cosine, const float* x);
float sqrtSse(const float* x);   // 1 / rsqrtSse(x); 0 gives 0
float rsqrtSse(const float* x);  // processor estimate refined once
float sqrtSse2(const float* x);  // double-precision root rounded to float
float rsqrtSse2(const float* x);

// atan2 by octant over g_fAtanTable; (0, 0) gives 0.
float atan2_fast(int y, int x);
// gcd is one of the number routines (core/convert.h).

// count / 8 blocks of 8 bytes with non-temporal stores, then the rest byte by byte; returns dst.
void* memcpySse(void* dst, const void* src, size_t count);
// The standard copy under the kernel signature.
void* copyBytes(void* dst, const void* src, size_t count);

// out = a * b (out[r][c] = sum a[r][k] * b[k][c]); out may be a or b. Returns out.
float* multiplyMatrix(float* out, const float* a, const float* b);
float* multiplyMatrixSse(float* out, const float* a, const float* b);
// Inverse by cofactors; out may be m. The SSE2 form divides by the determinant through the
// processor's reciprocal estimate (about 12 bits). Returns out.
float* invertMatrix(float* out, float* ignored, const float* m);
float* invertMatrixSse2(float* out, float* ignored, const float* m);

// byteCount / 4 pixels 0xAARRGGBB -> 16-bit 0xARGB (high four bits of each channel). Returns dst.
void* convertArgbTo4444(void* dst, const void* src, size_t byteCount);
// byteCount / 4 pixels R5G6B5 -> 0xFF, R5 << 3, G6 << 2, B5 << 3. Returns dst.
void* convert565ToArgb(void* dst, const void* src, size_t byteCount);
