// Static defaults of the renderer's settings and screen geometry.
#include "display/render_settings.h"

int g_nFullScreen, g_nFullMode, g_nWindowWidth, g_nWindowHeight, g_nResolution, g_nScreenAspect,
    g_nCacheMaxSize, g_bLookaHead, g_nHardwareVertex, g_nVertexShader, g_nPixelShader,
    g_nInterpolation, g_nTextureMax, g_nTexturePow2, g_nTextureSquare, g_nMipMap, g_nColorMode,
    g_nColorBlend, g_nVSyncWait, g_nLimitFPS, g_nEffectSkip;
int g_nScreenWidth, g_nScreenHeight, g_nDisplayWidth, g_nDisplayHeight, g_nOsMajorVersion;
gfx::Rect g_rcFullSrc[5], g_rcFullDest[5];
int g_nFrameExtraWidth, g_nFrameExtraHeight;

void resetRenderSettings() {
  g_nFullScreen = 0;
  g_nFullMode = 3;
  g_nWindowWidth = 0;
  g_nWindowHeight = 0;
  g_nResolution = 0;
  g_nScreenAspect = 0;
  g_nCacheMaxSize = 0;
  g_bLookaHead = 1;
  g_nHardwareVertex = 1;
  g_nVertexShader = 1;
  g_nPixelShader = 1;
  g_nInterpolation = 0;
  g_nTextureMax = -1;
  g_nTexturePow2 = 0;
  g_nTextureSquare = 0;
  g_nMipMap = 1;
  g_nColorMode = 0;
  g_nColorBlend = 1;
  g_nVSyncWait = 2;
  g_nLimitFPS = 0;
  g_nEffectSkip = 0;
  g_nScreenWidth = 800;
  g_nScreenHeight = 600;
  g_nDisplayWidth = 800;
  g_nDisplayHeight = 600;
  g_nOsMajorVersion = 6;
  for (int i = 0; i < 5; ++i) g_rcFullSrc[i] = g_rcFullDest[i] = gfx::Rect{0, 0, 800, 600};
  g_nFrameExtraWidth = 0;
  g_nFrameExtraHeight = 0;
}

namespace {
// Static construction gives the defaults before any code runs.
const int kDefaultsApplied = (resetRenderSettings(), 1);
}  // namespace
