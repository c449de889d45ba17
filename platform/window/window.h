// Top-level windows on SDL2: classes with a window procedure, Shift-JIS titles, Windows styles,
// placement, minimise/maximise, top-most, full screen and display modes, monitors, OpenGL contexts.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/win_ids.h"

namespace platform {

struct NativeWindow;
using WindowHandle = NativeWindow*;
// A window procedure: (window, message id, wParam, lParam) -> result, as on Windows.
using WindowProc = intptr_t (*)(WindowHandle, uint32_t, uintptr_t, intptr_t);

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

struct Point {
  int x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// lParam of WM_WINDOWPOSCHANGING: the outer placement about to be made (SWP_NOMOVE, SWP_NOSIZE tell
// which parts change); the procedure may change x, y, cx, cy.
struct WindowPos {
  WindowHandle hwnd = nullptr;
  int x = 0, y = 0, cx = 0, cy = 0;
  uint32_t flags = 0;
};
// lParam of WM_GETMINMAXINFO: the smallest and largest outer size the user may drag the window to;
// 0 leaves a side unlimited.
struct MinMaxInfo {
  Point minTrackSize;
  Point maxTrackSize;
};

// Starts SDL's video subsystem once per process (later calls do nothing); false when it fails.
bool initVideo();
// Destroys every window and stops video; for the end of a run and for tests.
void shutdownVideo();
// True between a successful initVideo and shutdownVideo.
bool videoStarted();
// True once initVideo has failed (no display to open): a start that stops for it is a failure.
bool videoFailed();

// False when the class is already registered in this process (as Windows refuses it).
bool registerWindowClass(std::string_view className, WindowProc proc);
bool unregisterWindowClass(std::string_view className);

struct WindowDesc {
  std::string className;
  std::string title;          // Shift-JIS
  uint32_t style = 0;         // WS_* bits
  int x = 0, y = 0;           // outer rectangle, screen coordinates
  int width = 0, height = 0;
  WindowHandle owner = nullptr;
  bool openGL = false;        // the window can hold an OpenGL 3.3 core context
  int alphaBits = 0;          // alpha bits of the default frame buffer (for read-back tests)
  // A message box: when another program destroys it, it alone goes, and its loop answers it as its
  // close box would. Any other window without an owner is the program's (main) window: its loss
  // ends the program (see isWindow).
  bool answeredWhenGone = false;
};
// Sends WM_CREATE to the class's procedure; null when the class is unknown or SDL fails.
// An unowned window claims its class in the one-copy-per-class registry (instance_registry.h).
WindowHandle createWindow(const WindowDesc& desc);
// A window of a style with a caption and a fixed frame around a client area of the size, centred on
// the whole rectangle of its monitor (halves rounded down, and kept centred as keepWindowCentred
// says), with an OpenGL surface, not top-most and not shown yet; null when it cannot be made.
WindowHandle createCentredWindow(const std::string& className, std::string_view title, uint32_t style,
                                 int clientWidth, int clientHeight);
// Sends WM_DESTROY, then destroys; owned windows go first, as on Windows.
void destroyWindow(WindowHandle window);
// False for a handle that never was a window, one destroyed, and one that is gone: every window once
// the display is lost, and a window another program destroyed (the message pump reads that). A
// window gone that way is destroyed as by destroyWindow at once, without a word to the X server, and
// nothing is drawn into it again; when it has no owner and is no box, the program is then asked to
// end as at a signal (endForLostWindow), after a line that says so.
bool isWindow(WindowHandle window);
// A window of this process with the class, top-level (unowned) windows first; null when none.
WindowHandle findWindow(std::string_view className);
// When a window of the class exists in this process or in another running copy, restores it if it
// is minimised, brings it to the front and returns true.
bool bringClassToFront(std::string_view className);
std::string getClassName(WindowHandle window);
std::vector<WindowHandle> listTopLevelWindows();
WindowHandle getOwner(WindowHandle window);

bool setWindowTitle(WindowHandle window, std::string_view sjisTitle);
std::string getWindowTitle(WindowHandle window);  // Shift-JIS

// Styles: WS_POPUP has no frame; WS_THICKFRAME makes it resizable; WS_CAPTION a fixed frame.
void setWindowStyle(WindowHandle window, uint32_t style);
uint32_t getWindowStyle(WindowHandle window);
// Height of the menu bar drawn in the window's frame (0: no menu); counts in the frame extents.
// Outside full screen the bar is a strip at the top of the window's own surface, above the client
// area; client coordinates and the GL picture start below it.
void setWindowMenuHeight(WindowHandle window, int height);
int getWindowMenuHeight(WindowHandle window);

// Moves and sizes by the outer rectangle (flags SWP_*), and changes the z-order. A move or size
// sends WM_WINDOWPOSCHANGING first unless SWP_NOSENDCHANGING is set.
// Placing a window asks it for WM_GETMINMAXINFO and gives the answer to the desktop as the limits
// of a user's resize. A resize or move the user makes is reported as Windows does: WM_SIZING (edge
// from the sides that changed: right, bottom or bottom-right) for a resizable window that is not
// maximised, then WM_WINDOWPOSCHANGING; the rectangle they leave is applied.
void setWindowPos(WindowHandle window, ZOrder z, int x, int y, int width, int height, uint32_t flags);
Rect getWindowRect(WindowHandle window);  // outer rectangle, screen coordinates
// Notes that the outer rectangle, as placed now, is centred on the area (halves rounded down, as
// centredOuter places it; anything else is not taken): while the
// window stays there, the box the desktop shows (its own frame, the menu strip, the client area)
// is centred on the area as the desktop rounds, (area - box) / 2, whatever frame the desktop draws;
// moved from there by the program, its client area moves by as much as the outer rectangle.
void keepWindowCentred(WindowHandle window, const Rect& area);
Rect getClientRect(WindowHandle window);  // (0, 0, client width, client height)
Point clientToScreen(WindowHandle window, Point p);
Point screenToClient(WindowHandle window, Point p);
// Frame extents of a style: left/top/right/bottom thickness of the frame around the client area.
Rect getFrameExtents(uint32_t style, int menuHeight);
int getSystemMetric(int id);

// SW_* commands; posts WM_SIZE when the minimised or maximised state changes.
void showWindow(WindowHandle window, int command);
bool isIconic(WindowHandle window);
bool isZoomed(WindowHandle window);
bool isWindowVisible(WindowHandle window);
bool isTopMost(WindowHandle window);
// A window shown by being drawn over its owner's frame (the floating menu strip), never as a
// desktop window of its own: showing or hiding it only flags it and repaints the owner.
void setWindowDrawnOverOwner(WindowHandle window, bool on);
void setForegroundWindow(WindowHandle window);
// The window that has the keyboard focus (this process), or null.
WindowHandle getActiveWindow();
// Repaints the window: posts WM_PAINT (and WM_ERASEBKGND when erase is set) to it.
void invalidateWindow(WindowHandle window, bool erase);

// Full screen: Desktop covers the monitor without changing its mode; Exclusive switches the
// display to the window's display mode (changeDisplayMode), and leaving it gives the desktop its
// mode back. Off returns to the window. A switch of the display returns once the display shows its
// new size to other programs (or after a second).
enum class FullScreen { Off, Desktop, Exclusive };
bool setWindowFullScreen(WindowHandle window, FullScreen mode);
FullScreen getWindowFullScreen(WindowHandle window);
// Closes or opens the input method's status for the window (as IMC_CLOSESTATUSWINDOW and
// IMC_OPENSTATUSWINDOW do): SDL's text input, which the input method's windows go with, is off
// while a window that closed it has the keyboard focus; other windows keep theirs.
void setInputMethodStatus(WindowHandle window, bool open);

// Asks for a display mode of width x height for the window's monitor; test only checks that one
// exists. False when there is none. The display switches to it at the window's exclusive full
// screen (at once when the window is in it already), not here.
bool changeDisplayMode(WindowHandle window, int width, int height, bool testOnly);
void restoreDisplayMode(WindowHandle window);

struct MonitorInfo {
  Rect monitor;
  Rect work;
  int refreshRate = 0;  // Hz; 0 when the driver does not say
  bool primary = false;
  int display = 0;      // which monitor: getMonitorInfoOf reads it again
};
// The monitor nearest to the window (the primary monitor for a null window).
bool getMonitorInfo(WindowHandle window, MonitorInfo& out);
// The monitor nearest to a rectangle of the screen: the one it overlaps most, else the closest.
bool getMonitorInfoNear(const Rect& rect, MonitorInfo& out);
// The monitor a MonitorInfo was read from, as it is now; false when it is gone.
bool getMonitorInfoOf(int display, MonitorInfo& out);
Point getPrimaryScreenSize();
// Tests replace the monitor the layer reports (every window is then on it); nullopt ends that.
void overrideMonitorForTest(std::optional<MonitorInfo> monitor);

// OpenGL 3.3 core on a window created with openGL set. Null on failure.
using GLContextHandle = void*;
GLContextHandle createGLContext(WindowHandle window);
bool makeGLCurrent(WindowHandle window, GLContextHandle context);
void deleteGLContext(GLContextHandle context);
void swapGLWindow(WindowHandle window);
bool setSwapInterval(int interval);
Point getDrawableSize(WindowHandle window);

}  // namespace platform
