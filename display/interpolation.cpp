// Scaling pass of each interpolation mode, its quads and constants, and the plain pass's filter.
#include "display/interpolation.h"

#include <algorithm>
#include <array>

#include "display/frame.h"
#include "display/render_settings.h"
#include "display/renderer_device.h"

using namespace gfx;

// Draws each frame in two steps: the effect goes into an off-screen surface, then one textured
// quad scales that picture onto the back buffer, which is presented. selectScalingCallback
// installs the draw function for the chosen mode and places the corners of its quad, while
// updateScreenQuads derives the texture coordinates from the game screen size. Both results are
// stored in the shared quads, so a new destination or screen size takes effect only after the
// matching function has run again.
PlainVertex g_vtxPlainQuad[4];
Tap4Vertex g_vtxTap4Quad[4];
Tap9Vertex g_vtxTap9Quad[4];
Tap8Vertex g_vtxTap8Quad[4];
ColorVertex g_vtxColorQuad[4];
MaskVertex g_vtxMaskQuad[4];
// Used by the stretch pass alone; the shader passes sample with TEXF_POINT.
uint32_t g_nStretchFilter;

// drawPrimitiveUP reads these arrays as raw bytes with sizeof as stride, so the layout must have
// no padding: 16 bytes of position plus 8 per coordinate pair, as in 16 + 4 * 8 = 48.
static_assert(sizeof(PlainVertex) == 24 && sizeof(Tap4Vertex) == 48 && sizeof(Tap9Vertex) == 88 &&
              sizeof(Tap8Vertex) == 80 && sizeof(ColorVertex) == 28 && sizeof(MaskVertex) == 32);

namespace {

constexpr float kRightEdge = 1.0f - 0.0001f;
constexpr float kTapBottom = 1.0f - 0.000001f;

// Corner (column, row) of each vertex: strips run TL TR BL BR, fans TL TR BR BL.
constexpr int kStripCorner[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
// The table has to match the primitive type drawPass uses for the quad; drawn as a strip, this
// order would leave the left part of the picture uncovered.
constexpr int kFanCorner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// Direct3D 9 puts pixel centres on whole coordinates, so the quad moves by half a pixel to line
// texels up with pixels: 0 to 800 becomes -0.5 to 799.5.
template <typename V>
void setCorners(V* quad, const int (*corner)[2], const Rect& d) {
  const float xs[2] = {d.left - 0.5f, d.right - 0.5f};
  const float ys[2] = {d.top - 0.5f, d.bottom - 0.5f};
  for (int i = 0; i < 4; ++i) {
    quad[i].x = xs[corner[i][0]];
    quad[i].y = ys[corner[i][1]];
    quad[i].z = 0.0f;
    quad[i].rhw = 1.0f;
  }
}

Rect scaleDest() {
  if (g_pScaleDest) return *g_pScaleDest;
  return Rect{0, 0, static_cast<int32_t>(g_d3dpp.backBufferWidth), static_cast<int32_t>(g_d3dpp.backBufferHeight)};
}

// The copy preset of the sprite code, repeated here so the pass sets the states it depends on.
void applyCopyBlend() {
  g_pD3DDevice->setTextureStageState(1, TSS_COLOROP, TOP_DISABLE);
  g_pD3DDevice->setRenderState(RS_BLENDOP, BLENDOP_ADD);
  g_pD3DDevice->setRenderState(RS_SRCBLEND, BLEND_ONE);
  g_pD3DDevice->setRenderState(RS_DESTBLEND, BLEND_ZERO);
}

enum class Pass { Stretch, Sharp, Lanczos1, BiQuad, BiCubic, Lanczos2 };

// The place in the list is the register number the shader reads, so entries must not be reordered
// or left out.
void setConstants(std::initializer_list<std::array<float, 4>> values) {
  uint32_t i = 0;
  for (const auto& v : values) g_pD3DDevice->setPixelShaderConstantF(i++, v.data(), 1);
}

// Expects an open scene with the back buffer as target.
void drawPass(Pass pass) {
  Device* d = g_pD3DDevice;
  const float W = static_cast<float>(g_nScreenWidth), H = static_cast<float>(g_nScreenHeight);
  PixelShader* shader = nullptr;
  // These defaults fit Sharp and Lanczos1. Any other pass must replace vertices, stride and format
  // together, and the primitive type too for the fan quads.
  const void* vertices = g_vtxTap4Quad;
  uint32_t stride = sizeof(Tap4Vertex), fvf = FVF_XYZRHW | FVF_TEX4, primitive = PT_TRIANGLESTRIP;
  switch (pass) {
    case Pass::Stretch:
      vertices = g_vtxPlainQuad;
      stride = sizeof(PlainVertex);
      fvf = FVF_XYZRHW | FVF_TEX1;
      break;
    case Pass::Sharp: {
      Rect dest = scaleDest();
      // The sharpness follows the width alone, even if the height is scaled differently.
      setConstants({{W, H, 0, 0}, {sharpFactor(dest.right - dest.left, g_nScreenWidth), 0, 0, 0}});
      shader = g_pSharpShader;
      break;
    }
    case Pass::Lanczos1:
      setConstants({{W, H, 0, 0}});
      shader = g_pLanczos1Shader;
      break;
    case Pass::BiQuad:
      setConstants({{W, H, 0, 0}, {0, 2 / H, 0, 0}, {1, -1, 0, 0}, {-1, 0, 1, 0}, {0, 1, 0, 0}});
      shader = g_pQuadShader;
      vertices = g_vtxTap9Quad;
      stride = sizeof(Tap9Vertex);
      fvf = FVF_XYZRHW | FVF_TEX8;
      primitive = PT_TRIANGLEFAN;
      break;
    case Pass::BiCubic:
      // 2 / H is the height of two picture rows, 1/300 at 600 lines. Moved by it, the Tap8 rows at
      // -1.5 and -0.5 lie at 0.5 and 1.5.
      setConstants({{W, H, 0, 0}, {0, 2 / H, 0, 0}, {-1, 1, -1, 1}, {2, -2, 1, -1}, {-1, 0, 1, 0}, {0, 1, 0, 0}});
      shader = g_pCubicShader;
      vertices = g_vtxTap8Quad;
      stride = sizeof(Tap8Vertex);
      fvf = FVF_XYZRHW | FVF_TEX8;
      primitive = PT_TRIANGLEFAN;
      break;
    case Pass::Lanczos2:
      setConstants({{W, H, 0, 0}, {0, 2 / H, 0, 0}});
      shader = g_pLanczos2Shader;
      vertices = g_vtxTap8Quad;
      stride = sizeof(Tap8Vertex);
      fvf = FVF_XYZRHW | FVF_TEX8;
      primitive = PT_TRIANGLEFAN;
      break;
  }
  // Null for the stretch pass, which uses the fixed pipeline and leaves the scaling to the
  // sampler's filter.
  d->setPixelShader(shader);
  applyCopyBlend();
  d->setFVF(fvf);
  d->setSamplerState(0, SAMP_MIPFILTER, TEXF_NONE);
  uint32_t filter = pass == Pass::Stretch ? g_nStretchFilter : static_cast<uint32_t>(TEXF_POINT);
  d->setSamplerState(0, SAMP_MINFILTER, filter);
  d->setSamplerState(0, SAMP_MAGFILTER, filter);
  d->setTexture(0, g_pBackTexture);
  d->setTexture(1, nullptr);
  d->drawPrimitiveUP(primitive, 2, vertices, stride);
  if (shader) d->setPixelShader(nullptr);
  // The next frame renders into the off-screen surface again, and Direct3D does not allow a
  // texture to be read while it is the render target.
  d->setTexture(0, nullptr);
}

// Returns 1 when beginFrame declines, so a skipped frame is no error to the caller; 0 means that a
// target could not be set or presenting failed.
int drawScaledFrame(Pass pass, int effect, unsigned elapsed, unsigned duration, int param) {
  if (!beginFrame()) return 1;
  Result r = g_pD3DDevice->setRenderTarget(0, g_pBackSurface);
  if (failed(r)) {
    showRendererBox("SetRenderTarget g_pBackSurface " + d3dErrorName(r));
    // An open scene would make every later BeginScene fail and skip all frames silently.
    g_pD3DDevice->endScene();
    return 0;
  }
  drawEffect(effect, elapsed, duration, param);
  r = g_pD3DDevice->setRenderTarget(0, g_pBackBuffer);
  if (failed(r)) {
    showRendererBox("SetRenderTarget g_pBackBuffer " + d3dErrorName(r));
    // The scene is closed here for the same reason as above.
    g_pD3DDevice->endScene();
    return 0;
  }
  drawPass(pass);
  g_pD3DDevice->setTexture(1, nullptr);
  return presentFrame() ? 1 : 0;
}

}  // namespace

// Halfway between 1 and the zoom, never below 1: 1600 over 800 gives 1.5, and 400 over 800 gives
// 0.75, raised to 1.
float sharpFactor(int destWidth, int screenWidth) {
  if (screenWidth <= 0) return 1.0f;
  float z = static_cast<float>(destWidth) / static_cast<float>(screenWidth);
  return std::max(1.0f, (z + 1.0f) / 2.0f);
}

// g_pfnDrawFrame has no parameter for the pass, so each mode needs a function of its own.
int drawFrameStretch(int e, unsigned el, unsigned du, int p) { return drawScaledFrame(Pass::Stretch, e, el, du, p); }
int drawFrameSharp(int e, unsigned el, unsigned du, int p) { return drawScaledFrame(Pass::Sharp, e, el, du, p); }
int drawFrameLanczos1(int e, unsigned el, unsigned du, int p) { return drawScaledFrame(Pass::Lanczos1, e, el, du, p); }
int drawFrameBiQuad(int e, unsigned el, unsigned du, int p) { return drawScaledFrame(Pass::BiQuad, e, el, du, p); }
int drawFrameBiCubic(int e, unsigned el, unsigned du, int p) { return drawScaledFrame(Pass::BiCubic, e, el, du, p); }
int drawFrameLanczos2(int e, unsigned el, unsigned du, int p) { return drawScaledFrame(Pass::Lanczos2, e, el, du, p); }

void selectPlainScaling() {
  g_pfnDrawFrame = drawFrameStretch;
  setCorners(g_vtxPlainQuad, kStripCorner, scaleDest());
}

// Callback and corners are set together, since each pass draws its own quad. An unknown mode
// changes neither.
void selectScalingCallback() {
  const Rect d = scaleDest();
  switch (g_nInterpolation) {
    case 0: case 1: case 2: selectPlainScaling(); break;
    case 3: g_pfnDrawFrame = drawFrameSharp; setCorners(g_vtxTap4Quad, kStripCorner, d); break;
    case 4: g_pfnDrawFrame = drawFrameLanczos1; setCorners(g_vtxTap4Quad, kStripCorner, d); break;
    case 5: g_pfnDrawFrame = drawFrameBiQuad; setCorners(g_vtxTap9Quad, kFanCorner, d); break;
    case 6: g_pfnDrawFrame = drawFrameBiCubic; setCorners(g_vtxTap8Quad, kFanCorner, d); break;
    case 7: g_pfnDrawFrame = drawFrameLanczos2; setCorners(g_vtxTap8Quad, kFanCorner, d); break;
    default: break;
  }
}

namespace {
// Sets coordinates for all quads but corners only for the colour and mask quads; the scaling quads
// get theirs from the destination rectangle. W and H must not be zero.
void fillScreenQuads(int W, int H) {
  const float a = 1.0f / W, c = 1.0f / H;
  const Rect screen{0, 0, W, H};
  setCorners(g_vtxColorQuad, kStripCorner, screen);
  setCorners(g_vtxMaskQuad, kStripCorner, screen);
  for (int i = 0; i < 4; ++i) {
    const float u = static_cast<float>(kStripCorner[i][0]), v = static_cast<float>(kStripCorner[i][1]);
    g_vtxColorQuad[i].u = g_vtxMaskQuad[i].u0 = g_vtxMaskQuad[i].u1 = g_vtxPlainQuad[i].u = u;
    g_vtxColorQuad[i].v = g_vtxMaskQuad[i].v0 = g_vtxMaskQuad[i].v1 = g_vtxPlainQuad[i].v = v;

    const float tu = kStripCorner[i][0] ? kRightEdge : 0.0f, tv = kStripCorner[i][1] ? kRightEdge : 0.0f;
    // Four taps half a texel around the corner, left to right and top to bottom; at W 800 the
    // shift in u is 0.000625.
    const float t4[4][2] = {{tu - a / 2, tv - c / 2}, {tu + a / 2, tv - c / 2}, {tu - a / 2, tv + c / 2},
                            {tu + a / 2, tv + c / 2}};
    std::copy(&t4[0][0], &t4[0][0] + 8, &g_vtxTap4Quad[i].uv[0][0]);

    const float fu = kFanCorner[i][0] ? kRightEdge : 0.0f, fv = kFanCorner[i][1] ? kTapBottom : 0.0f;
    int n = 0;
    // Nine taps, row by row, reaching from 1.5 texels before the corner to 0.5 after it; index 4
    // is the middle one.
    for (float dv : {-1.5f, -0.5f, 0.5f})
      for (float du : {-1.5f, -0.5f, 0.5f}) {
        g_vtxTap9Quad[i].uv[n][0] = fu + du * a;
        g_vtxTap9Quad[i].uv[n][1] = fv + dv * c;
        ++n;
      }
    n = 0;
    // Two rows of four taps, centred in u but lying wholly above the corner in v.
    for (float dv : {-1.5f, -0.5f})
      for (float du : {-1.5f, -0.5f, 0.5f, 1.5f}) {
        g_vtxTap8Quad[i].uv[n][0] = fu + du * a;
        g_vtxTap8Quad[i].uv[n][1] = fv + dv * c;
        ++n;
      }
  }
}
}  // namespace

// A size of zero is raised to 1 to keep the texel size finite.
void updateScreenQuads() { fillScreenQuads(std::max(g_nScreenWidth, 1), std::max(g_nScreenHeight, 1)); }

// Falls back from linear to point to none, depending on what the device flags allow. Modes 3 to 7
// keep the old value, as their passes do not use it.
void selectStretchFilter() {
  switch (g_nInterpolation) {
    case 0: g_nStretchFilter = TEXF_NONE; break;
    case 1: g_nStretchFilter = g_bStretchPoint ? TEXF_POINT : TEXF_NONE; break;
    case 2:
      g_nStretchFilter = g_bStretchLinear ? TEXF_LINEAR : g_bStretchPoint ? TEXF_POINT : TEXF_NONE;
      break;
    default: break;
  }
}

void warnInterpolationUnsupported(const char* name) {
  showRendererBox(std::string("画面拡大縮小補間の ") + name +
                  " は未対応の環境です、他の設定で起動します。\n(このエラーはゲームの動作には影響ありません)");
  // Changes only the mode number; the draw function and filter must be selected again to follow
  // it.
  g_nInterpolation = unchosenInterpolation();
}

namespace {
// The static contents: quads for the default 800 x 600 screen.
const int kQuadsReady = [] {
  // fillScreenQuads does not write the colour, so it gets its start value here.
  for (auto& v : g_vtxColorQuad) v.color = 0xFFFFFFFFu;
  const Rect screen{0, 0, 800, 600};
  setCorners(g_vtxPlainQuad, kStripCorner, screen);
  setCorners(g_vtxTap4Quad, kStripCorner, screen);
  setCorners(g_vtxTap9Quad, kFanCorner, screen);
  setCorners(g_vtxTap8Quad, kFanCorner, screen);
  // Runs during static initialisation, so the quads hold usable values before the first call of
  // updateScreenQuads or selectScalingCallback.
  fillScreenQuads(800, 600);
  return 1;
}();
}  // namespace
