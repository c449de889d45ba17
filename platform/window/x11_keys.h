// The X server's own key events, read from the window-system events SDL passes on: a press, a repeat
// and a release the player made, apart from the ones SDL makes up when the keyboard changes windows.
#pragma once
#include <bitset>

union SDL_Event;

namespace platform {

struct XKeyNote {
  // Focus: the keyboard came to or left a window of ours, a window manager's grab of it included
  // (SDL passes those by).
  enum class Kind { Nothing, Press, Release, Map, Focus };
  Kind kind = Kind::Nothing;
  int code = 0;           // Press, Release: the X key code
  std::bitset<256> held;  // Map: the X key codes held as a window of ours got the keyboard (or the pointer)
};

// Asks SDL for the window system's events; again after the video started anew.
void listenToXKeys();
// What an SDL_SYSWMEVENT of X11 says of the keys; Nothing for any other event.
XKeyNote readXKeyNote(const SDL_Event& event);
// Queues the X event a note describes as SDL would pass it on (Nothing: an X event of no key) for
// tests; false without X11 support.
bool pushXKeyNote(const XKeyNote& note);

}  // namespace platform
