// Windows of ours that another X client destroyed (xdotool's windowclose, a desktop tool, a window
// manager gone wrong): told by the DestroyNotify that SDL passes on among the window-system events.
// The source also holds the programs' own XGetGeometry, which the GL driver calls: a window already
// destroyed is answered the size it last had, never an undefined one.
#pragma once

union SDL_Event;
struct SDL_Window;

namespace platform {

// The X window an SDL_SYSWMEVENT of X11 says was destroyed; 0 for any other event.
unsigned long destroyedXWindow(const SDL_Event& event);
// The X window behind an SDL window; 0 when the video is not on X.
unsigned long xWindowOf(SDL_Window* window);
// Asks the X server (a round trip) whether the SDL window's X window was destroyed; false when it is
// there, or the video is not on X. SDL reads a new GL context's visual from the window without
// looking at the answer: the few places that make one ask first.
bool xWindowDestroyedNow(SDL_Window* window);
// SDL_GL_CreateContext with the X server held (no other client's request runs meanwhile) from the
// look that the window is there to the context's end: SDL reads a new context's visual from the
// window without looking at the answer. gone says whether the look found it destroyed (no context
// made then). On another video driver, SDL's call alone.
void* createGLContextHoldingWindow(SDL_Window* window, bool& gone);
// Maps the SDL window's X window as SDL's show does and waits, as SDL does, for the server's word that
// it was mapped, but not for good: a window another program destroys meanwhile (also before a window
// manager maps it) is found by a look every few milliseconds. False when it is gone; true once it is
// mapped, when it was already, on another video driver, and when the desktop left it unmapped.
bool mapXWindow(SDL_Window* window);
// Runs an SDL call that waits for the window's map notice when it finds the window unmapped (SDL's
// show and restore), once mapXWindow has mapped it: such a notice is queued for the call first and
// taken back when it was not used, so a window destroyed since (the server never maps it again, and
// SDL reads a destroyed window's state from a request that failed) cannot hold the call for good.
void callWithMapNoticeQueued(SDL_Window* window, void (*call)(SDL_Window*));
// Destroys the SDL window of a window another program destroyed. SDL still believes it shown (the
// server's unmap does not change that) and would wait for the word that it was unmapped, which the
// server never sends of a window gone: that word is put in the queue for SDL first.
void destroyGoneSdlWindow(SDL_Window* window);

}  // namespace platform
