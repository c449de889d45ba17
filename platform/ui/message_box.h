// Message boxes through one interface: on a desktop a window of ours drawn by the dialog kit in the
// Japanese font, with the captions a Japanese desktop gives (はい, いいえ, キャンセル, OK) and its
// keys (Enter the focused button, the first at the start; Esc and the close button the box's
// cancel; Tab and the arrows move the focus; a key pressed on the box is its own to its release,
// so the box stays until the key that answered it is let go, and a key held before the box came
// answers nothing: the box waits for a new press or a click); with no display, ENGINE_HEADLESS=1 or
// under a test, an answer provider prints the box to standard error (an error report that repeats
// once, with the log's count lines) and returns a scripted or the default answer, so no run ever
// blocks.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/window/window.h"

namespace platform {

// Answers carry the Windows ids the callers compare with.
enum BoxAnswer : int { kBoxOk = 1, kBoxCancel = 2, kBoxYes = 6, kBoxNo = 7 };
enum class BoxIcon { Error, Question, Information, Warning };
enum class BoxButtons { Ok, YesNo, YesNoCancel };

struct MessageBoxRequest {
  std::string title;  // Shift-JIS
  std::string text;   // Shift-JIS
  BoxIcon icon = BoxIcon::Information;
  BoxButtons buttons = BoxButtons::Ok;
  std::string yesText, noText;  // Shift-JIS; both set: they replace the Yes and No texts
  // An error report. On the desktop the same title and text are shown once a run (a repeat returns
  // OK at once: the caller has logged it), and closing another window of the program (its close
  // button, Alt+F4 on it) while the box is up closes the box and ends the program (WM_QUIT is
  // posted; boxes after that are printed only). A player is never held by a box that the program
  // raises again and again, as from inside a loop.
  bool errorReport = false;
  // What the once-a-run rule compares instead of the text, when set: the report's failing position
  // and message, so the same failure reached through other callers is not shown again.
  std::string reportKey = {};
  // An error report shown each time, repeats too: a failure the player is asked to act on (a
  // settings write that has to be tried again) must not go silent after its first box.
  bool shownEachTime = false;
};

// Shows the box (or hands it to the provider) and returns the answer.
int showMessageBox(const MessageBoxRequest& request);

// A provider answers every box instead of SDL (tests install one to see and answer the boxes); an
// empty function restores the default choice between SDL and the printing provider.
using MessageBoxProvider = std::function<int(const MessageBoxRequest&)>;
void setMessageBoxProvider(MessageBoxProvider provider);

// Answers the printing provider gives, in order, before falling back to each box's default (its first
// button). ENGINE_BOX_ANSWERS ("yes,no,cancel,ok", comma-separated) fills it at start.
void queueMessageBoxAnswers(const std::vector<int>& answers);
// True when boxes are printed instead of shown: ENGINE_HEADLESS=1, an offscreen or dummy video
// driver, or neither DISPLAY nor WAYLAND_DISPLAY.
bool messageBoxesHeadless();

// The main window, over which boxes are placed when it is larger than 320x240 (null: none).
void setMessageBoxParent(WindowHandle window);
// The desktop's box itself, whatever the provider and the video driver (tests show it offscreen).
int showDesktopMessageBox(const MessageBoxRequest& request);
// True once a box ended the program (an error report's window closed).
bool messageBoxAskedEnd();
// True while a box of ours waits on the main thread. Its loop dispatches the repaints of the other
// windows meanwhile: a window procedure then shows what it last drew, and the program moves on in
// nothing (the box may have come in the middle of a frame or a command).
bool messageBoxOpen();
// Boxes raised on another thread than the main one are printed and queued; the main thread's message
// pump shows them here.
void showQueuedMessageBoxes();

}  // namespace platform
