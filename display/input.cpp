// Input, cursor and message pump (see input.h).
#include "display/input.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "commands/play_mode_commands.h"
#include "display/display_settings.h"
#include "display/engine_hooks.h"
#include "display/screen_modes.h"
#include "display/sprite_drawing.h"
#include "image/image.h"
#include "platform/os/thread_start.h"
#include "platform/ui/menu_strip.h"
#include "platform/window/cursor_file.h"
#include "platform/window/virtual_keys.h"

// Turns the cursor position, window messages and pending request flags into one (button, code,
// kind) triple per call of pollEventInput, and maps points between client pixels and game
// coordinates. Each poll looks at the buttons under the cursor first, then takes one message, then
// checks the flags, and returns at the first source that has an event. The hover walk, the arrow
// keys and the clicks share g_nHoverButton, so a change in one affects what the others report
// next. Eased cursor moves run on a thread that gets its parameters through globals, so an earlier
// move must be joined before they are written.
int g_nHoverButton = -1;
int g_nPressedButton = -1;
// Set to 1 at the start of each poll and cleared by walkButtons when the cursor is on a button;
// still 1 afterwards, it makes the poll report that the hovered button was left.
int g_bNoHit = 1;
int g_nCursorX = 0, g_nCursorY = 0;
int g_nLastCursorX = 0, g_nLastCursorY = 0;
// Time of the last position change; the idle time of the auto-hide counts from here.
uint32_t g_dwCursorMoved = 0;
int g_bCursorShown = 1;
int g_nWheelAccum = 0;
uint32_t g_dwNextKeepAwake = 0;
// Flips on each poll that reaches the auto advance check, so the auto event comes on every second
// one at most.
int g_bAutoPoll = 0;
// Start, target and distance of the eased move in screen coordinates. setCursorPos writes them
// only after joining the previous thread.
platform::Point g_ptCursorFrom, g_ptCursorTo, g_ptCursorDelta;
uint32_t g_dwCursorMoveStart = 0;
int g_nCursorMoveTime = 0;

namespace {

using namespace platform;

std::thread g_cursorThread;
std::atomic<bool> g_cursorThreadRunning{false};

// Bit 1 means active. Bit 0 is a separate condition: pollEventInput blocks only while bit 0 is set
// and bit 1 is clear.
bool windowActive() { return (g_nSystemActive & 2) != 0; }

// Division for the coordinate mapping: a zero divisor gives 0 and the result is clamped to int.
// Callers multiply in 64 bits first, so the product does not overflow before it is divided.
int divOrZero(long long a, long long b) {
  if (b == 0) return 0;
  const long long r = a / b;
  return r > INT_MAX ? INT_MAX : (r < INT_MIN ? INT_MIN : static_cast<int>(r));
}

// Truncates toward zero. Converting NaN or an out-of-range double to int is undefined in C++, so
// those cases are caught before the cast.
int toInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT_MAX;
  if (v <= -2147483648.0) return INT_MIN;
  return static_cast<int>(v);
}

// Computes each position from the elapsed time, not from a step count, so a delayed thread skips
// ahead and still ends on time. It works on local copies of the move's parameters.
void cursorMoveThread() {
  const Point from = g_ptCursorFrom, delta = g_ptCursorDelta, to = g_ptCursorTo;
  const uint32_t start = g_dwCursorMoveStart;
  const int duration = g_nCursorMoveTime;
  // No real position equals this, so the first round sets the pointer.
  Point last{INT_MIN, INT_MIN};
  for (;;) {
    const int elapsed = static_cast<int>(getTime() - start);
    if (elapsed >= duration) break;
    const double t = static_cast<double>(elapsed) / duration;
    // f is the share of the way still to go: at half the time it is 0.125, so the pointer has
    // already covered 87.5 % of the distance.
    const double f = (1 - t) * (1 - t) * (1 - t);  // ease-out cubic
    const Point p{from.x + toInt((1 - f) * delta.x), from.y + toInt((1 - f) * delta.y)};
    if (p == last)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    else
      platform::setCursorPos(p.x, p.y);
    last = p;
  }
  // The loop ends without having drawn t = 1, so the exact target is set here. The flag is cleared
  // after it, so isCursorMoving stays true until the pointer has arrived.
  platform::setCursorPos(to.x, to.y);
  g_cursorThreadRunning.store(false);
}

// Each output may be null and is then skipped.
void returnEvent(int* button, int* code, int* kind, int b, int c, int k) {
  if (button) *button = b;
  if (code) *code = c;
  if (kind) *kind = k;
}

// Reports what a left button release over no button reports (-1, 1, 3), so a script sees read-on
// as a plain click.
void advanceClick(int* button, int* code, int* kind) {
  g_aModeState[0] = 1;
  returnEvent(button, code, kind, -1, 1, 3);
}

ButtonRecord* buttonByNumber(int number) { return buttonRecord(number); }

void updateCursorAutoHide() {
  if (g_nCursorClear == 0) return;
  const uint32_t now = getTime();
  if (g_nCursorX != g_nLastCursorX || g_nCursorY != g_nLastCursorY) {
    g_nLastCursorX = g_nCursorX;
    g_nLastCursorY = g_nCursorY;
    g_dwCursorMoved = now;
    if (!g_bCursorShown) {
      // showCursor works on a display counter, not a switch: the pointer is visible from 0 upward,
      // so both loops run until the counter has crossed that border.
      while (showCursor(true) < 0) {
      }
      g_bCursorShown = 1;
    }
  } else if (g_bCursorShown && static_cast<int32_t>(now - g_dwCursorMoved) > g_nCursorClear) {
    while (showCursor(false) >= 0) {
    }
    g_bCursorShown = 0;
  }
}

// The tool tip over the entered button: its rectangle in client coordinates and its text.
void placeToolTip(const ButtonRecord& b) {
  // The two corners are mapped one by one because getDisplayPos converts a single point in place.
  int l = b.left, t = b.top, r = b.right, bt = b.bottom;
  getDisplayPos(&l, &t);
  getDisplayPos(&r, &bt);
  g_tiToolTip.rect = Rect{l, t, r, bt};
  g_tiToolTip.text = b.toolTip;
  g_tiToolTip.registered = 1;
  g_tiToolTip.button = b.number;
  platform::showToolTip(g_hWnd, g_tiToolTip.rect, g_tiToolTip.text);
}

// A button answers only where its sprite is drawn: the sprite has a front buffer and, when it
// belongs to the message window, bit 0 of the window state shows it, as the renderer decides. A
// rectangle-only button has no sprite to hide it.
bool buttonShown(const ButtonRecord& b, SpriteHitView& view) {
  if (b.sprite < 0) return true;
  if (!g_pfnGetSpriteHitView || !g_pfnGetSpriteHitView(b.sprite, view)) return false;
  return !(view.flags & 1) || (g_nWindowVisible & 1);
}

// Step 3 of the event wait: true when it produced an event. Buttons are tried in ascending sprite
// number, so the lower sprite wins wherever buttons overlap.
bool walkButtons(int* button, int* code, int* kind) {
  const int x = g_nCursorX, y = g_nCursorY;
  for (const auto& [sprite, number] : g_mapButton) {
    const ButtonRecord* record = buttonByNumber(number);
    // Skips map entries that no longer agree with the records: a number without a record, or a
    // record that now names another sprite.
    if (!record || record->sprite < 0 || record->sprite != sprite) continue;
    const ButtonRecord& b = *record;
    SpriteHitView view;
    if (!buttonShown(b, view)) continue;
    // Right and bottom edges are outside, so two buttons that share an edge never both claim a
    // pixel.
    if (!(b.left <= x && x < b.right && b.top <= y && y < b.bottom)) continue;
    if (!buttonAlphaHit(b, view, x, y)) continue;
    g_bNoHit = 0;
    // Going straight from one button to another takes two polls: this one reports the old button
    // left (kind 0) and clears the hover, the next reports the new one entered (kind 1).
    if (g_nHoverButton >= 0 && g_nHoverButton != b.number) {
      hideButtonToolTip();
      returnEvent(button, code, kind, g_nHoverButton, 0, 0);
      g_nHoverButton = -1;
      return true;
    }
    // Still on the same button: no event, and the poll goes on to the messages. g_bNoHit is
    // already 0, so no leave is reported either.
    if (g_nHoverButton == b.number) return false;
    placeToolTip(b);
    g_nHoverButton = b.number;
    returnEvent(button, code, kind, b.number, 0, 1);
    return true;
  }
  return false;
}

// The directions are single bits so that they can be tested against a button's keepKeys mask: with
// keepKeys 12, left (4) and right (8) are kept.
int directionOfKey(uintptr_t vk) {
  switch (vk) {
    case VK_LEFT: return 4;
    case VK_UP: return 1;
    case VK_RIGHT: return 8;
    case VK_DOWN: return 2;
    default: return 0;
  }
}

}  // namespace

// The reverse of getDisplayPos: takes off the destination offset, scales to the game screen, then
// divides by the resolution scale. In FULLMODE_FULL2 with W 800 and a display 1600 wide, client x
// 400 gives 200 at scale 1.
void getCursorPos(int* x, int* y) {
  const Point p = screenToClient(g_hWnd, platform::getCursorPos());
  const int W = g_nScreenWidth, H = g_nScreenHeight;
  long long gx, gy;
  if (g_nFullScreen) {
    // The clamp keeps the index inside the table for a mode out of range; the switch then treats
    // such a mode as the zoomed one.
    const RECT& d = g_rcFullDest[std::clamp(g_nFullMode, 0, 4)];
    switch (g_nFullMode) {
      case FULLMODE_FULL1:
        gx = divOrZero(static_cast<long long>(W) * p.x, 800);
        gy = divOrZero(static_cast<long long>(H) * p.y, 600);
        break;
      case FULLMODE_FULL2:
        gx = divOrZero(static_cast<long long>(W) * p.x, g_nDisplayWidth);
        gy = divOrZero(static_cast<long long>(H) * p.y, g_nDisplayHeight);
        break;
      case FULLMODE_ORIGINAL:
        gx = p.x - d.left;
        gy = p.y - d.top;
        break;
      case FULLMODE_NORMAL:
        gx = divOrZero(static_cast<long long>(p.x - d.left) * W, g_nFitWidth);
        gy = divOrZero(static_cast<long long>(p.y - d.top) * H, g_nFitHeight);
        break;
      default:
        gx = divOrZero(static_cast<long long>(p.x - d.left) * W, g_nZoomWidth);
        gy = divOrZero(static_cast<long long>(p.y - d.top) * H, g_nZoomHeight);
        break;
    }
  } else if (g_nWindowWidth == g_nBaseWidth) {
    // At base size client pixels already are game coordinates, so the resolution scale is not
    // applied either.
    if (x) *x = p.x;
    if (y) *y = p.y;
    return;
  } else {
    gx = divOrZero(static_cast<long long>(W) * p.x, g_nWindowWidth);
    gy = divOrZero(static_cast<long long>(H) * p.y, g_nWindowHeight);
  }
  const float S = g_fResolutionScale > 0 ? g_fResolutionScale : 1.0f;
  if (x) *x = toInt(static_cast<double>(static_cast<float>(gx) / S));
  if (y) *y = toInt(static_cast<double>(static_cast<float>(gy) / S));
}

// Converts in place. A null pointer counts as 0 on input and is not written.
void getDisplayPos(int* px, int* py) {
  const int x = px ? *px : 0, y = py ? *py : 0;
  const int W = g_nScreenWidth, H = g_nScreenHeight;
  const double S = g_fResolutionScale;
  int rx, ry;
  if (g_nFullScreen) {
    const RECT& d = g_rcFullDest[std::clamp(g_nFullMode, 0, 4)];
    switch (g_nFullMode) {
      case FULLMODE_FULL1:
        rx = toInt(S * divOrZero(static_cast<long long>(x) * 800, W));
        ry = toInt(divOrZero(static_cast<long long>(y) * 600, H) * S);
        break;
      case FULLMODE_FULL2:
        // The integer division truncates before the scale is applied: x 101 on a 1280 screen and a
        // 1920 display gives 151, and scale 1.6 makes that 241.
        rx = toInt(S * divOrZero(static_cast<long long>(x) * g_nDisplayWidth, W));
        ry = toInt(divOrZero(static_cast<long long>(y) * g_nDisplayHeight, H) * S);
        break;
      case FULLMODE_ORIGINAL:
        // The offset of the destination rectangle is in display pixels already, so it is added
        // after scaling.
        rx = toInt(S * x) + d.left;
        ry = toInt(S * y) + d.top;
        break;
      case FULLMODE_NORMAL:
        rx = toInt(S * divOrZero(static_cast<long long>(x) * g_nFitWidth, W)) + d.left;
        ry = toInt(S * divOrZero(static_cast<long long>(y) * g_nFitHeight, H)) + d.top;
        break;
      default:
        rx = toInt(S * divOrZero(static_cast<long long>(x) * g_nZoomWidth, W)) + d.left;
        ry = toInt(S * divOrZero(static_cast<long long>(y) * g_nZoomHeight, H)) + d.top;
        break;
    }
  } else if (g_nWindowWidth == g_nBaseWidth) {
    return;
  } else {
    rx = toInt(divOrZero(static_cast<long long>(g_nWindowWidth) * x, W) * S);
    ry = toInt(divOrZero(static_cast<long long>(y) * g_nWindowHeight, H) * S);
  }
  if (px) *px = rx;
  if (py) *py = ry;
}

void hideButtonToolTip() {
  g_tiToolTip.registered = 0;
  g_tiToolTip.button = -1;
  platform::hideToolTip(g_hWnd);
}

void dropButtonToolTip(int button) {
  if (button < 0 || (g_tiToolTip.registered && g_tiToolTip.button == button)) hideButtonToolTip();
}

bool isCursorMoving() { return g_cursorThreadRunning.load(); }

// A thread that has finished stays joinable until it is joined, and assigning over a joinable
// std::thread ends the program, so this must run before a new move starts.
void waitCursorMove() {
  if (g_cursorThread.joinable()) g_cursorThread.join();
}

void setCursorPos(int x, int y, int speed, int fromGame) {
  Point target{x, y};
  if (fromGame) {
    getDisplayPos(&target.x, &target.y);
    target = clientToScreen(g_hWnd, target);
    // Windows parks a minimised window near -32000, which would send the pointer far off screen;
    // such a target becomes the middle of the display.
    if (target.x < -3000 || target.y < -3000) target = Point{g_nDisplayWidth / 2, g_nDisplayHeight / 2};
  }
  // Must come before the globals are written, and before the direct set too: a move still running
  // would drag the pointer away again.
  waitCursorMove();
  if (speed == 0) {
    platform::setCursorPos(target.x, target.y);
    return;
  }
  g_ptCursorFrom = platform::getCursorPos();
  g_ptCursorTo = target;
  g_ptCursorDelta = Point{target.x - g_ptCursorFrom.x, target.y - g_ptCursorFrom.y};
  g_dwCursorMoveStart = getTime();
  const double dx = g_ptCursorDelta.x, dy = g_ptCursorDelta.y;
  const float distance = static_cast<float>(std::sqrt(dx * dx + dy * dy));
  // The duration grows with speed and distance: speed 4 over 400 pixels gives 200. A higher speed
  // value therefore means a slower move, and a negative one is clamped to 0.
  long long span = (static_cast<long long>(speed) * toInt(distance)) >> 3;
  span = std::clamp(span, 0LL, static_cast<long long>(INT_MAX - 2));
  // Setting bit 1 makes the duration at least 2, so the thread never divides by zero; 200 becomes
  // 202.
  g_nCursorMoveTime = static_cast<int>(span) | 2;
  // Set before the thread starts. Set afterwards, it could overwrite the false of a thread that
  // had already finished, and the move would seem to run forever.
  g_cursorThreadRunning.store(true);
  if (platform::startThread(g_cursorThread, &cursorMoveThread)) return;
  // Without a thread to be had the pointer goes straight to its target, as at speed 0.
  platform::setCursorPos(target.x, target.y);
  g_cursorThreadRunning.store(false);
}

int getPushKey(int virtualKey) {
  // The sign bit says the key is held and survives the shift, while the low bits drop out: 0x8001
  // gives -128, 0x0001 gives 0.
  return static_cast<int16_t>(getAsyncKeyState(virtualKey)) >> 8;
}

bool isPlayerInput(const MSG& m) {
  switch (m.message) {
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      return m.wParam == static_cast<uintptr_t>(VK_F10);
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEWHEEL:
      return true;
    default:
      return false;
  }
}

bool takeMessageHolding(MSG& m, const platform::MessageFilter& held) {
  for (;;) {
    bool kept = false;
    MSG next;
    if (!takeMessageHandingOutHeld(next, held, kept)) return false;
    if (!kept) {
      m = next;
      return true;
    }
    translateMessage(next);
    dispatchMessage(next);
  }
}

// Returns 1 both after handling a message and when none was pending, so the result does not tell a
// caller whether work was done.
int pumpMessage(MSG* msg) {
  MSG local;
  MSG* m = msg ? msg : &local;
  updateFindDialog();
  // A wait between two event reads must not eat the player's input: the event wait reports it.
  // The window still has it now, so what the window does with a key does not wait for the script.
  if (!takeMessageHolding(*m, isPlayerInput)) return 1;
  if (m->message == WM_QUIT) return 0;
  translateMessage(*m);
  dispatchMessage(*m);
  updateFindDialog();
  return 1;
}

// Picks the nearest button ahead in the direction, else the farthest one behind, so the selection
// wraps around at the edge. Buttons must overlap the start rectangle across the direction of
// travel.
int selectButtonByDirection(int direction) {
  const ButtonRecord* hovered = g_nHoverButton >= 0 ? buttonByNumber(g_nHoverButton) : nullptr;
  // Without a hovered button a small box around the cursor serves as the start.
  RECT R = hovered ? RECT{hovered->left, hovered->top, hovered->right, hovered->bottom}
                   : RECT{g_nCursorX - 10, g_nCursorY - 10, g_nCursorX + 1, g_nCursorY + 10};
  // The second pass is reached only when nothing is hovered and the first found nothing; it drops
  // the overlap condition.
  for (int pass = 0; pass < 2; ++pass) {
    const bool strict = pass == 0 || hovered;
    // Only distances below 999 count as ahead.
    int nearest = -1, nearestDist = 999, farthest = -1, farthestDist = 0;
    // Every button of the map takes part, rectangle-only ones too.
    for (const auto& entry : g_mapButton) {
      const ButtonRecord* record = buttonByNumber(entry.second);
      if (!record) continue;
      const ButtonRecord& b = *record;
      if (b.right <= 0 || b.bottom <= 0 || b.left >= g_nBaseWidth || b.top >= g_nBaseHeight) continue;
      SpriteHitView view;
      if (!buttonShown(b, view)) continue;  // the keys never pick what the player cannot see
      const bool vertical = direction == 1 || direction == 2;
      if (strict) {
        const bool overlap = vertical ? (b.left < R.right && b.right > R.left) : (b.top < R.bottom && b.bottom > R.top);
        if (!overlap) continue;
      }
      int ahead = 0, behind = 0;  // distance in the direction of travel, or past the other side
      switch (direction) {
        case 1:
          // Compares like edges. From a bottom edge at 200, a button ending at 150 is 50 ahead
          // when going up, and one ending at 300 is 100 behind and a candidate for the wrap.
          ahead = R.bottom - b.bottom;
          break;
        case 2:
          ahead = b.top - R.top;
          break;
        case 4:
          ahead = R.right - b.right;
          break;
        case 8:
          ahead = b.left - R.left;
          break;
        default:
          return -1;
      }
      if (ahead == 0) continue;  // equal edges are ignored
      if (ahead > 0) {
        // The strict comparison lets the first button in map order win a tie.
        if (ahead < nearestDist) {
          nearestDist = ahead;
          nearest = b.number;
        }
      } else {
        behind = -ahead;
        if (behind > farthestDist) {
          farthestDist = behind;
          farthest = b.number;
        }
      }
    }
    if (nearest >= 0) return nearest;
    if (farthest >= 0) return farthest;
    // No other button qualifies, so the selection stays where it is.
    if (hovered) return hovered->number;
  }
  return -1;
}

// Takes at most one message per call. A message that makes no event falls through to the flags
// below, whose order is their priority; request flags are cleared as they are reported, so several
// pending ones come out one per call.
void pollEventInput(int* button, int* code, int* kind, int extended, std::string* text) {
  g_bNoHit = 1;
  // Holds the script while the window is inactive. Messages taken here go to their window but are
  // not reported as events.
  if (!windowActive() && (g_nSystemActive & 1)) {
    // A close request (a taskbar's, to the minimised window too) is answered while inactive.
    while (!windowActive() && g_nCloseRequest == 0) {
      MSG m;
      if (peekMessage(m, true)) {
        if (m.message == WM_QUIT) {
          g_bEndScript = 1;
          return;
        }
        translateMessage(m);
        dispatchMessage(m);
      }
      if (g_bEndScript) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  if (windowActive()) {
    // During an eased move the stored position stands still, so the buttons the pointer sweeps
    // over raise no enter or leave events.
    if (!isCursorMoving()) {
      getCursorPos(&g_nCursorX, &g_nCursorY);
      updateCursorAutoHide();
      scrollZoomEdges();
    }
    if (walkButtons(button, code, kind)) return;
  }

  if (g_nPowerSaver && static_cast<int32_t>(getTime() - g_dwNextKeepAwake) >= 0) {
    g_dwNextKeepAwake = getTime() + 30000;
    keepDisplayAwake();
  }

  // Also lets go of the hovered button while the window is inactive, because the walk is skipped
  // then and g_bNoHit stays 1.
  if (g_bNoHit && g_nHoverButton >= 0) {
    returnEvent(button, code, kind, g_nHoverButton, 0, 0);
    hideButtonToolTip();
    g_nHoverButton = -1;
    return;
  }

  MSG& m = *g_pMsg;
  if (peekMessage(m, true)) {
    if (m.message == WM_QUIT) {
      g_bEndScript = 1;
      return;
    }
    translateMessage(m);
    dispatchMessage(m);
    updateFindDialog();
  } else {
    // Without this the message of an earlier poll would be read again by the switch.
    m.message = 0;
  }
  const int h = g_nHoverButton;
  const uint32_t message = m.message;
  const uintptr_t vk = m.wParam;
  // Marks the message as used and fills the outputs; cases with state still to change call it
  // without returning.
  auto take = [&](int b, int c, int k) {
    m.message = 0;
    returnEvent(button, code, kind, b, c, k);
  };
  switch (message) {
    case WM_KEYDOWN:
      // Enter acts as a click (code 1) on a hovered button and reports its own code 13 otherwise.
      if (vk == static_cast<uintptr_t>(VK_RETURN)) return take(h, h >= 0 ? 1 : 13, 2);
      if (vk == static_cast<uintptr_t>(VK_CONTROL) && extended && windowActive()) {
        m.message = 0;
        return advanceClick(button, code, kind);
      }
      if (int dir = directionOfKey(vk)) {
        if (!g_mapButton.empty() && !isCursorMoving() && g_nWindowVisible != 2) {
          const ButtonRecord* hb = h >= 0 ? buttonByNumber(h) : nullptr;
          // The button keeps this direction for itself: the key is reported to it and the
          // selection does not move.
          if (hb && (hb->keepKeys & dir)) return take(h, static_cast<int>(vk), 2);
          const int n = selectButtonByDirection(dir);
          if (n >= 0) {
            const ButtonRecord* nb = buttonByNumber(n);
            g_nHoverButton = n;
            if (nb) setCursorPos(nb->centerX, nb->centerY, g_nCursorMove * 4, 1);
            // With a button already hovered, the event names the old button, with the key as code
            // and kind 0. The hover goes back to it until walkButtons finds the pointer elsewhere.
            if (h >= 0) {
              g_nHoverButton = h;
              return take(h, static_cast<int>(vk), 0);
            }
          }
        }
        break;  // on to the state checks
      }
      if (vk != 0) return take(h, static_cast<int>(vk), 2);
      break;
    case WM_KEYUP:
      if (vk == static_cast<uintptr_t>(VK_RETURN)) {
        take(h, h >= 0 ? 1 : 13, 3);
        // Clearing the hover makes the next poll report the button as entered again if the pointer
        // is still on it.
        g_nHoverButton = -1;
        g_aModeState[0] = g_aModeState[1];
        return;
      }
      if (vk == static_cast<uintptr_t>(VK_CONTROL)) {
        endCtrlReadOn();
        return take(h, 17, 3);
      }
      if (vk != 0) return take(h, static_cast<int>(vk), 3);
      break;
    case WM_SYSKEYDOWN:
      // Windows sends F10 as a system key, so it needs cases of its own; 121 is its key code.
      if (vk == static_cast<uintptr_t>(VK_F10)) return take(h, 121, 2);
      break;
    case WM_SYSKEYUP:
      if (vk == static_cast<uintptr_t>(VK_F10)) return take(h, 121, 3);
      break;
    case WM_LBUTTONDOWN:
      g_nPressedButton = h;
      return take(h, 1, 2);
    case WM_LBUTTONUP:
      // A release counts only where the press began, so dragging off a button cancels the click.
      // Press and release both outside any button match as -1.
      if (h == g_nPressedButton) {
        take(h, 1, 3);
        g_nHoverButton = -1;
        g_aModeState[0] = g_aModeState[1];
        return;
      }
      break;
    case WM_RBUTTONDOWN:
      return take(-1, 2, 2);
    case WM_RBUTTONUP:
      // While one of these modes runs, the right button only ends it and is not reported as a
      // click.
      if (g_aModeState[2] || g_aModeState[1]) {
        stopPlayModes();  // reported at the state checks below
        m.message = 0;
        break;
      }
      return take(-1, 2, 3);
    case WM_MBUTTONDOWN:
      if (extended) {
        m.message = 0;
        return advanceClick(button, code, kind);
      }
      return take(h, 4, 2);
    case WM_MBUTTONUP:
      if (extended) g_aModeState[0] = 0;
      return take(h, 4, 3);
    case WM_MOUSEWHEEL:
      if (g_nWheelDelta != 0) {
        // Small steps add up: with a threshold of 120, three messages of 40 make one event at the
        // third. The sum returns to 0 then, so any excess is dropped.
        g_nWheelAccum += signedHighWord(m.wParam);
        if (g_nWheelAccum >= g_nWheelDelta) {
          g_nWheelAccum = 0;
          return take(h, 0, 5);
        }
        if (g_nWheelAccum <= -g_nWheelDelta) {
          g_nWheelAccum = 0;
          g_aModeState[0] = g_aModeState[1];
          return take(h, 0, 4);
        }
      }
      break;
    case WM_DROPFILES: {
      const uintptr_t drop = m.wParam;
      if (dragQueryFileCount(drop) >= 1) {
        // Only the first file is reported. Its path is copied out before dragFinish frees the
        // drop, which must happen on both ways out.
        std::string path = dragQueryFile(drop, 0).value_or("");
        dragFinish(drop);
        if (text) *text = path;
        return take(EVENT_DROP, EVENT_DROP, EVENT_DROP);
      }
      dragFinish(drop);
      break;
    }
    default:
      break;
  }

  if (g_bFindEvent) {
    g_bFindEvent = 0;
    returnEvent(button, code, kind, EVENT_FIND, static_cast<int>(g_nFindFlags), 0);
    if (text) *text = g_strFindText;
    if (g_nFindFlags & FR_DIALOGTERM) g_bFindDialogOpen = 0;
    return;
  }
  if (g_aModeState[3] != 0) {
    const int c = g_aModeState[3];
    g_aModeState[3] = 0;
    // The upper bits hold the code and the low three bits the kind plus one: 0x12 reports code 1,
    // kind 1.
    return returnEvent(button, code, kind, EVENT_MODE_CHANGE, c >> 4, (c & 7) - 1);
  }
  if (g_nCloseRequest != 0) {
    const int n = g_nCloseRequest;
    g_nCloseRequest = 0;
    if (n == 2) showWindowForCloseRequest();
    // Requests 1 and 2 are reported as kind 0 and 1.
    return returnEvent(button, code, kind, EVENT_CLOSE, EVENT_CLOSE, n - 1);
  }
  if (g_nAspectChangeCount != 0) {
    g_nAspectChangeCount = 0;
    return returnEvent(button, code, kind, EVENT_ASPECT, EVENT_ASPECT, g_nScreenAspect);
  }
  // Not cleared here, so each poll that gets this far reports a click while the mode is on, and
  // the checks below have to wait.
  if (g_aModeState[1] || g_nRestoreMode) return advanceClick(button, code, kind);
  if (g_nScreenModeCount != 0) {
    g_nScreenModeCount = 0;
    return returnEvent(button, code, kind, EVENT_SCREEN_MODE, EVENT_SCREEN_MODE, g_nFullScreen);
  }
  if (extended && (getAsyncKeyState(VK_MBUTTON) & 0x8000) && windowActive()) return advanceClick(button, code, kind);
  if (g_aModeState[2] && g_dwAutoAdvanceTime != 0) {
    g_bAutoPoll ^= 1;
    if (g_bAutoPoll && static_cast<int32_t>(getTime() - g_dwAutoAdvanceTime) >= 0) {
      g_aModeState[0] = 0;
      return returnEvent(button, code, kind, EVENT_AUTO, EVENT_AUTO, 3);
    }
  }
  returnEvent(button, code, kind, EVENT_IDLE, EVENT_IDLE, EVENT_IDLE);
}

platform::CursorHandle createCursorFromImage(const Image* image) {
  if (!image || !image->pixels || image->width <= 0 || image->height <= 0) return nullptr;
  const int w = image->width, h = image->height;
  // The 1-bit mask, sized from the image (rows padded to 4 bytes, most significant bit first):
  // a set bit is a pixel with alpha below 128; bits past the right edge count as transparent.
  const size_t stride = ((static_cast<size_t>(w) + 31) / 32) * 4;
  std::vector<uint8_t> mask(stride * static_cast<size_t>(h), 0xFF);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((image->pixels[static_cast<size_t>(y) * w + x] >> 24) >= 128)
        mask[static_cast<size_t>(y) * stride + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
  std::vector<uint32_t> argb(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Reads back the bit written above: pixel 10 is in byte 1, cleared with 0x80 >> 2 and read
      // with a shift of 5.
      const bool transparent = (mask[static_cast<size_t>(y) * stride + x / 8] >> (7 - (x & 7))) & 1;
      const uint32_t p = image->pixels[static_cast<size_t>(y) * w + x];
      argb[static_cast<size_t>(y) * w + x] = transparent ? 0 : p;
    }
  return createColorCursor(argb.data(), w, h, 0, 0);
}

void loadCursorFile(const char* path) {
  // The old cursor is taken out of use before it is destroyed. It is gone even if loading the new
  // one fails, which leaves g_hCursor null.
  if (g_hCursor) {
    setCursor(nullptr);
    destroyCursor(g_hCursor);
    g_hCursor = nullptr;
  }
  const std::string p = path ? path : "";
  if (p.empty()) {
    setCursor(nullptr);
    // Makes the window choose its cursor at once instead of at the next mouse movement.
    if (g_hWnd) sendMessage(g_hWnd, WM_SETCURSOR, 0, makeLParam(HTCLIENT, WM_MOUSEMOVE));
    return;
  }
  const size_t dot = p.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : p.substr(dot);
  CursorHandle cursor = nullptr;
  if (ext == ".cur" || ext == ".ani") {
    // Read into memory (archives or disk) and parsed there: no temporary file.
    std::vector<uint8_t> bytes;
    if (!readGameFile(p.c_str(), bytes)) return;
    CursorImage image;
    std::string error;
    if (!readCursorFile(bytes.data(), bytes.size(), image, &error)) {
      reportError("CreateAlphaCursor\n" + p + " " + error, 1);
      return;
    }
    cursor = createColorCursor(image.argb.data(), image.width, image.height, image.hotX, image.hotY);
  } else {
    Image* image = loadImageCached(p.c_str(), 0, 0, 0);
    if (!image) return;
    cursor = createCursorFromImage(image);
    freeImage(&image);
  }
  if (!cursor) return;
  g_hCursor = cursor;
  setCursor(g_hCursor);
}
