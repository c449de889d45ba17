// The message queue of the window layer: SDL events become message records with the Windows ids
// and virtual-key codes, and are dispatched to window procedures. Also key state, dropped files.
#pragma once
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"

namespace platform {

struct Message {
  WindowHandle hwnd = nullptr;
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
  uint32_t time = 0;  // milliseconds, the layer's clock
  Point pt;           // cursor position in screen coordinates when the message was made
  uint64_t serial = 0;      // order of queueing: later messages have larger numbers
  bool dispatched = false;  // its window had it while it waited for a reader (see takeMessageHandingOutHeld)
};

constexpr intptr_t makeLParam(int low, int high) {
  return static_cast<intptr_t>(static_cast<int32_t>(
      (static_cast<uint32_t>(low) & 0xFFFF) | ((static_cast<uint32_t>(high) & 0xFFFF) << 16)));
}
// lParam of WM_SYSKEYUP for Alt: the press it ends came with nothing between (no other key, no click,
// the keyboard staying with the window), so it may open the window's menu, as a desktop's menu mode
// starts only then; Alt+Tab, Alt+F4 or a window manager's Alt+drag leave it clear. A bit Windows
// reserves for itself.
constexpr uint32_t kAltTappedAlone = 1u << 28;
constexpr bool isAltTapAlone(uintptr_t wParam, intptr_t lParam) {
  return wParam == static_cast<uintptr_t>(VK_MENU) && (static_cast<uint32_t>(lParam) & kAltTappedAlone) != 0;
}

constexpr int lowWord(uintptr_t v) { return static_cast<int>(v & 0xFFFF); }
constexpr int highWord(uintptr_t v) { return static_cast<int>((v >> 16) & 0xFFFF); }
constexpr int signedHighWord(uintptr_t v) { return static_cast<int16_t>((v >> 16) & 0xFFFF); }

// Takes SDL's pending events into the queue, then gives the first message (removing it when remove
// is set). False when the queue is empty. Once a signal asked the program to end, a WM_QUIT is
// queued whenever none is (end_signals.h).
bool peekMessage(Message& out, bool remove);
// As peekMessage with remove, but the messages that held() names stay queued, untouched and in
// their order, for a later reader. Past kMaxHeldMessages waiting ones the oldest is taken after
// all: input that no reader asks for must not grow the queue without end.
using MessageFilter = std::function<bool(const Message&)>;
constexpr size_t kMaxHeldMessages = 256;
bool takeMessageExcept(Message& out, const MessageFilter& held);
// As takeMessageExcept, but each held message is still given out once, when first reached, with
// kept set: the caller dispatches it, so its window acts on it at once, and the copy left queued is
// marked dispatched (dispatchMessage passes it by when the later reader takes it).
bool takeMessageHandingOutHeld(Message& out, const MessageFilter& held, bool& kept);
// Takes SDL's pending events into the queue; every message queued from now on has a serial at or
// above the number returned.
uint64_t markMessageQueue();
// Waits up to timeoutMs for a message (peekMessage with remove).
bool waitMessage(Message& out, int timeoutMs);
// Rests without polling until the desktop sends an event (whether or not it becomes a message), a
// message is queued, a signal asks the program to end, or timeoutMs milliseconds have passed
// (negative: no limit). False when the time ran out.
bool waitForInput(int timeoutMs);
void translateMessage(const Message& msg);
// Calls the window procedure of msg.hwnd; 0 for a message without a live window or one already
// dispatched while it was held.
intptr_t dispatchMessage(const Message& msg);
intptr_t sendMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
bool postMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void postQuitMessage(int exitCode);
// What Windows does with a message nobody handled: WM_CLOSE destroys, SC_MINIMIZE minimises, ...
intptr_t defWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// A message id for a name, the same id for the same name (ids from WM_REGISTERED_FIRST).
uint32_t registerWindowMessage(std::string_view name);
// Empties the queue and forgets key and drop state (tests).
void resetMessageQueue();
uint32_t getMessageTime();
// Milliseconds since the layer started; wraps after 49 days (compare by signed difference).
uint32_t getTickCount();

// A key's repeats and release go to the window its press went to, or to none: not to a window that
// got the keyboard meanwhile (a box or dialog that opened while it was held), nor to the one under a
// window that went. A key already held as a window of ours got the keyboard is no window's.
// getAsyncKeyState tells each key's state all the same.
// The keys held now, by scancode, wherever they were pressed.
using HeldKeys = std::bitset<512>;
HeldKeys heldKeys();
// True while a key whose press went to the window is held, other than the keys in except (a modal
// loop waits for the keys it took to be let go before its window goes).
bool keyHeldIn(WindowHandle window, const HeldKeys& except);

// Bit 15 set while the key (virtual-key code, mouse buttons included) is held.
int16_t getAsyncKeyState(int virtualKey);

// Dropped files: a window accepting them gets WM_DROPFILES with a drop id in wParam. Names are
// converted to Shift-JIS; a name code page 932 cannot hold is reported and left out of the drop.
void dragAcceptFiles(WindowHandle window, bool accept);
int dragQueryFileCount(uintptr_t drop);
std::optional<std::string> dragQueryFile(uintptr_t drop, int index);
void dragFinish(uintptr_t drop);

// Where the layer's reports go (Shift-JIS texts); the engine routes them to its error report.
using ReportFunction = void (*)(const std::string& sjisText);
void setWindowReport(ReportFunction report);
void reportWindowError(const std::string& sjisText);
// For a failure its caller reports again in the program's own words (the window library's English
// text when a window cannot be made): written where setWindowLog says (the program's log), never
// boxed; without one, as reportWindowError.
void setWindowLog(ReportFunction log);
bool windowLogSet();
void logWindowError(const std::string& sjisText);
// Says why the program ends without being asked (its display or its main window gone): one line on
// standard error, where the player who started it looks, and the same in its log when it has one.
// Any thread may call it.
void tellWindowEnd(const std::string& sjisText);

// The nearest equivalent of a zero mouse movement: keeps the screen saver from starting.
void keepDisplayAwake();
// Lines scrolled per wheel notch (the desktop's setting; 3 when unknown).
int getWheelScrollLines();

}  // namespace platform
