// Errors of the X server never end a program: a request that meets a window already gone (a window
// of ours destroyed while the request was on its way) or any other refused request is dropped, the
// first of each kind written to the program's log; only a lost connection ends the program, and
// through its normal end (endForLostDisplay), never Xlib's exit, after a line that says so.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct SDL_Window;

namespace platform {

// Puts the process-wide handlers in place of SDL's (which would let Xlib's default end the process);
// called by initVideo each time SDL's video has started on X. A scoped trap (a handler set around a
// few calls and the one it replaced put back after them) works as before, since ours is put back.
void guardXErrors();
// Puts the error handler in before SDL's video starts too: SDL keeps the handler it finds then and puts
// it back just before it closes the display, where the GL driver lets go of what it made for windows
// that are already destroyed. With Xlib's own back, the server's refusal of that ended the process.
void guardXErrorsBeforeVideo();
// The connection of SDL's video, read from one of its windows: its loss ends the program its own
// way instead of by Xlib's exit. Forgotten when the video shuts down.
void noteXConnection(SDL_Window* window);
void forgetXConnection();
// A connection of the program's own beside SDL's (x11_windows.cpp): its loss ends the program the
// same way.
void guardOwnXConnection(struct _XDisplay* display);
// True once the connection to the X server was lost: nothing more may be asked of it (not even a
// proper close).
bool xConnectionLost();
// A window of ours that another X client destroyed: the requests that still name it (sent before its
// loss was read, or SDL's own when its record goes) are refused for a reason known here, and are
// dropped without a note.
void noteXWindowGone(unsigned long window);
// Waits until the X server has answered every request sent so far on SDL's connection, so that its
// refusals meet these handlers (and not Xlib's own, which SDL puts back at its end).
void settleXRequests();
// Writes the notes of dropped errors not written yet to the program's log (logWindowError), leaving
// out those that named a window gone; the message pump calls it on the main thread after each batch
// of events.
void logDroppedXErrors();
// Waits up to timeoutMs for the X server to send something (or a signal to come), as SDL's own wait
// does but without its wake-up, which SDL sends over a second connection to its newest window and
// which reaches a box already destroyed as an error. False when the video is not on X: the caller
// waits with SDL.
bool waitForXInput(int timeoutMs);

// The decision on an error the X server sends back, apart from Xlib (tests give it the numbers).
struct XErrorFacts {
  int errorCode = 0;    // BadWindow 3, BadMatch 8...
  int requestCode = 0;  // the major opcode of the failed request (X_SendEvent 25...)
  int minorCode = 0;
  unsigned long resource = 0;
};
enum class XErrorAction {
  Drop,        // dropped without a word: a kind already written to the log
  DropAndLog,  // dropped, and written once to the log
  End,         // the program ends through its normal end
};
class XErrorRules {
 public:
  // A refused request: dropped; the first of its kind (error and request) is logged, up to kKinds
  // kinds, so a race that comes again and again never floods the log.
  XErrorAction judge(const XErrorFacts& facts);
  // A lost connection: nothing can be drawn or read any more.
  static XErrorAction judgeLostConnection() { return XErrorAction::End; }
  static constexpr size_t kKinds = 32;

 private:
  std::vector<std::pair<int, int>> logged_;
};
// The log line of a dropped error (Shift-JIS).
std::string describeXError(const XErrorFacts& facts);
// The line a lost connection is told by, on standard error and in the log (Shift-JIS), naming the
// display as the environment gave it (DISPLAY's value; null when unset).
std::string describeLostDisplay(const char* display);

}  // namespace platform
