// The programs' window icon, drawn by the programs themselves: a night sky over a message window, on
// a rounded blue tile. Every window the layer creates carries it (the desktop's task bar and window
// switcher show it).
#pragma once
#include <cstdint>
#include <vector>

struct SDL_Window;

namespace platform {

constexpr int kProgramIconSize = 64;

// kProgramIconSize x kProgramIconSize pixels, 0xAARRGGBB (alpha not premultiplied), rows top-down.
const std::vector<uint32_t>& programIconPixels();
// Gives the window the icon (on X11 SDL sets it as the window's _NET_WM_ICON).
void giveProgramIcon(SDL_Window* window);

}  // namespace platform
