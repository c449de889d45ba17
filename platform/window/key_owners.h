// Inside the window layer: the window each held key was pressed in, whose alone its repeats and its
// release are.
#pragma once
#include <SDL.h>

#include <bitset>
#include <cstdint>
#include <vector>

namespace platform {

// Under X11 the record follows the X server's own key events: the release SDL makes up when the
// keyboard moves to another window (and X's next repeat, which SDL then calls a press) neither ends
// nor starts a press.

// The window id of a key that was already held when a window of ours got the keyboard.
constexpr uint32_t kKeyPressedElsewhere = 0xFFFFFFFFu;

enum class KeyStep {
  Press,    // a new press: the key is the event window's
  Repeat,   // the keyboard's repeat of a held key
  Release,
  Away,     // SDL's release as the keyboard left the window: the key is still held, unseen for now
};
struct KeyJudgement {
  KeyStep step = KeyStep::Press;
  uint32_t pressedIn = 0;  // SDL window id the key's press went to; 0 when unknown
  bool sdlOnly = false;    // X's key events come beside SDL's and X sent none for this one: SDL made it
};

// Judges an SDL key event by the record, and notes it there.
KeyJudgement judgeKeyEvent(const SDL_KeyboardEvent& e);
// Notes what an SDL_SYSWMEVENT says of the keys.
void noteKeyWindowEvent(const SDL_Event& e);
// Ends a batch of SDL's events: a release of X's that SDL passed on to nobody lets its key go.
void endKeyEventBatch();

// Keys whose held state changed without an SDL key event (their release seen only by X, or found
// held again as a window of ours got the keyboard back), taken since the last call.
struct KeyChange {
  SDL_Scancode code;
  bool down;
};
std::vector<KeyChange> takeKeyChanges();

// The keys held, by scancode; true while a key pressed in the window (SDL id), other than those in
// except, is held and the keyboard is with one of our windows.
std::bitset<SDL_NUM_SCANCODES> heldKeyCodes();
bool keyHeldInWindow(uint32_t windowId, const std::bitset<SDL_NUM_SCANCODES>& except);
void forgetHeldKeys();

}  // namespace platform
