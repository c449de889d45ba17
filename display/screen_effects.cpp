// Screen effect 0: the plain scene and the motion blur.
#include "display/screen_effects.h"

#include "display/blend_presets.h"
#include "display/frame.h"
#include "display/interpolation.h"
#include "display/renderer_device.h"
#include "display/sprite_drawing.h"

using namespace gfx;

int g_nMotionBlurAlpha = 0;

int drawPlainScene(unsigned, unsigned, int) {
  drawScene(0, &g_pRenderTarget);
  return 1;
}

int MotionBlur(unsigned, unsigned, int) {
  Device* d = g_pD3DDevice;
  Result r = d->setRenderTarget(0, g_pRenderSurface);
  if (failed(r)) {
    reportRendererError("SetRenderTarget MotionBlur 1 " + d3dErrorName(r));
    return 0;
  }
  drawScene(0, &g_pRenderSurface);
  r = d->setRenderTarget(0, g_pRenderTarget);
  if (failed(r)) {
    reportRendererError("SetRenderTarget MotionBlur 2 " + d3dErrorName(r));
    return 0;
  }
  setBlendAlpha();
  const uint32_t colour = (static_cast<uint32_t>(g_nMotionBlurAlpha & 0xFF) << 24) | 0x00FFFFFFu;
  for (ColorVertex& v : g_vtxColorQuad) v.color = colour;
  d->setPixelShader(nullptr);
  d->setFVF(FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1);
  d->setSamplerState(0, SAMP_MIPFILTER, TEXF_NONE);
  d->setSamplerState(0, SAMP_MINFILTER, TEXF_POINT);
  d->setSamplerState(0, SAMP_MAGFILTER, TEXF_POINT);
  d->setTexture(0, g_pRenderTexture);
  d->setTexture(1, nullptr);
  d->drawPrimitiveUP(PT_TRIANGLESTRIP, 2, g_vtxColorQuad, sizeof(ColorVertex));
  return 1;
}

void setMotionBlur(int on, int alpha) {
  g_pfnEffectDraw[0] = on ? MotionBlur : drawPlainScene;
  g_nMotionBlurAlpha = alpha & 0xFF;
}
