// The cursor's show counter, colour cursors and the pointer position (movable from any thread).
#include "platform/window/cursor.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "platform/window/message_pump.h"
#include "platform/window/window_sdl.h"

namespace platform {

struct NativeCursor {
  SDL_Cursor* sdl = nullptr;
  int reach = 0;  // rows of the picture drawn below the hot spot
};

namespace {

int g_showCount = 0;
CursorHandle g_current = nullptr;
// Packed (x, y) so that a reader never sees half of a move made by another thread.
std::atomic<uint64_t> g_cursorPos{0};
std::atomic<bool> g_warpPending{false};

uint64_t pack(int x, int y) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
}
Point unpack(uint64_t v) {
  return Point{static_cast<int32_t>(static_cast<uint32_t>(v >> 32)), static_cast<int32_t>(static_cast<uint32_t>(v))};
}

}  // namespace

int showCursor(bool show) {
  g_showCount += show ? 1 : -1;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(g_showCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return g_showCount;
}

CursorHandle createColorCursor(const uint32_t* argb, int width, int height, int hotX, int hotY) {
  if (!argb || width <= 0 || height <= 0 || width > 1024 || height > 1024) return nullptr;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return nullptr;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), width, height, 32,
                                                            width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return nullptr;
  hotX = hotX < 0 ? 0 : (hotX >= width ? width - 1 : hotX);
  hotY = hotY < 0 ? 0 : (hotY >= height ? height - 1 : hotY);
  SDL_Cursor* c = SDL_CreateColorCursor(surface, hotX, hotY);
  SDL_FreeSurface(surface);
  // The lowest row that shows anything: a tool tip goes below what the pointer covers.
  int bottom = hotY + 1;
  for (int y = height - 1; y > hotY; --y)
    if (std::any_of(argb + size_t(y) * size_t(width), argb + size_t(y + 1) * size_t(width),
                    [](uint32_t p) { return (p >> 24) != 0; })) {
      bottom = y + 1;
      break;
    }
  // Video drivers without cursors (the offscreen one) keep the standard pointer; the cursor still
  // exists for the code that chose it, as a picture nobody sees.
  return new NativeCursor{c, bottom - hotY};
}

void destroyCursor(CursorHandle cursor) {
  if (!cursor) return;
  if (g_current == cursor) setCursor(nullptr);
  if (cursor->sdl && SDL_WasInit(SDL_INIT_VIDEO)) SDL_FreeCursor(cursor->sdl);
  delete cursor;
}

void setCursor(CursorHandle cursor) {
  g_current = cursor;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  SDL_Cursor* c = cursor ? cursor->sdl : SDL_GetDefaultCursor();
  if (c) SDL_SetCursor(c);
}

CursorHandle getCursor() { return g_current; }

int cursorReachBelowHotSpot() {
  if (g_current) return g_current->reach;
  // The desktop's arrow: its size as the desktop sets it (XCURSOR_SIZE), else the size the X
  // cursor library takes by itself, a 48th of the screen's height; its hot spot is at its top.
  if (const char* size = std::getenv("XCURSOR_SIZE"))
    if (const int n = std::atoi(size); n > 0) return std::clamp(n, 16, 256);
  int screenHeight = 0;
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(0, &bounds) == 0) screenHeight = bounds.h;
  }
  return std::clamp(screenHeight / 48, 16, 64);
}

Point getCursorPos() { return unpack(g_cursorPos.load()); }

void setCursorPos(int x, int y) {
  g_cursorPos.store(pack(x, y));
  g_warpPending.store(true);
}

void setTrackedCursor(int screenX, int screenY) { g_cursorPos.store(pack(screenX, screenY)); }

void applyPendingCursorMove() {
  if (!g_warpPending.exchange(false)) return;
  const Point p = getCursorPos();
  WindowHandle w = getActiveWindow();
  if (!w) {
    auto all = listTopLevelWindows();
    if (all.empty()) return;
    w = all.front();
  }
  const Point c = screenToClient(w, p);
  if (SDL_Window* sdl = getSdlWindow(w)) {
    const Rect a = clientAreaInSurface(w);
    SDL_WarpMouseInWindow(sdl, c.x + a.left, c.y + a.top);
  }
  // The warp may or may not come back as an SDL motion event; the position is already known.
  setTrackedCursor(p.x, p.y);
  postMessage(w, WM_MOUSEMOVE, 0, makeLParam(c.x, c.y));
}

}  // namespace platform
