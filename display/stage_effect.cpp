// The rule-image wipe of screen effect 3: the rule loaded into the mask texture, then per frame
// either the mask's alpha rewritten from the ramp tables or the mask-fade shader's comparison.
#include "display/stage_effect.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "core/cpu_dispatch.h"
#include "core/math_kernels.h"
#include "display/blend_presets.h"
#include "display/interpolation.h"
#include "display/renderer_device.h"
#include "display/screen_effects.h"
#include "display/screen_modes.h"
#include "display/sprite_drawing.h"
#include "image/blend.h"
#include "image/image.h"
#include "image/resize.h"
#include "image/threaded_slices.h"
#include "sprite/easing.h"
#include "sprite/image_cache.h"

using namespace gfx;

namespace {

// Copies the rule into the locked mask through the upload converter; 1, or 0 when reported.
int writeRuleIntoMask(const Image* rule) {
  LockedRect lr{};
  Result r = g_pMaskTexture->lockRect(0, &lr, nullptr, LOCK_DISCARD);
  if (failed(r)) r = g_pMaskTexture->lockRect(0, &lr, nullptr, 0);
  if (failed(r)) {
    reportRendererError("StageStart LockRect " + d3dErrorName(r));
    return 0;
  }
  const int rows = std::min(rule->height, g_nScreenHeight);
  const int columns = std::min(rule->width, g_nScreenWidth);
  for (int y = 0; y < rows; ++y)
    g_pfnUploadPixels(static_cast<uint8_t*>(lr.bits) + static_cast<size_t>(y) * lr.pitch,
                      rule->pixels + static_cast<size_t>(y) * rule->width, static_cast<size_t>(columns) * 4);
  r = g_pMaskTexture->unlockRect(0);
  if (failed(r)) {
    reportRendererError("StageStart UnlockRect " + d3dErrorName(r));
    return 0;
  }
  return 1;
}

// The mask's rows split over the image kernels' threads: W x H pixels every frame would hold the
// drawing thread alone for longer than the rest of the frame.
void forMaskRows(const std::function<void(int firstRow, int endRow)>& rows) {
  runRowSlices(g_nScreenHeight, std::max(1, g_nCpuCount), rows);
}

void rewriteMaskAlpha32(const LockedRect& lr, int f, int s) {
  const uint8_t* ramp = g_ruleRamp + 1024 * f + 255 + s;
  forMaskRows([&](int firstRow, int endRow) {
    for (int y = firstRow; y < endRow; ++y) {
      uint8_t* px = static_cast<uint8_t*>(lr.bits) + static_cast<size_t>(y) * lr.pitch;
      for (int x = 0; x < g_nScreenWidth; ++x, px += 4) px[3] = ramp[-static_cast<int>(px[0])];
    }
  });
}

void rewriteMaskAlpha16(const LockedRect& lr, int m, int s) {
  const uint8_t* ramp = g_ruleRamp16 + 64 * m + 15 + s;
  forMaskRows([&](int firstRow, int endRow) {
    for (int y = firstRow; y < endRow; ++y) {
      uint8_t* px = static_cast<uint8_t*>(lr.bits) + static_cast<size_t>(y) * lr.pitch;
      for (int x = 0; x < g_nScreenWidth; ++x, px += 2)
        px[1] = static_cast<uint8_t>((ramp[-(px[0] & 0x0F)] & 0xF0) | (px[1] & 0x0F));
    }
  });
}

// The new scene into the render texture and the old one onto the frame's target, blending on.
bool drawBothScenes(const char* first, const char* second) {
  if (!setTarget(g_pRenderSurface, first)) return false;
  drawScene(1, &g_pRenderSurface);
  if (!setTarget(g_pRenderTarget, second)) return false;
  drawScene(0, &g_pRenderTarget);
  setBlendAlpha();
  return true;
}

void pointSampling(uint32_t sampler) {
  Device* d = g_pD3DDevice;
  d->setSamplerState(sampler, SAMP_MIPFILTER, TEXF_NONE);
  d->setSamplerState(sampler, SAMP_MINFILTER, TEXF_POINT);
  d->setSamplerState(sampler, SAMP_MAGFILTER, TEXF_POINT);
}

}  // namespace

int stageRampPosition(int range, unsigned elapsed, unsigned duration, int param) {
  return std::clamp(easeInt(range, static_cast<int>(elapsed), static_cast<int>(duration), param), 0, range);
}

int StageStart(const char* name) {
  Image* rule = loadImageCached(name, nullptr, 1, 0);
  if (!rule) return 0;
  int ok = 1;
  if (rule->width != g_nScreenWidth || rule->height != g_nScreenHeight)
    ok = resizeImage2(&rule, g_nScreenWidth, g_nScreenHeight, 1, 1, 1);
  if (ok) ok = g_pMaskTexture ? writeRuleIntoMask(rule) : 0;
  freeImage(&rule);
  return ok;
}

int StageTransition(unsigned elapsed, unsigned duration, int param) {
  if (!drawBothScenes("SetRenderTarget Stage 1 ", "SetRenderTarget Stage 2 ")) return 0;
  LockedRect lr{};
  Result r = g_pMaskTexture->lockRect(0, &lr, nullptr, 0);
  if (failed(r)) {
    reportRendererError("StageTransition LockRect " + d3dErrorName(r));
    return 0;
  }
  const int f = g_nEffectParam;
  if (g_pMaskTexture->format() == FMT_A4R4G4B4) {
    const int m = f >> 4;
    rewriteMaskAlpha16(lr, m, stageRampPosition(m + 15, elapsed, duration, param));
  } else {
    rewriteMaskAlpha32(lr, f, stageRampPosition(f + 255, elapsed, duration, param));
  }
  r = g_pMaskTexture->unlockRect(0);
  if (failed(r)) {
    reportRendererError("StageTransition UnlockRect " + d3dErrorName(r));
    return 0;
  }
  Device* d = g_pD3DDevice;
  d->setPixelShader(nullptr);
  d->setFVF(FVF_XYZRHW | FVF_TEX2);
  d->setTextureStageState(1, TSS_COLOROP, TOP_SELECTARG1);
  d->setTextureStageState(1, TSS_COLORARG1, TA_TEXTURE);
  d->setTextureStageState(1, TSS_COLORARG2, TA_DIFFUSE);
  pointSampling(0);
  pointSampling(1);
  d->setTexture(0, g_pMaskTexture);
  d->setTexture(1, g_pRenderTexture);
  d->drawPrimitiveUP(PT_TRIANGLESTRIP, 2, g_vtxMaskQuad, sizeof(MaskVertex));
  d->setTextureStageState(1, TSS_COLOROP, TOP_DISABLE);
  return 1;
}

int Shader(unsigned elapsed, unsigned duration, int param) {
  if (!drawBothScenes("SetRenderTarget Shader 1 ", "SetRenderTarget Shader 2 ")) return 0;
  const int f = g_nEffectParam;
  float c0[4] = {0, 0, 0, 0}, c1[4] = {0, 0, 0, 0};
  if (f == 0) {
    // No soft edge: as the fixed form's first ramp row, the new scene at once (255 / 0 would give
    // infinities and, where the rule meets the position, not-a-number).
    c0[0] = 1.0f;
    c1[0] = 2.0f;
  } else {
    c0[0] = 255.0f / static_cast<float>(f);
    c1[0] = easeFloat(f + 255, static_cast<int>(elapsed), static_cast<int>(duration), param) / 255.0f;
  }
  Device* d = g_pD3DDevice;
  d->setPixelShaderConstantF(0, c0, 1);
  d->setPixelShaderConstantF(1, c1, 1);
  d->setPixelShader(g_pMaskFadeShader);
  d->setFVF(FVF_XYZRHW | FVF_TEX2);
  pointSampling(0);
  pointSampling(1);
  d->setTexture(0, g_pRenderTexture);
  d->setTexture(1, g_pMaskTexture);
  d->drawPrimitiveUP(PT_TRIANGLESTRIP, 2, g_vtxMaskQuad, sizeof(MaskVertex));
  return 1;
}
