// Inside platform/ only: the SDL objects behind the window layer's handles, for the GL device and
// the UI, which draw into the same windows and see the same events.
#pragma once
#include <SDL.h>

#include <string>
#include <string_view>

#include "platform/window/window.h"

namespace platform {

struct NativeWindow {
  SDL_Window* sdl = nullptr;
  std::string className;
  std::string title;  // Shift-JIS
  uint32_t style = 0;
  WindowHandle owner = nullptr;
  Rect outer;
  int menuHeight = 0;
  bool visible = false;
  bool minimized = false;
  bool maximized = false;
  bool topMost = false;
  bool acceptDrops = false;
  FullScreen fullScreen = FullScreen::Off;
};

SDL_Window* getSdlWindow(WindowHandle window);
WindowHandle windowFromSdlId(uint32_t windowId);
// Whoever draws with ImGui sees every SDL event first; true keeps the event from the queue.
using RawEventHook = bool (*)(const SDL_Event& event);
void setRawEventHook(RawEventHook hook);

// Between the modules of the window layer.
void noteWindowActivated(WindowHandle window, bool active);
void noteWindowShowState(WindowHandle window, bool minimized, bool maximized);
void noteWindowMoved(WindowHandle window, int clientX, int clientY);
void noteWindowResized(WindowHandle window, int clientWidth, int clientHeight);
void forgetWindowMessages(WindowHandle window);
void applyPendingCursorMove();
void setTrackedCursor(int screenX, int screenY);
WindowProc windowProcOf(WindowHandle window);
// A report text for a UTF-8 name Shift-JIS cannot hold: its ASCII part, other characters as '?'.
std::string sjisFromUtf8Lossy(std::string_view utf8);

}  // namespace platform
