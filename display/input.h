// Input for scripts: the event wait's one step (hover, keys, buttons, wheel, drops, find dialog,
// close request, mode switches, auto advance), the mapping between monitor pixels and game
// coordinates, eased cursor moves, arrow-key selection between buttons, the message pump of waits
// and the custom cursor.
#pragma once
#include <cstdint>
#include <string>

#include "display/main_window.h"

// The event codes reported as (button, code, kind) besides keys and buttons.
constexpr int EVENT_IDLE = 256;
constexpr int EVENT_MODE_CHANGE = 257;
constexpr int EVENT_SCREEN_MODE = 258;
constexpr int EVENT_DROP = 259;
constexpr int EVENT_AUTO = 260;
constexpr int EVENT_CLOSE = 261;
constexpr int EVENT_ASPECT = 262;
constexpr int EVENT_FIND = 263;

extern int g_nHoverButton;
extern int g_nPressedButton;
extern int g_bNoHit;
extern int g_nCursorX, g_nCursorY;
extern int g_nLastCursorX, g_nLastCursorY;
extern uint32_t g_dwCursorMoved;
extern int g_bCursorShown;
extern int g_nWheelAccum;
extern uint32_t g_dwNextKeepAwake;
extern int g_bAutoPoll;
extern platform::Point g_ptCursorFrom, g_ptCursorTo, g_ptCursorDelta;
extern uint32_t g_dwCursorMoveStart;
extern int g_nCursorMoveTime;

// One step of the event-wait commands. On WM_QUIT the outputs are left as they were.
void pollEventInput(int* button, int* code, int* kind, int extended, std::string* text);
// The cursor in game coordinates.
void getCursorPos(int* x, int* y);
// Game coordinates to client coordinates of the main window.
void getDisplayPos(int* x, int* y);
// Moves the cursor, at once (speed 0) or eased on a thread of its own; fromGame maps game coordinates.
void setCursorPos(int x, int y, int speed, int fromGame);
// -128 while the key is held, else 0.
int getPushKey(int virtualKey);
// Handles at most one pending message; 0 when it was WM_QUIT. Keys, mouse buttons and the wheel
// stay queued for the event wait, but the window has each of them at once (Tab, Shift, a released
// Ctrl act while a wait runs).
int pumpMessage(MSG* msg);
// Takes the first pending message that held() does not name; each held message its window has not
// had yet is dispatched on the way and stays queued for the event wait. False when none is left.
bool takeMessageHolding(MSG& m, const platform::MessageFilter& held);
// Keys, F10, mouse buttons and the wheel: the messages the event wait turns into events. The other
// system keys (Alt, Alt+Enter, Alt+F4) are the window's alone.
bool isPlayerInput(const MSG& m);
// The button the arrow key's direction (1 up, 2 down, 4 left, 8 right) selects; -1 none.
int selectButtonByDirection(int direction);
// setCursor command and CursorFile setting: .cur/.ani, or any picture; "" restores the arrow.
void loadCursorFile(const char* path);
// A cursor from a picture: pixels with alpha below 128 are transparent; hot spot (0, 0).
platform::CursorHandle createCursorFromImage(const Image* image);
// Removes the help text of the button under the cursor (also when the message window is hidden).
void hideButtonToolTip();
// A freed button takes its help text with it, even while the cursor still rests where it was:
// removes the help when it is that button's (-1: whichever button's).
void dropButtonToolTip(int button);
// True while an eased cursor move runs; waitCursorMove waits for it to end.
bool isCursorMoving();
void waitCursorMove();
