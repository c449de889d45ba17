// The letterbox around the picture in the full-screen modes that keep one: the wallpaper picture
// tiled from the client area's corner, or black.
#include "display/renderer_hooks.h"

#include "display/main_window.h"
#include "display/renderer_device.h"
#include "image/image.h"
#include "platform/window/message_pump.h"

// The device paints the area outside the presented rectangle at every presentation (the picture
// covers the rest), so the letterbox is handed over here and shown by the next frame.
void paintWallPaper(const platform::Rect&) {
  if (!g_pD3DDevice) return;
  const Image* wall = g_hWallPaperBrush;
  if (wall && wall->pixels && wall->width > 0 && wall->height > 0)
    g_pD3DDevice->setPresentBackground(wall->pixels, wall->width, wall->height);
  else
    g_pD3DDevice->setPresentBackground(nullptr, 0, 0);
  if (g_hWnd) platform::invalidateWindow(g_hWnd, false);
}
