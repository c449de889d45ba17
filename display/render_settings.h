// The settings and screen geometry the renderer reads. The settings store will own the settings
// (same names and defaults) and the screen-mode code the geometry; they are defined here until then.
#pragma once
#include <cstdint>

#include "display/display_settings.h"  // FullScreen, FullMode, WindowWidth, Interpolation, LimitFPS, ...
#include "display/menu_hooks.h"        // the window frame's extra width and height
#include "display/screen_modes.h"      // game screen, display, full-screen rectangles, frame period

// Settings read by the renderer only (names and static defaults of the settings file).
extern int g_bLookaHead;       // script lookahead
extern int g_nHardwareVertex;  // 1 hardware vertex processing
extern int g_nVertexShader;    // 0 treats the device as without vertex shaders
extern int g_nPixelShader;     // 0 treats the device as without pixel shaders
extern int g_nTextureMax;      // largest texture side; -1 lets the device set-up choose
extern int g_nTexturePow2;     // 1 power-of-two textures
extern int g_nTextureSquare;   // 1 square textures
extern int g_nMipMap;          // 1 mip maps
extern int g_nColorMode;       // 0 32-bit, other 16-bit
extern int g_nColorBlend;      // 1 texture colour blend
extern int g_nVSyncWait;       // bit 0 hardware vertical sync, bit 1 software pacing
extern int g_nEffectSkip;      // bit 0 skips presentation effects

// Restores the renderer's settings and the shared geometry to their static defaults (tests).
void resetRenderSettings();
