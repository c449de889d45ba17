// Inside the window layer: whether a release of Alt ends a tap of Alt alone, the only tap that opens
// a window's menu (the desktop's own Alt keys, Alt+Tab, Alt+F4 and a window manager's Alt+drag, never do).
#pragma once
#include <SDL.h>

#include "platform/window/key_owners.h"

namespace platform {

// Notes an SDL event that is not a key event: a click, a change of the keyboard's window (an X focus
// change among the window-system events too, a window manager's grab of the keyboard included).
void noteAltTapEvent(const SDL_Event& e);
// Notes a key event with its judgement; true when it is the release of Alt that ends a press into
// the same window with nothing between (no other key, no click, the keyboard staying there), both
// the player's own (not made up by SDL as the keyboard came or went).
bool noteAltTapKey(const SDL_KeyboardEvent& e, const KeyJudgement& judged);
// The last key event noted was such a release (for a hook that reads SDL's events first).
bool altTapEndedAlone();
void forgetAltTap();

}  // namespace platform
