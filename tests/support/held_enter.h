// Enter as the X server and SDL give it to the program's windows, queued in their order: X's own key
// event before SDL's, and SDL's alone where SDL makes it up (as the keyboard leaves a window).
#pragma once
#include <SDL.h>

#include "platform/window/window.h"
#include "platform/window/window_sdl.h"
#include "platform/window/x11_keys.h"

enum class EnterEvent {
  XPress,      // the X server's press or repeat
  XRelease,    // the X server's release
  XHeldMap,    // the keys X says are held as the window gets the keyboard: Enter
  XEmptyMap,   // ... none
  Down,        // SDL's press (repeat flag clear)
  Repeat,      // SDL's press with its repeat flag
  Up,          // SDL's release
  FocusLoss,   // SDL: the window lost the keyboard
};
constexpr int kEnterXCode = 36;  // X's key code of Enter on a PC keyboard

struct EnterStep {
  EnterEvent event;
  platform::WindowHandle window;  // SDL's events: the window they are for
};

// False when this SDL was built without X11 (X's events cannot be queued).
inline bool pushEnterStep(const EnterStep& step) {
  using platform::XKeyNote;
  XKeyNote note;
  switch (step.event) {
    case EnterEvent::XPress:
    case EnterEvent::XRelease:
      note.kind = step.event == EnterEvent::XPress ? XKeyNote::Kind::Press : XKeyNote::Kind::Release;
      note.code = kEnterXCode;
      return platform::pushXKeyNote(note);
    case EnterEvent::XHeldMap:
    case EnterEvent::XEmptyMap:
      note.kind = XKeyNote::Kind::Map;
      note.held[kEnterXCode] = step.event == EnterEvent::XHeldMap;
      return platform::pushXKeyNote(note);
    default:
      break;
  }
  SDL_Event e{};
  const Uint32 id = SDL_GetWindowID(platform::getSdlWindow(step.window));
  if (step.event == EnterEvent::FocusLoss) {
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    e.window.windowID = id;
  } else {
    e.type = step.event == EnterEvent::Up ? SDL_KEYUP : SDL_KEYDOWN;
    e.key.windowID = id;
    e.key.state = step.event == EnterEvent::Up ? SDL_RELEASED : SDL_PRESSED;
    e.key.repeat = step.event == EnterEvent::Repeat;
    e.key.keysym.sym = SDLK_RETURN;
    e.key.keysym.scancode = SDL_SCANCODE_RETURN;
  }
  return SDL_PushEvent(&e) == 1;
}
