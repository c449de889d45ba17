// Message boxes through one interface: SDL's box on a desktop; with no display, ENGINE_HEADLESS=1 or
// under a test, an answer provider prints the box to standard error and returns a scripted or the
// default answer, so no run ever blocks.
#pragma once
#include <functional>
#include <string>
#include <vector>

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

// The main window (an SDL_Window*), over which boxes are placed when it is larger than 320x240.
void setMessageBoxParent(void* sdlWindow);
// Boxes raised on another thread than the main one are printed and queued; the main thread's message
// pump shows them here.
void showQueuedMessageBoxes();

}  // namespace platform
