// Bare GL window for running the device without the main window.
#include "platform/gfx/gfx_window.h"

#include <SDL.h>

#include <cstdio>

#include "platform/window/window_sdl.h"

namespace gfx {

// Opens a hidden SDL window with a double-buffered OpenGL 3.3 core context and hands both back in
// a heap-allocated GfxWindow, which closeGfxWindow must release. Each step that fails prints SDL's
// reason and gives null. deviceWindowOf makes nothing: it looks up the SDL window behind a
// window-layer handle.
GfxWindow* openGfxWindow(int width, int height) {
  if (!(SDL_WasInit(SDL_INIT_VIDEO) & SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "gfx: SDL video: %s\n", SDL_GetError());
    return nullptr;
  }
  platform::keepGLLibraryLoaded();
  // SDL reads these attributes while creating the window and the context, so they must be set
  // before either.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_Window* win = SDL_CreateWindow("gfx", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                     width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!win) {
    std::fprintf(stderr, "gfx: window: %s\n", SDL_GetError());
    return nullptr;
  }
  SDL_GLContext ctx = SDL_GL_CreateContext(win);
  if (!ctx) {
    std::fprintf(stderr, "gfx: GL context: %s\n", SDL_GetError());
    SDL_DestroyWindow(win);
    return nullptr;
  }
  return new GfxWindow{win, ctx};
}

void closeGfxWindow(GfxWindow* w) {
  if (!w) return;
  // The context goes first, while the window it was made for still exists.
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(w->context));
  SDL_DestroyWindow(static_cast<SDL_Window*>(w->window));
  delete w;
}

void* deviceWindowOf(platform::WindowHandle window) { return window ? platform::getSdlWindow(window) : nullptr; }

}  // namespace gfx
