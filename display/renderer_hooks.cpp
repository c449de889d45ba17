// Stand-ins for what the renderer defines (its calls with the least bodies, and the settings and
// geometry it shares with the window code). The renderer's own definitions replace this file.
#include "display/renderer_hooks.h"

#include "display/display_settings.h"
#include "display/menu_hooks.h"
#include "display/screen_modes.h"

// Geometry the renderer reads.
int g_nScreenWidth = 0, g_nScreenHeight = 0;
int g_nDisplayWidth = 0, g_nDisplayHeight = 0;
RECT g_rcFullSrc[5], g_rcFullDest[5];
int g_nFrameExtraWidth = 0;
int g_nFrameExtraHeight = 0;
uint32_t g_nFramePeriodMs = 50, g_nFrameRate = 3;

int (*g_pfnDrawFrame)(int, unsigned, unsigned, int) = nullptr;
int g_nTileMax = 0;
int g_nEffectParam = 0;

void setClientSize(int width, int height) {
  if (width != 0) {
    g_nWindowWidth = width;
    g_nWindowOuterWidth = width + g_nFrameExtraWidth;
  }
  if (height != 0) {
    g_nWindowHeight = height;
    g_nWindowOuterHeight = height + g_nFrameExtraHeight;
  }
}

int resizeBackBuffer(int) {
  setClientSize(0, 0);
  return 1;
}

int initDirect3D() { return 1; }
int createRenderTargets() { return 1; }
void clearRenderTarget() {}
void updateScreenQuads() {}
void selectScalingCallback() {}
void paintWallPaper(const platform::Rect&) {}
