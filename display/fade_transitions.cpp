// The fading members of effect 2: one scene drawn as a moving full-screen quad with a vertex alpha
// over the other (FadeSlide), or both scenes scrolling while they cross-fade (FadeScroll).
#include <algorithm>
#include <array>
#include <utility>

#include "display/interpolation.h"
#include "display/renderer_device.h"
#include "display/screen_effects.h"
#include "display/sprite_drawing.h"
#include "display/transition_members.h"

using namespace gfx;

namespace {

enum class FadeKind { SlideIn, SlideOut, Scroll };

// The direction of travel as signs of x and y.
struct FadeMember {
  FadeKind kind;
  int sx, sy;
};

const FadeMember kFadeMembers[kFadeMemberCount] = {
    {FadeKind::SlideIn, 0, 1},    {FadeKind::SlideIn, 0, -1},   {FadeKind::SlideIn, 1, 0},
    {FadeKind::SlideIn, -1, 0},   {FadeKind::SlideOut, 0, -1},  {FadeKind::SlideOut, 0, 1},
    {FadeKind::SlideOut, -1, 0},  {FadeKind::SlideOut, 1, 0},   {FadeKind::SlideIn, 1, 1},
    {FadeKind::SlideIn, -1, 1},   {FadeKind::SlideIn, 1, -1},   {FadeKind::SlideIn, -1, -1},
    {FadeKind::SlideOut, -1, -1}, {FadeKind::SlideOut, 1, -1},  {FadeKind::SlideOut, -1, 1},
    {FadeKind::SlideOut, 1, 1},   {FadeKind::Scroll, 0, -1},    {FadeKind::Scroll, 0, 1},
    {FadeKind::Scroll, -1, 0},    {FadeKind::Scroll, 1, 0},
};

template <size_t I>
int fadeMember(int t, int d, int e) {
  const FadePass p = fadeMemberPass(static_cast<int>(I), {t, d, e, g_transitionSize});
  return p.scroll ? drawFadeScrollPass(p.x, p.y, p.alpha, p.dx, p.dy)
                  : drawFadeSlidePass(p.x, p.y, p.alpha, p.belowScene, p.quadScene);
}

template <size_t... I>
constexpr std::array<TransitionFn, sizeof...(I)> fadeFunctions(std::index_sequence<I...>) {
  return {fadeMember<I>...};
}

constexpr auto kFadeFunctions = fadeFunctions(std::make_index_sequence<kFadeMemberCount>());

}  // namespace

TransitionFn fadeTransitionFunction(int i) { return kFadeFunctions[static_cast<size_t>(i)]; }

FadePass fadeMemberPass(int i, const TransitionFrame& f) {
  const FadeMember& m = kFadeMembers[i];
  const int W = f.size.W, H = f.size.H;
  FadePass p;
  float extentW, extentH;
  if (m.kind == FadeKind::SlideIn) {
    // The new scene arrives: its offset shrinks from a full screen to nothing.
    p.alpha = f.P(255);
    extentW = easeFloat(W, f.d - f.t, f.d, reverseEasing(f.e));
    extentH = easeFloat(H, f.d - f.t, f.d, reverseEasing(f.e));
    p.belowScene = 0;
    p.quadScene = 1;
  } else {
    p.alpha = m.kind == FadeKind::SlideOut ? f.R(255) : f.P(255);
    extentW = easeFloat(W, f.t, f.d, f.e);
    extentH = easeFloat(H, f.t, f.d, f.e);
    p.belowScene = 1;
    p.quadScene = 0;
  }
  p.x = static_cast<float>(m.sx) * extentW;
  p.y = static_cast<float>(m.sy) * extentH;
  if (m.kind == FadeKind::Scroll) {
    p.scroll = true;
    p.dx = m.sx * W;
    p.dy = m.sy * H;
  }
  return p;
}

bool fadeTransitionPass(const char* name, int t, int d, int e, const TransitionSize& size, FadePass* pass) {
  const int i = transitionIndex(name) - kCopyMemberCount;
  if (i < 0 || i >= kFadeMemberCount) return false;
  if (pass) *pass = fadeMemberPass(i, {t, d, e, size});
  return true;
}

void drawAlphaQuad(float x, float y, int alpha) {
  // An overshooting easing leaves 0..255; the alpha byte must not wrap (and a negative value is
  // not shifted).
  setColorQuadColour((static_cast<uint32_t>(std::clamp(alpha, 0, 255)) << 24) | 0x00FFFFFFu);
  const float left = x - 0.5f, top = y - 0.5f;
  setColorQuadCorners(left + static_cast<float>(g_transitionSize.W), top + static_cast<float>(g_transitionSize.H),
                      left, top);
  Device* d = g_pD3DDevice;
  d->setTextureStageState(1, TSS_COLOROP, TOP_DISABLE);
  d->setRenderState(RS_BLENDOP, BLENDOP_ADD);
  d->setRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
  d->setRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
  d->setPixelShader(nullptr);
  d->setFVF(FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1);
  d->setSamplerState(0, SAMP_MIPFILTER, TEXF_NONE);
  d->setSamplerState(0, SAMP_MINFILTER, TEXF_POINT);
  d->setSamplerState(0, SAMP_MAGFILTER, TEXF_POINT);
  d->setTexture(0, g_pRenderTexture);
  d->drawPrimitiveUP(PT_TRIANGLESTRIP, 2, g_vtxColorQuad, sizeof(ColorVertex));
}

int drawFadeSlidePass(float x, float y, int alpha, int belowScene, int quadScene) {
  if (!setTarget(g_pRenderSurface, "SetRenderTarget Rotate 1 ")) return 0;
  drawScene(quadScene, &g_pRenderSurface);
  if (!setTarget(g_pRenderTarget, "SetRenderTarget Rotate 2 ")) return 0;
  drawScene(belowScene, &g_pRenderTarget);
  drawAlphaQuad(x, y, alpha);
  return 1;
}

int drawFadeScrollPass(float x, float y, int alpha, int dx, int dy) {
  if (!setTarget(g_pRenderSurface, "SetRenderTarget Rotate 1 ")) return 0;
  drawScene(0, &g_pRenderSurface);
  if (!setTarget(g_pRenderTarget, "SetRenderTarget Rotate 2 ")) return 0;
  // The old scene unmoved: a quad, not a copy, since where the scene is not opaque it blends over
  // the target's contents, which a copy would replace, alpha and all.
  drawAlphaQuad(0, 0, 255);
  drawAlphaQuad(x, y, 255 - alpha);
  if (!setTarget(g_pRenderSurface, "SetRenderTarget Rotate 1 ")) return 0;
  drawScene(1, &g_pRenderSurface);
  if (!setTarget(g_pRenderTarget, "SetRenderTarget Rotate 2 ")) return 0;
  drawAlphaQuad(x - static_cast<float>(dx), y - static_cast<float>(dy), alpha);
  return 1;
}
