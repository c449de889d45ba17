// Inside platform/ only: the SDL objects behind the window layer's handles, for the GL device and
// the UI, which draw into the same windows and see the same events.
#pragma once
#include <SDL.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/window.h"

namespace platform {

// The smallest and largest size of a window's surface that a user's resize or a window manager's
// maximise may give it (SDL's, which it sends to the desktop); the default sets none.
struct SurfaceLimits {
  Point min{1, 1};
  Point max{16384, 16384};
};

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
  bool holdsDisplayMode = false;  // shown in exclusive full screen: the display is in its mode
  bool displayLeftTold = false;   // told that the display left its mode while it held it
  bool inputMethodClosed = false;  // its input method's status closed (setInputMethodStatus)
  bool drawnOverOwner = false;
  Point userSize{-1, -1};  // the last surface size a user's resize gave (see noteWindowResized)
  // The frame the desktop really draws around the surface (none without a window manager), once
  // known; the window is placed so that this frame's box is centred where the outer rectangle is.
  bool drawnFrameKnown = false;
  Rect drawnFrame;
  // The area the outer rectangle was centred on, while it is still at centredAt, and the shift that
  // centring gave the box the desktop shows, kept for the window's later places (keepWindowCentred).
  std::optional<Rect> centredOn;
  Rect centredAt;
  Point centringShift;
  // Left the full screen maximised: once it has its frame back, the window manager is asked to
  // maximise it again when it forgot (it kept the size it had without one).
  bool maximizeAfterFullScreen = false;
  // The limits in force when it went full screen (which a full screen lifts), given back before it
  // leaves: a window manager maximises it again within them.
  SurfaceLimits limitsBeforeFullScreen;
  // Where it stood before it was maximised, given back when the desktop restores it (a window
  // manager restores what it last saw, which the program's own placing of the window over a full
  // screen may have changed).
  std::optional<Rect> normalOuter;
  bool answeredWhenGone = false;  // WindowDesc's
  // Another program destroyed its X window: the handle is no window any more, and the record (with
  // its SDL window, which others may still name) stays until the video stops.
  bool gone = false;
};

SDL_Window* getSdlWindow(WindowHandle window);
// Every window of this program, owned ones too.
std::vector<WindowHandle> listAllWindows();
// Keeps the GL library and its driver in the process once loaded; called before a GL window.
void keepGLLibraryLoaded();
WindowHandle windowFromSdlId(uint32_t windowId);
// Whoever draws with ImGui sees every SDL event first; true keeps the event from the queue.
using RawEventHook = bool (*)(const SDL_Event& event);
void setRawEventHook(RawEventHook hook);

// Height of the menu strip at the top of the window's surface, in window coordinates (0 in full
// screen or without a menu), and the same in pixels of its GL drawable.
int menuStripHeight(WindowHandle window);
// Where the client area lies in the window's surface: below the menu strip, and in the middle of what
// is left when the desktop imposes a surface larger than the client area (a maximised window keeps
// its picture's aspect: the rest is a black letterbox). In window coordinates, and the same in pixels
// of its GL drawable (the drawable's whole size in surface).
Rect clientAreaInSurface(WindowHandle window);
Rect clientAreaPixels(SDL_Window* window, Point* surface = nullptr);
// Window-surface coordinates (as SDL's mouse events give them) to client coordinates.
Point surfaceToClient(WindowHandle window, int x, int y);
// What the UI draws over a window's GL frame just before the frame is swapped (the menu strip);
// whoever swaps a window's frame calls drawFrameOverlay first. The overlay draws with the context
// that swaps: the owner of that context calls endFrameOverlayContext while it is still current,
// before deleting it, and the overlay lets go of what it made there.
using FrameOverlay = void (*)(WindowHandle window);
using FrameOverlayContextEnd = void (*)();
void setFrameOverlay(FrameOverlay overlay, FrameOverlayContextEnd contextEnd = nullptr);
void drawFrameOverlay(SDL_Window* window);
void endFrameOverlayContext();

// Opens a window's window menu (the UI draws it); what Alt+Space does on a window left to the
// default procedure. Null: nothing opens.
using SystemMenuOpener = void (*)(WindowHandle window);
void setSystemMenuOpener(SystemMenuOpener opener);

// Waits up to timeoutMs for an event, without taking it. Never SDL_WaitEventTimeout on X: SDL wakes
// that wait by an event sent to its newest window over a second connection, and a box of ours,
// destroyed right after its last key, is often that window; the server then refuses the send.
void waitForEvents(int timeoutMs);

// Windows gone (see isWindow). The message pump calls loseXWindow when another X client destroyed
// the X window of one of ours.
void loseXWindow(unsigned long xWindow);
// True for the SDL id of a window of ours that is gone.
bool sdlWindowIdLost(uint32_t windowId);
// Asks the server (a round trip) whether the window behind the SDL window is still there, before the
// few SDL calls that would crash or wait for good on one destroyed (a new GL context, a show or hide).
// One another program has destroyed meanwhile is gone from then on, as when the pump reads its loss.
bool sdlWindowStillThere(SDL_Window* window);
// A GL context for the SDL window (SDL_GL_CreateContext), made where no other program can take the
// window away between the look that it is there and SDL's reading of it; null when it is gone (from
// then on, as above) or the context cannot be made.
SDL_GLContext createSdlGLContext(SDL_Window* window);
// True when nothing may be drawn into the SDL window any more (its window is gone, or the display):
// the GL driver must never touch such a drawable again (Mesa's software path takes the size of a
// destroyed X window from a request that failed, and crashes on it).
bool sdlWindowGone(SDL_Window* window);
// Makes the GL context current on a hidden window of the layer's own, never drawn into: for a context
// whose window is gone, so that its objects can still be made, used and deleted (with no context
// current, libepoxy ends the process at the first GL function it has not looked up yet). None is
// current when that window cannot be made; once the display is lost, nothing changes.
void makeGLCurrentAside(SDL_GLContext context);
// Makes the GL context current on the window, as SDL_GL_MakeCurrent does, or aside when the window is
// gone: for putting back what was current before something else drew.
void restoreGLCurrent(SDL_Window* window, SDL_GLContext context);

// Between the modules of the window layer.
void noteWindowActivated(WindowHandle window, bool active);
void noteWindowShowState(WindowHandle window, bool minimized, bool maximized);
// SDL's position and size of the window's surface (menu strip and client area).
void noteWindowMoved(WindowHandle window, int surfaceX, int surfaceY);
void noteWindowResized(WindowHandle window, int surfaceWidth, int surfaceHeight);
// Asks the desktop again for the frame it draws around the window (after a show, or when it may have
// changed) and places the window anew when it differs.
void noteDrawnFrame(WindowHandle window);
// After a batch of events: a window that holds the display's mode while the display no longer shows
// it (SDL gave the desktop its mode back, as it does when it asks for the window to be minimised,
// and no window manager is there to do it) is told so, once, by WM_DISPLAYCHANGE with the display's
// size.
void noteDisplaysLeft();
void forgetWindowMessages(WindowHandle window);
void applyPendingCursorMove();
void setTrackedCursor(int screenX, int screenY);
WindowProc windowProcOf(WindowHandle window);
// A report text for a UTF-8 name Shift-JIS cannot hold: its ASCII part, other characters as '?'.
std::string sjisFromUtf8Lossy(std::string_view utf8);

}  // namespace platform
