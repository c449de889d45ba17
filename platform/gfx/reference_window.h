// The start-up benchmark's reference programs: the window and GL context they open, and the frame
// they present and report, the same for each, with SDL and GL alone.
#pragma once
#include <SDL.h>

#include <cstdio>

// A shown 1280x720 window with an OpenGL 3.3 core context made current; false when either fails.
inline bool openReferenceWindow(SDL_Window*& window, SDL_GLContext& context) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  window = SDL_CreateWindow("first frame", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                            SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  if (!window) return false;
  context = SDL_GL_CreateContext(window);
  return context != nullptr;
}

// Presents the frame drawn, says "first frame" (what the benchmark waits for) and closes.
inline int presentReferenceFrame(SDL_Window* window, SDL_GLContext context) {
  SDL_GL_SwapWindow(window);
  std::printf("first frame\n");
  std::fflush(stdout);
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
