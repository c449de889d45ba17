// The renderer and effect calls the window code makes; the renderer (render_settings,
// renderer_device), the screen effects and the wallpaper define them.
#pragma once
#include "platform/window/window.h"

// The one frame-draw entry: (effect, elapsed ms, duration ms, parameter) -> 1 drawn, 0 fatal.
extern int (*g_pfnDrawFrame)(int effect, unsigned elapsed, unsigned duration, int param);
// Non-zero once the device has been set up.
extern int g_nTileMax;
// Edge parameter of the running screen effect; non-zero while an effect runs.
extern int g_nEffectParam;

// Records a client size (0 keeps the old value) and chooses the presentation.
void setClientSize(int width, int height);
// Makes the back buffer the size the mode needs; 1 on success.
int resizeBackBuffer(int allowSkip);
void clearRenderTarget();
void updateScreenQuads();
void selectScalingCallback();
// Fills the client area outside the picture with the wallpaper (g_hWallPaperBrush) or black.
void paintWallPaper(const platform::Rect& picture);
