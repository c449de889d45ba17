// The screen geometry the renderer shares with the window code, and the reset of the renderer's
// settings to their static defaults for tests.
#include "display/render_settings.h"

// The screen geometry shared with the window and screen-mode code; the settings themselves are the
// settings store's.
int g_nScreenWidth = 0, g_nScreenHeight = 0;
int g_nDisplayWidth = 0, g_nDisplayHeight = 0;
RECT g_rcFullSrc[5], g_rcFullDest[5];
int g_nFrameExtraWidth = 0;
int g_nFrameExtraHeight = 0;
uint32_t g_nFramePeriodMs = 50, g_nFrameRate = 3;

void resetRenderSettings() {
  g_nResolution = 0;
  g_nFullScreen = 0;
  g_nScreenAspect = 0;
  g_nFullMode = 3;
  g_nWindowWidth = g_nWindowHeight = 0;
  g_nCacheMaxSize = 0;
  g_nInterpolation = 0;
  g_nLimitFPS = 0;
  g_nOsMajorVersion = 0;
  g_nScreenWidth = g_nScreenHeight = 0;
  g_nDisplayWidth = g_nDisplayHeight = 0;
  for (int i = 0; i < 5; ++i) g_rcFullSrc[i] = g_rcFullDest[i] = RECT{};
  g_nFrameExtraWidth = g_nFrameExtraHeight = 0;
  g_nFramePeriodMs = 50;
  g_nFrameRate = 3;
  g_bLookaHead = 1;
  g_nHardwareVertex = 1;
  g_nVertexShader = 1;
  g_nPixelShader = 1;
  g_nTextureMax = -1;
  g_nTexturePow2 = 0;
  g_nTextureSquare = 0;
  g_nMipMap = 1;
  g_nColorMode = 0;
  g_nColorBlend = 1;
  g_nVSyncWait = 2;
  g_nEffectSkip = 0;
}
