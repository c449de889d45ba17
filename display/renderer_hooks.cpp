// Least body of the wallpaper call the window code makes, until it lands; the renderer's calls and
// shared settings are defined by the renderer (render_settings, renderer_device, screen_effects).
#include "display/renderer_hooks.h"

void paintWallPaper(const platform::Rect&) {}
