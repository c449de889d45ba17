// The pixels a window shows, read from its GL framebuffer with the current context (as a device
// presented them), and a stand-in for another window that left its marks there when it went.
#pragma once
#include <cstdint>

// The pixel at a client point (0xFFRRGGBB) of a window whose client area is clientH rows high.
uint32_t readWindowPixel(int x, int y, int clientH);
// Fills the whole window with pure green (0xFF00FF00).
void overwriteWindow();
constexpr uint32_t kOverwrittenPixel = 0xFF00FF00u;
