// Reads and overwrites the default framebuffer, keeping the framebuffers bound before.
#include "support/window_pixels.h"

#include <epoxy/gl.h>

// Both functions address framebuffer 0 of the current GL context and then bind again the
// framebuffer they found, so they can be called between a test's own draws.
uint32_t readWindowPixel(int x, int y, int clientH) {
  GLint readFbo = 0, alignment = 4;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo);
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  uint8_t rgba[4] = {};
  // With clientH 480, client row 0 is read from GL row 479.
  glReadPixels(x, clientH - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);  // the window runs bottom-up
  glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFbo));
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  return 0xFF000000u | uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
}

void overwriteWindow() {
  GLint drawFbo = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // A scissor box or a closed colour channel would limit the clear.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFbo));
}
