// Inside platform/ only: other programs' top-level windows on the X server SDL's windows are on,
// reached through a connection of the layer's own. Without X11 there are none.
#pragma once
#include <vector>

#include "platform/window/desktop_windows.h"

namespace platform {

// The other programs' windows: the window manager's client list, or the root's mapped children where
// no manager keeps one; this program's windows left out. Empty unless SDL's video runs on X11.
std::vector<unsigned long> listOtherProgramWindows();
// False when the window is gone (or X11 is not there).
bool readOtherProgramWindow(unsigned long window, DesktopWindowState& out);
void placeOtherProgramWindow(unsigned long window, const Rect& rect, bool maximized);
// Waits, at most timeoutMs, until the X server's screen is width x height (asked only when the
// display is the whole screen) and a window manager that says the desktop's size gives the
// screen's; false when the time ran out. Without X11 it returns at once.
bool waitForScreenSize(int width, int height, bool wholeScreen, int timeoutMs);
// Waits, at most timeoutMs, until a window manager that tells the frame it draws around a window
// (_NET_FRAME_EXTENTS) tells one as asked for the window: some frame when framed, none otherwise;
// the frame told (left, top, right and bottom thickness) in out. False without such a manager, for
// a window gone, or when the time ran out.
bool waitForDrawnFrame(unsigned long window, bool framed, int timeoutMs, Rect& out);
// What the X server and the window manager say of a window of ours: its size, and the states the
// manager has noted on it (_NET_WM_STATE).
struct OwnWindowState {
  int width = 0, height = 0;
  Rect frame;               // the frame the manager draws around it: left, top, right and bottom
  bool maximized = false;   // both ways
  bool maximizedOneWay = false;  // one way at least (a window manager may maximise one way first)
  bool fullScreen = false;
};
// False for a window gone (or without X11).
bool readOwnWindow(unsigned long window, OwnWindowState& out);
// Asks the window manager, as the window's own program asks, to add or remove its maximised state
// (both ways) or its full screen; nothing without a manager that keeps _NET_WM_STATE.
enum class OwnWindowStateKind { Maximized, FullScreen };
void askOwnWindowState(unsigned long window, OwnWindowStateKind kind, bool on);
// Waits, at most timeoutMs, until the window's state says so; false when the time ran out or the
// window is gone.
bool waitForOwnWindow(unsigned long window, OwnWindowStateKind kind, bool on, int timeoutMs);
// Takes the full screen's mark off a window of ours where no window manager runs to take it off (one
// that went left it there, and the next would show the window over the whole screen again).
void dropOwnFullScreenMark(unsigned long window);
// Gives a window of ours the limits of its size a window manager keeps to (WM_NORMAL_HINTS), as SDL
// sets them, where SDL itself does not send them (a window in full screen).
void limitOwnWindowSize(unsigned long window, Point min, Point max);
// True when a window manager keeps the desktop (it names itself on the root as the EWMH asks), and
// wherever the window system cannot say (not X11).
bool windowManagerRuns();
// Closes the connection (at the end of video; the next use opens one again).
void closeOtherProgramWindows();

}  // namespace platform
