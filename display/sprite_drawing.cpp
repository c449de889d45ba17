// The scene drawing: group layers into their render textures, the screen layer behind and in
// front of the message text, and each sprite with its preset, colour, transform and mask.
#include "display/sprite_drawing.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/error_report.h"
#include "display/blend_presets.h"
#include "display/renderer_device.h"
#include "display/screen_modes.h"
#include "image/blend.h"
#include "savedata/settings_store.h"
#include "sprite/quake.h"
#include "sprite/sprite_slots.h"

using namespace gfx;

int g_nWindowVisible = 0;
void (*g_pfnDrawMessageText)(float offsetX, float offsetY);

namespace {

constexpr uint32_t kSpriteFvf1 = FVF_XYZ | FVF_DIFFUSE | FVF_TEX1;
constexpr uint32_t kSpriteFvf2 = FVF_XYZ | FVF_DIFFUSE | FVF_TEX2;
constexpr int kMaxRuleFactor = 511;  // rows of g_ruleRamp
constexpr int kMaxProgress = 512;

void setLinearSamplers() {
  Device* d = g_pD3DDevice;
  for (uint32_t s = 0; s < 2; ++s) {
    d->setSamplerState(s, SAMP_MIPFILTER, TEXF_LINEAR);
    d->setSamplerState(s, SAMP_MINFILTER, TEXF_LINEAR);
    d->setSamplerState(s, SAMP_MAGFILTER, TEXF_LINEAR);
  }
}

int slotNumber(const SpriteSlot* slot) {
  if (slot < g_aSpriteSlot || slot >= g_aSpriteSlot + kSpriteCount) return -1;
  return static_cast<int>(slot - g_aSpriteSlot);
}

// A stray mode is reported once per sprite and value, not every frame.
void reportOutOfRange(const SpriteSlot* slot, int (&reported)[kSpriteCount], int value, const char* what) {
  int n = slotNumber(slot);
  if (n >= 0 && reported[n] == value) return;
  if (n >= 0) reported[n] = value;
  std::string text = std::to_string(n) + " " + what + std::to_string(value);
  g_vecRendererMessages.push_back(text);
  errorc(text, 0);
}

// The last value reported per sprite (0 is in range for both, so zero means none yet).
int s_reportedBlend[kSpriteCount];
int s_reportedColor[kSpriteCount];

void applyBlendPreset(const Sprite* s, const SpriteSlot* slot) {
  int mode = clampBlendMode(s->blendMode);
  if (mode != s->blendMode) {
    reportOutOfRange(slot, s_reportedBlend, s->blendMode, "ブレンドモードが範囲外です ");
  }
  g_pfnBlendPreset[mode]();
}

// The colour mode's entry of a shader table; modes past the table read as an empty entry.
PixelShader* shaderFor(PixelShader* const (&table)[12], const Sprite* s, const SpriteSlot* slot) {
  if (s->colorMode >= 0 && s->colorMode < kColorModeTableSize) return table[s->colorMode];
  reportOutOfRange(slot, s_reportedColor, s->colorMode, "カラーモードが範囲外です ");
  return nullptr;
}

void setTransforms(const Sprite* s) {
  Matrix m;
  Device* d = g_pD3DDevice;
  std::memcpy(m.m, s->worldMatrix, sizeof m.m);
  d->setTransform(TS_WORLD, &m);
  std::memcpy(m.m, s->viewMatrix, sizeof m.m);
  d->setTransform(TS_VIEW, &m);
  std::memcpy(m.m, s->projectionMatrix, sizeof m.m);
  d->setTransform(TS_PROJECTION, &m);
}

int tileCountOf(const Sprite* s) { return std::clamp(s->tileCount, 1, kMaxSpriteTiles); }

void colourUnits(uint32_t argb, float out[4]) {
  out[0] = g_fByteToUnit[(argb >> 16) & 0xFF];
  out[1] = g_fByteToUnit[(argb >> 8) & 0xFF];
  out[2] = g_fByteToUnit[argb & 0xFF];
  out[3] = g_fByteToUnit[argb >> 24];
}

void drawTile(const Sprite* property, int tile) {
  g_pD3DDevice->drawPrimitiveUP(PT_TRIANGLESTRIP, 2, property->vertex[tile], sizeof(SpriteVertex));
}

// The colour mode as a texture operation on (CURRENT, TFACTOR) in the given stage.
void applyColourStage(const Sprite* s, uint32_t stage) {
  if (!g_bBlendFactor || s->colorMode == 0) return;
  Device* d = g_pD3DDevice;
  d->setTextureStageState(stage, TSS_COLOROP, static_cast<uint32_t>(s->colorMode));
  d->setTextureStageState(stage, TSS_COLORARG1, TA_CURRENT);
  d->setTextureStageState(stage, TSS_COLORARG2, TA_TFACTOR);
  d->setRenderState(RS_TEXTUREFACTOR, s->color);
}

struct MaskRamp {
  int factor;     // edge width f, 0..511
  int progress;   // 0..512
  bool forward;   // the direction flag
};

// Values past the ramp's rows and columns (a save file or a motion may carry them) are held at
// its ends, so the ramp is never read outside its table.
MaskRamp maskRampOf(const Sprite* s) {
  return {std::clamp(s->maskMode, 0, kMaxRuleFactor), std::clamp(s->maskValue[1], 0, kMaxProgress),
          s->maskValue[0] != 0};
}

void drawPlainTiles(const Sprite* texture, const Sprite* property) {
  Device* d = g_pD3DDevice;
  applyColourStage(property, 1);
  d->setPixelShader(nullptr);
  d->setFVF(kSpriteFvf1);
  d->setTexture(1, nullptr);
  const int count = tileCountOf(texture);
  for (int i = 0; i < count; ++i) {
    if (!texture->tileTexture[i]) continue;
    d->setTexture(0, texture->tileTexture[i]);
    drawTile(property, i);
  }
}

void drawShaderMaskTiles(const Sprite* texture, const Sprite* property, const SpriteSlot* slot) {
  Device* d = g_pD3DDevice;
  const MaskRamp r = maskRampOf(property);
  float c0[4] = {0, 0, 0, 0}, c1[4] = {0, 0, 0, 0}, c2[4];
  if (r.factor == 0) {
    // A hard edge: what the ramp's first row gives, fully shown (or hidden against the direction).
    c1[0] = r.forward ? 1.0f : 0.0f;
  } else {
    const float k = 255.0f / static_cast<float>(r.factor);
    const float v = static_cast<float>(r.factor + 255) * static_cast<float>(r.progress) / 130560.0f;
    c0[0] = r.forward ? k : -k;
    c1[0] = r.forward ? v * k : 1.0f - v * k;
  }
  colourUnits(property->color, c2);
  d->setPixelShaderConstantF(0, c0, 1);
  d->setPixelShaderConstantF(1, c1, 1);
  d->setPixelShaderConstantF(2, c2, 1);
  d->setPixelShader(shaderFor(g_pAlphaMask1Shader, property, slot));
  d->setFVF(kSpriteFvf2);
  const int count = tileCountOf(texture);
  for (int i = 0; i < count; ++i) {
    if (!texture->tileTexture[i]) continue;
    d->setTexture(0, texture->tileTexture[i]);
    d->setTexture(1, texture->maskTexture[i]);
    drawTile(property, i);
  }
}

// Rewrites the alpha of a mask tile from its grey level (blue channel) through the rule ramp.
bool rewriteMaskAlpha(Texture* mask, int width, int height, const MaskRamp& r) {
  LockedRect lr{};
  Result hr = mask->lockRect(0, &lr, nullptr, LOCK_DISCARD);
  if (failed(hr)) hr = mask->lockRect(0, &lr, nullptr, 0);
  if (failed(hr)) {
    errorc("blitAlphaImageToScreen LockRect " + d3dErrorName(hr), 1);
    return false;
  }
  const int bpp = formatBytes(mask->format());
  // Only the pixels the texture really has: a tile size larger than its texture is cut.
  const int w = std::min(width > 0 ? width : static_cast<int>(mask->width()),
                         std::min(static_cast<int>(mask->width()), lr.pitch / bpp));
  const int h = std::min(height > 0 ? height : static_cast<int>(mask->height()), static_cast<int>(mask->height()));
  uint8_t* rows = static_cast<uint8_t*>(lr.bits);
  if (bpp == 4) {
    const uint8_t* ramp = g_ruleRamp + (((r.factor + 255) * r.progress) >> 9) + 1024 * r.factor + 255;
    for (int y = 0; y < h; ++y) {
      uint8_t* p = rows + static_cast<size_t>(y) * lr.pitch;
      for (int x = 0; x < w; ++x, p += 4) {
        uint8_t a = *(ramp - p[0]);
        p[3] = r.forward ? a : static_cast<uint8_t>(255 - a);
      }
    }
  } else {
    const int m = r.factor >> 4;
    const uint8_t* ramp = g_ruleRamp16 + (((m + 15) * r.progress) >> 9) + 64 * m + 15;
    for (int y = 0; y < h; ++y) {
      uint8_t* p = rows + static_cast<size_t>(y) * lr.pitch;
      for (int x = 0; x < w; ++x, p += 2) {
        int a = *(ramp - (p[0] & 0x0F)) >> 4;
        if (!r.forward) a = 15 - a;
        p[1] = static_cast<uint8_t>((a << 4) | (p[1] & 0x0F));
      }
    }
  }
  hr = mask->unlockRect(0);
  if (failed(hr)) {
    errorc("blitAlphaImageToScreen UnlockRect " + d3dErrorName(hr), 1);
    return false;
  }
  return true;
}

void drawRampMaskTiles(const Sprite* texture, const Sprite* property) {
  Device* d = g_pD3DDevice;
  applyColourStage(property, 2);
  d->setPixelShader(nullptr);
  d->setFVF(kSpriteFvf2);
  d->setTextureStageState(1, TSS_COLOROP, TOP_SELECTARG1);
  d->setTextureStageState(1, TSS_COLORARG1, TA_TEXTURE);
  d->setTextureStageState(1, TSS_COLORARG2, TA_DIFFUSE);
  d->setTextureStageState(1, TSS_ALPHAOP, TOP_MODULATE);
  d->setTextureStageState(1, TSS_ALPHAARG1, TA_TEXTURE);
  d->setTextureStageState(1, TSS_ALPHAARG2, TA_CURRENT);
  const MaskRamp r = maskRampOf(property);
  const int count = tileCountOf(texture);
  for (int i = 0; i < count; ++i) {
    Texture* mask = texture->maskTexture[i];
    if (!texture->tileTexture[i] || !mask) continue;
    if (!rewriteMaskAlpha(mask, texture->tileWidth[i], texture->tileHeight[i], r)) break;
    d->setTexture(0, mask);
    d->setTexture(1, texture->tileTexture[i]);
    d->setTexture(2, nullptr);
    drawTile(property, i);
  }
  // Also after a failed lock, so the stages never leak into the next sprite.
  d->setTextureStageState(1, TSS_COLOROP, TOP_DISABLE);
  d->setTextureStageState(1, TSS_ALPHAOP, TOP_DISABLE);
  d->setTextureStageState(2, TSS_COLOROP, TOP_DISABLE);
}

// The layer's draw orders >= 0 (sort keys >= 0) or < 0, largest key first.
DrawTreeIterator splitAtZero(const std::map<int, int>& tree) {
  return DrawTreeIterator(tree.lower_bound(0));
}

}  // namespace

void drawSprite(Sprite** textureSource, Sprite** propertySource, SpriteSlot* slot, float* centreX, float* centreY,
                float* aspect, int newScene) {
  Sprite* texture = *textureSource;
  Sprite* property = *propertySource;
  if (!texture || !property || !texture->tileTexture[0]) return;
  makeSpriteVertex3D(textureSource, propertySource, slot, centreX, centreY, aspect, newScene);
  setTransforms(property);
  applyBlendPreset(property, slot);
  if (!texture->maskTexture[0])
    drawPlainTiles(texture, property);
  else if (g_nPixelShaderVersion >= 2)
    drawShaderMaskTiles(texture, property, slot);
  else
    drawRampMaskTiles(texture, property);
}

void drawShaderSprite(Sprite** current, Sprite** other, SpriteSlot* slot, float* centreX, float* centreY,
                      float* aspect, int newScene) {
  Sprite* a = *current;
  Sprite* b = *other;
  if (!a || !b || !a->tileTexture[0]) return;
  makeSpriteVertex3D(current, other, slot, centreX, centreY, aspect, newScene);
  Device* d = g_pD3DDevice;
  applyBlendPreset(b, slot);
  setTransforms(b);
  float c0[4] = {static_cast<float>(slot->switchState) / 256.0f, 0, 0, 0}, c1[4];
  colourUnits(b->color, c1);
  d->setPixelShaderConstantF(0, c0, 1);
  d->setPixelShaderConstantF(1, c1, 1);
  d->setPixelShader(shaderFor(g_pStandShader, b, slot));
  d->setFVF(kSpriteFvf2);
  // Only the tiles both buffers have: an image of fewer tiles has nothing to pair with the rest.
  const int count = std::min(tileCountOf(a), tileCountOf(b));
  for (int i = 0; i < count; ++i) {
    if (!a->tileTexture[i]) continue;
    d->setTexture(0, a->tileTexture[i]);
    d->setTexture(1, b->tileTexture[i]);
    drawTile(b, i);
  }
}

void drawSpriteTree(int newScene, DrawTreeIterator first, DrawTreeIterator last, float centreX, float centreY,
                    float aspect) {
  for (DrawTreeIterator it = first; it != last; ++it) {
    const int n = it->second;
    if (n < 0 || n >= kSpriteCount) continue;
    SpriteSlot* slot = &g_aSpriteSlot[n];
    int b = slot->bufferIndex & 1;
    if (newScene && slot->changeFlags && slot->switchState == 0) b ^= 1;
    Sprite** buffer = spriteBuffer(n, b);
    Sprite** otherBuffer = spriteBuffer(n, b ^ 1);
    const Sprite* s = *buffer;
    if (!s || s->alpha == 0) continue;
    if ((s->attributes & kSpriteMessageLayer) && !(g_nWindowVisible & 1)) continue;
    if (g_nEffectSkip & 1) {
      int state = 0;
      if (g_pfnSpriteHasAnimStream && g_pfnSpriteHasAnimStream(n, &state) && state < 2) continue;
    }
    const bool deleting = slot->changeFlags >= kChangeDelete;
    if (slot->switchState != 0 && g_nPixelShaderVersion >= 2) {
      if (newScene && deleting) continue;
      drawShaderSprite(buffer, otherBuffer, slot, &centreX, &centreY, &aspect, newScene);
    } else if (newScene) {
      if (deleting) continue;
      drawSprite(slot->changeFlags == kChangeProperty ? otherBuffer : buffer, buffer, slot, &centreX, &centreY,
                 &aspect, newScene);
    } else {
      drawSprite(buffer, buffer, slot, &centreX, &centreY, &aspect, newScene);
    }
  }
}

void drawScene(int newScene, Surface** target) {
  Device* d = g_pD3DDevice;
  setLinearSamplers();
  if (g_mapSpriteLayer.size() > 1) {
    for (auto layer = g_mapSpriteLayer.rbegin(); layer != g_mapSpriteLayer.rend(); ++layer) {
      const int n = layer->first;
      if (n < 1) continue;
      Sprite* group = n < kSpriteCount ? *frontSprite(n) : nullptr;
      if (!group) {
        showRendererBox("RenderTextureA " + std::to_string(n) + " Not Found");
        continue;
      }
      if (!group->renderSurface || layer->second.empty()) continue;
      d->setRenderTarget(0, group->renderSurface);
      d->clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0);
      int w = group->textureWidth > 0 ? group->textureWidth : static_cast<int>(group->renderSurface->width());
      int h = group->textureHeight > 0 ? group->textureHeight : static_cast<int>(group->renderSurface->height());
      float aspect = h > 0 ? static_cast<float>(w) / static_cast<float>(h) : 1.0f;
      drawSpriteTree(newScene, layer->second.crbegin(), layer->second.crend(), static_cast<float>(w / 2),
                     static_cast<float>(h / 2), aspect);
    }
    if (target && *target) d->setRenderTarget(0, *target);
  }
  // The screen starts from black, not from the last frame: a deleted or moved sprite leaves nothing
  // behind. MotionBlur blends over the old frame after this, into a target it never hands here.
  d->clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  const std::map<int, int>& screen = g_mapSpriteLayer[0];
  const DrawTreeIterator middle = splitAtZero(screen);
  drawSpriteTree(newScene, screen.crbegin(), middle, g_fHalfScreenWidth, g_fHalfScreenHeight, g_fScreenAspectRatio);
  if (g_nWindowVisible & 2) {
    float dx = 0, dy = 0;
    if (!(g_nEffectSkip & 1) && (g_nScreenQuakeTarget & 2)) {
      dx = g_screenQuakeX.offset;
      dy = g_screenQuakeY.offset;
    }
    if (g_pfnDrawMessageText) g_pfnDrawMessageText(dx, dy);
    setLinearSamplers();
  }
  drawSpriteTree(newScene, middle, screen.crend(), g_fHalfScreenWidth, g_fHalfScreenHeight, g_fScreenAspectRatio);
}
