// Screen effects 0, 1 and 4: the plain scene, the motion blur, the cross-fade and the mosaic, and
// the end functions that put the shared colour quad back.
#include "display/screen_effects.h"

#include <algorithm>
#include <cmath>

#include "display/blend_presets.h"
#include "display/frame.h"
#include "display/interpolation.h"
#include "display/renderer_device.h"
#include "display/screen_modes.h"
#include "display/sprite_drawing.h"
#include "sprite/easing.h"
#include "sprite/sprite_slots.h"

using namespace gfx;

int g_nMotionBlurAlpha = 0;
int g_nEffectParam = 0;

namespace {

constexpr uint32_t kWhite = 0x00FFFFFFu;

// g_pRenderTexture through the colour quad as it stands, with the given sampling.
void drawRenderTextureQuad(uint32_t filter) {
  Device* d = g_pD3DDevice;
  d->setPixelShader(nullptr);
  d->setFVF(FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1);
  d->setSamplerState(0, SAMP_MIPFILTER, TEXF_NONE);
  d->setSamplerState(0, SAMP_MINFILTER, filter);
  d->setSamplerState(0, SAMP_MAGFILTER, filter);
  d->setTexture(0, g_pRenderTexture);
  d->setTexture(1, nullptr);
  d->drawPrimitiveUP(PT_TRIANGLESTRIP, 2, g_vtxColorQuad, sizeof(ColorVertex));
}

// An overshooting easing leaves 0..255; the vertex colour's alpha byte must not wrap.
uint32_t opacity(int alpha) { return static_cast<uint32_t>(std::clamp(alpha, 0, 255)) << 24; }

}  // namespace

void setColorQuadCorners(float right, float bottom, float left, float top) {
  const float xs[2] = {left, right}, ys[2] = {top, bottom};
  for (int i = 0; i < 4; ++i) {
    g_vtxColorQuad[i].x = xs[i & 1];
    g_vtxColorQuad[i].y = ys[i >> 1];
  }
}

void setColorQuadColour(unsigned colour) {
  for (ColorVertex& v : g_vtxColorQuad) v.color = colour;
}

int drawPlainScene(unsigned, unsigned, int) {
  drawScene(0, &g_pRenderTarget);
  return 1;
}

int MotionBlur(unsigned, unsigned, int) {
  if (!setTarget(g_pRenderSurface, "SetRenderTarget MotionBlur 1 ")) return 0;
  drawScene(0, &g_pRenderSurface);
  if (!setTarget(g_pRenderTarget, "SetRenderTarget MotionBlur 2 ")) return 0;
  setBlendAlpha();
  setColorQuadColour(opacity(g_nMotionBlurAlpha) | kWhite);
  drawRenderTextureQuad(TEXF_POINT);
  return 1;
}

void setMotionBlur(int on, int alpha) {
  g_pfnEffectDraw[0] = on ? MotionBlur : drawPlainScene;
  g_nMotionBlurAlpha = alpha & 0xFF;
}

bool motionBlurOn() { return g_pfnEffectDraw[0] == MotionBlur; }

int Fade(unsigned elapsed, unsigned duration, int param) {
  if (!setTarget(g_pRenderSurface, "SetRenderTarget Fade 1 ")) return 0;
  drawScene(1, &g_pRenderSurface);
  if (!setTarget(g_pRenderTarget, "SetRenderTarget Fade 2 ")) return 0;
  drawScene(0, &g_pRenderTarget);
  setBlendAlpha();
  const int a = easeInt(255, static_cast<int>(elapsed), static_cast<int>(duration), param);
  setColorQuadColour(opacity(a) | kWhite);
  drawRenderTextureQuad(TEXF_POINT);
  return 1;
}

int endEffectFade() {
  setColorQuadColour(0xFFFFFFFFu);
  commitSprite();
  return 0;
}

int MosaicTransition(unsigned elapsed, unsigned duration, int param) {
  const int f = g_nEffectParam;
  const int half = static_cast<int>(duration / 2);
  const bool firstHalf = 2ull * elapsed <= duration;
  float s = firstHalf ? easeFloat(f, static_cast<int>(elapsed), half, param) + 1.0f
                      : easeFloat(f, static_cast<int>(duration - elapsed), half, -param) + 1.0f;
  // An overshooting easing can take the block size below one pixel (or to none at all).
  if (!(s >= 1.0f)) s = 1.0f;
  const int W = g_nScreenWidth, H = g_nScreenHeight;
  // The scene goes to the frame's target and is reduced from there into the render texture: a
  // texture cannot be sampled while it is drawn into, which reducing it in place would need.
  if (!setTarget(g_pRenderTarget, "SetRenderTarget MosaicTransition 1 ")) return 0;
  drawScene(firstHalf ? 0 : 1, &g_pRenderTarget);
  const Rect reduced{0, 0, std::max(1, static_cast<int>(std::lround(W / s))),
                     std::max(1, static_cast<int>(std::lround(H / s)))};
  g_pD3DDevice->stretchRect(g_pRenderTarget, nullptr, g_pRenderSurface, &reduced, g_nStretchFilter);
  if (!setTarget(g_pRenderTarget, "SetRenderTarget MosaicTransition 2 ")) return 0;
  setBlendCopy();
  // The reduced corner enlarged by the exact factor it was reduced by, with point sampling.
  const float sx = static_cast<float>(W) / static_cast<float>(reduced.right);
  const float sy = static_cast<float>(H) / static_cast<float>(reduced.bottom);
  setColorQuadCorners(static_cast<float>(W) * sx - 0.5f, static_cast<float>(H) * sy - 0.5f);
  drawRenderTextureQuad(TEXF_POINT);
  return 1;
}

int endEffectQuads() {
  setColorQuadCorners(static_cast<float>(g_nScreenWidth) - 0.5f, static_cast<float>(g_nScreenHeight) - 0.5f);
  commitSprite();
  return 0;
}
