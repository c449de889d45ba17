// A bare window with an OpenGL 3.3 core context for running the device without the main window
// (tests, benchmarks, tools). The window is hidden; the offscreen video driver works too.
#pragma once
#include <cstdint>

#include "platform/window/window.h"

namespace gfx {

struct GfxWindow {
  void* window;   // SDL_Window*
  void* context;  // SDL_GLContext, current on the creating thread
};

// Null when SDL video or the GL context cannot be started (the reason goes to stderr).
GfxWindow* openGfxWindow(int width, int height);
void closeGfxWindow(GfxWindow* w);

// The window a device presents to, for a window of the window layer (made with openGL set).
void* deviceWindowOf(platform::WindowHandle window);

}  // namespace gfx
