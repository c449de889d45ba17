// The start-up benchmark's reference program: it opens a shown 1280x720 window with an OpenGL 3.3
// core context, presents one frame cleared to black, says "first frame" and ends. SDL and GL only.
#include <epoxy/gl.h>

#include "platform/gfx/reference_window.h"

int main(int, char**) {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  if (!openReferenceWindow(window, context)) return 1;
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  return presentReferenceFrame(window, context);
}
