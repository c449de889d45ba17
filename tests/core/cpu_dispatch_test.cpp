/*
 * Checks which function pointers initCpuDispatch installs for given thread, MMX, SSE and SSE2
 * settings and a given processor mask. Each table row puts the inputs beside the pointers and
 * feature word expected from them; one helper compares the globals with a row, and a test plays
 * the rows forwards and then backwards. Pointers, mask, processor count and feature word are
 * globals shared by the tests, so the fixture resets them after each one.
 */
#include <gtest/gtest.h>

#include "core/cpu_dispatch.h"
#include "core/cpu_settings.h"
#include "core/math_kernels.h"
#include "core/yuv.h"
#include "image/blend.h"
#include "image/resize.h"
#include "image/rotate.h"
#include "image/simd_kernels.h"

namespace {

// Puts every pointer back to its plain form and the feature words to their start values.
class CpuDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // All three bits are required because a row's mask can hide a feature but cannot add one the
    // processor lacks.
    if ((readCpuFeatureBits() & (kCpuIdMmx | kCpuIdSse | kCpuIdSse2)) != (kCpuIdMmx | kCpuIdSse | kCpuIdSse2))
      GTEST_SKIP() << "needs a processor with MMX, SSE and SSE2";
  }
  void TearDown() override {
    g_dwCpuIdMask = 0;
    // This call writes the processor count and the feature word too, so their start values are
    // assigned after it; set earlier, they would be overwritten.
    initCpuDispatch(0, 0, 0, 0);
    g_dwCpuIdMask = 0xFFFFFFFFu;
    g_nCpuCount = 1;
    g_dwCpuFeatures = 0x4A0000;
  }
};

struct Expected {
  const char* name;
  int thread, mmx, sse, sse2;
  uint32_t mask;
  // SSE2 leaves no trace here: "sse2 only" expects 0, and hiding SSE2 from "all allowed" still
  // gives 0x4A0000.
  uint32_t features;
  BlendKernel blend;
  ResizeKernel resize;
  RotateKernel rotate;
  YuvToRgbKernel yuv;
  SinKernel sqrt, rsqrt, sin;
  CopyKernel copy;
  InvertMatrixKernel invert;
  MultiplyMatrixKernel multiply;
};

constexpr uint32_t kAll = 0xFFFFFFFFu;

// The MT forms need both the thread setting and SSE: "mmx only" has thread 1 yet expects the plain
// resize, and "no threads" falls back to the SSE one.
const Expected kCases[] = {
    {"all allowed", 1, 1, 1, 1, kAll, 0x4A0000, blendAlphaImageMMX, resizeBilinearImageMT, rotateBilinearImageMT,
     yuv420ToRgb32Sse2, sqrtSse2, rsqrtSse2, sinSse, memcpySse, invertMatrixSse2, multiplyMatrixSse},
    {"no threads", 0, 1, 1, 1, kAll, 0x4A0000, blendAlphaImageMMX, resizeBilinearImageSSE, rotateBilinearImageSSE,
     yuv420ToRgb32Sse2, sqrtSse2, rsqrtSse2, sinSse, memcpySse, invertMatrixSse2, multiplyMatrixSse},
    {"sse2 only", 1, 0, 0, 1, kAll, 0, blendAlphaImage, resizeBilinearImage, rotateBilinearImage, yuv420ToRgb32Sse2,
     sqrtSse2, rsqrtSse2, fastSin, copyBytes, invertMatrixSse2, multiplyMatrix},
    {"mmx only", 1, 1, 0, 0, kAll, 0x20000, blendAlphaImageMMX, resizeBilinearImage, rotateBilinearImage,
     yuv420ToRgb32Mmx, fastSqrt, fastRsqrt, fastSin, copyBytes, invertMatrix, multiplyMatrix},
    {"processor without sse2", 1, 1, 1, 1, ~kCpuIdSse2, 0x4A0000, blendAlphaImageMMX, resizeBilinearImageMT,
     rotateBilinearImageMT, yuv420ToRgb32Sse, sqrtSse, rsqrtSse, sinSse, memcpySse, invertMatrix, multiplyMatrixSse},
    {"processor without vectors", 1, 1, 1, 1, ~(kCpuIdMmx | kCpuIdSse | kCpuIdSse2), 0, blendAlphaImage,
     resizeBilinearImage, rotateBilinearImage, yuv420ToRgb32, fastSqrt, fastRsqrt, fastSin, copyBytes, invertMatrix,
     multiplyMatrix},
    {"all off", 0, 0, 0, 0, kAll, 0, blendAlphaImage, resizeBilinearImage, rotateBilinearImage, yuv420ToRgb32,
     fastSqrt, fastRsqrt, fastSin, copyBytes, invertMatrix, multiplyMatrix},
};

void expectInstalled(const Expected& c) {
  SCOPED_TRACE(c.name);
  EXPECT_EQ(g_dwCpuFeatures, c.features);
  // Only zero or non-zero is compared, since the count itself depends on the machine.
  EXPECT_EQ(g_nCpuCount == 0, c.thread == 0);
  EXPECT_EQ(g_pfnAlphaBlendImage, c.blend);
  // Cross-fade has no column of its own: it must switch together with the blend kernel, as cosine
  // and sincos do with sine below.
  EXPECT_EQ(g_pfnCrossFadeImage, c.blend == blendAlphaImageMMX ? crossFadeImageMMX : crossFadeImage);
  EXPECT_EQ(g_pfnResizeImage[1], c.resize);
  EXPECT_EQ(g_pfnResizeImage[4], c.resize);
  // Entries 0 and 5 keep the same function in every row, whatever the settings.
  EXPECT_EQ(g_pfnResizeImage[0], resizeNearestImage);
  EXPECT_EQ(g_pfnResizeImage[5], reduceImage);
  EXPECT_EQ(g_pfnRotateImage[1], c.rotate);
  EXPECT_EQ(g_pfnRotateImage[0], rotateNearestImage);
  EXPECT_EQ(g_pfnYuvToRgb, c.yuv);
  EXPECT_EQ(sqrt_simd, c.sqrt);
  EXPECT_EQ(rsqrt_simd, c.rsqrt);
  EXPECT_EQ(sin_simd, c.sin);
  EXPECT_EQ(cos_simd, c.sin == sinSse ? cosSse : fastCos);
  EXPECT_EQ(sincos_simd, c.sin == sinSse ? sinCosSse : fastSinCos);
  EXPECT_EQ(memcpy_simd, c.copy);
  EXPECT_EQ(g_pfnUploadPixels, c.copy);
  EXPECT_EQ(g_pfnReadbackPixels, c.copy);
  EXPECT_EQ(g_pfnInvertMatrix, c.invert);
  EXPECT_EQ(g_pfnMultiplyMatrix, c.multiply);
  // blendImage's own table never takes the fast form.
  EXPECT_EQ(g_pfnBlendImage[BLEND_NORMAL], blendAlphaImage);
}

TEST_F(CpuDispatchTest, SettingsAndFeaturesChooseEachForm) {
  for (const Expected& c : kCases) {
    // The mask has to be in place before the call, which chooses the forms from it.
    g_dwCpuIdMask = c.mask;
    initCpuDispatch(c.thread, c.mmx, c.sse, c.sse2);
    expectInstalled(c);
  }
  // Any order of calls ends in the state of the last one.
  for (int i = int(std::size(kCases)) - 1; i >= 0; --i) {
    // The forward pass ended on the last row, so this pass first repeats that setup and then turns
    // features back on.
    g_dwCpuIdMask = kCases[i].mask;
    initCpuDispatch(kCases[i].thread, kCases[i].mmx, kCases[i].sse, kCases[i].sse2);
    expectInstalled(kCases[i]);
  }
}

TEST_F(CpuDispatchTest, ProcessorCountFollowsTheThreadSetting) {
  int count = countProcessors();
  EXPECT_GE(count, 1);
  EXPECT_LE(count, 32);
  initCpuDispatch(1, 1, 1, 1);
  EXPECT_EQ(g_nCpuCount, count);
  initCpuDispatch(0, 1, 1, 1);
  EXPECT_EQ(g_nCpuCount, 0);
}

// Uses no fixture, so it also runs on processors where the dispatch tests are skipped.
TEST(CpuSettings, DefaultsAllowEverything) {
  EXPECT_EQ(g_nThread, 1);
  EXPECT_EQ(g_nMMX, 1);
  EXPECT_EQ(g_nSSE, 1);
  EXPECT_EQ(g_nSSE2, 1);
}

}  // namespace
