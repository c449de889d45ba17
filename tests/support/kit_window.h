// A shown window with a GL context for the dialog-kit and message-box tests: a frame with a
// caption and a close box, as a desktop dialog has; and the mouse events a desktop sends it.
#pragma once
#include <SDL.h>

#include "platform/window/window.h"
#include "platform/window/window_sdl.h"

inline platform::WindowHandle makeKitTestWindow(const char* className, platform::WindowProc proc, const char* title,
                                                int width, int height) {
  platform::registerWindowClass(className, proc);
  platform::WindowDesc d;
  d.className = className;
  d.title = title;
  d.style = WS_CAPTION | WS_SYSMENU;
  d.width = width;
  d.height = height;
  d.openGL = true;
  platform::WindowHandle window = platform::createWindow(d);
  if (window) platform::showWindow(window, SW_SHOW);
  return window;
}

// A mouse event of the left button (or a motion) at a point of the window's surface, queued as the
// desktop queues it.
inline void pushKitMouse(platform::WindowHandle window, uint32_t type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  const uint32_t id = SDL_GetWindowID(platform::getSdlWindow(window));
  if (type == SDL_MOUSEMOTION) {
    e.motion.windowID = id;
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.windowID = id;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
  }
  SDL_PushEvent(&e);
}

// A key's press and release for the window, queued as the desktop queues them.
inline void pushKitKeyPress(platform::WindowHandle window, SDL_Keycode key) {
  for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = SDL_GetWindowID(platform::getSdlWindow(window));
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    SDL_PushEvent(&e);
  }
}
