// Reads a render target back into ARGB pixels, row by row (16-bit targets widened), for tests that
// look at what was drawn.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/gfx/gfx_device.h"

// Empty when the surface cannot be read.
std::vector<uint32_t> readRenderSurface(gfx::Surface* surface);
// The window of width x height as the device's last Present left it, top-down ARGB rows; a failure
// of the test, and empty, when it cannot be read.
std::vector<uint32_t> readShownWindow(gfx::Device* device, int width, int height);
