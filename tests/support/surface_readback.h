// Reads a render target back into ARGB pixels, row by row (16-bit targets widened), for tests that
// look at what was drawn.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/gfx/gfx_device.h"

// Empty when the surface cannot be read.
std::vector<uint32_t> readRenderSurface(gfx::Surface* surface);
