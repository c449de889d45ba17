// The settings and screen geometry the renderer reads: the settings are the settings store's
// (LookaHead, HardwareVertex, PixelShader, TextureMax, ColorMode, VSyncWait, ...).
#pragma once
#include <cstdint>

#include "display/display_settings.h"  // FullScreen, FullMode, WindowWidth, Interpolation, LimitFPS, ...
#include "display/menu_hooks.h"        // the window frame's extra width and height
#include "display/screen_modes.h"      // game screen, display, full-screen rectangles, frame period

// Restores the renderer's settings and the shared geometry to their static defaults (tests).
void resetRenderSettings();
