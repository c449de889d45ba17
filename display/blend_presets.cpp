// The nine blend presets, set through the device's render and texture-stage states.
#include "display/blend_presets.h"

#include "display/renderer_device.h"

using namespace gfx;

namespace {

// Sets fixed-function state on the shared device so that the next draws mix with the target as one
// blend mode asks. Each preset first settles texture stage 1, which either weights the colour by
// its alpha or is switched off, and then the blend unit. Nothing is restored afterwards, so a
// preset has to run before the draws that rely on it.
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

void stageOneOff() { g_pD3DDevice->setTextureStageState(1, TSS_COLOROP, TOP_DISABLE); }

// Colour towards the texture factor by (1 - alpha): multiply and darken fade towards white.
void stageOneTowardsFactor(uint32_t factor) {
  Device* d = g_pD3DDevice;
  // Yields colour x alpha + factor x (1 - alpha): colour 0.4 at alpha 0.5 over white gives 0.7,
  // and alpha 0 gives the factor itself.
  d->setTextureStageState(1, TSS_COLOROP, TOP_BLENDCURRENTALPHA);
  d->setTextureStageState(1, TSS_COLORARG1, TA_CURRENT);
  d->setTextureStageState(1, TSS_COLORARG2, TA_TFACTOR);
  d->setRenderState(RS_TEXTUREFACTOR, factor);
}

// Colour premultiplied by alpha: screen, lighten and exclusion.
void stageOnePremultiplied() {
  Device* d = g_pD3DDevice;
  d->setTextureStageState(1, TSS_COLOROP, TOP_MODULATE);
  // Alpha is copied into all three colour channels, so the product is colour x alpha.
  d->setTextureStageState(1, TSS_COLORARG1, TA_CURRENT | TA_ALPHAREPLICATE);
  d->setTextureStageState(1, TSS_COLORARG2, TA_CURRENT);
}

void blend(uint32_t op, uint32_t src, uint32_t dest) {
  Device* d = g_pD3DDevice;
  d->setRenderState(RS_BLENDOP, op);
  d->setRenderState(RS_SRCBLEND, src);
  d->setRenderState(RS_DESTBLEND, dest);
}

}  // namespace

void setBlendCopy() {
  stageOneOff();
  blend(BLENDOP_ADD, BLEND_ONE, BLEND_ZERO);
}

void setBlendAlpha() {
  stageOneOff();
  blend(BLENDOP_ADD, BLEND_SRCALPHA, BLEND_INVSRCALPHA);
}

void setBlendAdd() {
  stageOneOff();
  blend(BLENDOP_ADD, BLEND_SRCALPHA, BLEND_ONE);
}

void setBlendSub() {
  if (g_bBlendOp) {
    stageOneOff();
    // Destination minus colour x alpha: 0.8 - 0.5 x 0.5 = 0.55, where the fallback below gives 0.8
    // x 0.75 = 0.6.
    blend(BLENDOP_REVSUBTRACT, BLEND_SRCALPHA, BLEND_ONE);
    return;
  }
  // Without a blend operation: the destination times (1 - colour x alpha).
  stageOneTowardsFactor(kOpaqueBlack);
  blend(BLENDOP_ADD, BLEND_ZERO, BLEND_INVSRCCOLOR);
}

void setBlendMultiply() {
  stageOneTowardsFactor(kOpaqueWhite);
  blend(BLENDOP_ADD, BLEND_ZERO, BLEND_SRCCOLOR);
}

void setBlendScreen() {
  stageOnePremultiplied();
  blend(BLENDOP_ADD, BLEND_INVDESTCOLOR, BLEND_ONE);
}

void setBlendLighten() {
  stageOnePremultiplied();
  // The maximum operation ignores the blend factors, so those of an earlier preset may stay set.
  g_pD3DDevice->setRenderState(RS_BLENDOP, BLENDOP_MAX);
}

void setBlendDarken() {
  stageOneTowardsFactor(kOpaqueWhite);
  g_pD3DDevice->setRenderState(RS_BLENDOP, BLENDOP_MIN);
}

void setBlendExclusion() {
  stageOnePremultiplied();
  // With premultiplied source s this is s + d - 2sd: 0.25 over 0.8 gives 0.05 + 0.6 = 0.65.
  blend(BLENDOP_ADD, BLEND_INVDESTCOLOR, BLEND_INVSRCCOLOR);
}

void (*const g_pfnBlendPreset[kBlendPresetCount])() = {
    setBlendCopy,   setBlendAlpha,   setBlendAdd,    setBlendSub,       setBlendMultiply,
    setBlendScreen, setBlendLighten, setBlendDarken, setBlendExclusion,
};

int clampBlendMode(int mode) {
  if (mode < 0) return 0;
  if (mode >= kBlendPresetCount) return kBlendPresetCount - 1;
  return mode;
}
