// Least bodies of the renderer calls (see renderer_hooks.h): sizes are recorded, nothing is drawn.
#include "display/renderer_hooks.h"

#include "display/display_settings.h"
#include "display/menu_hooks.h"
#include "display/screen_modes.h"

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

void clearRenderTarget() {}
void updateScreenQuads() {}
void selectScalingCallback() {}
void paintWallPaper(const platform::Rect&) {}
