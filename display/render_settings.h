// The settings and screen geometry the renderer reads. The settings store will own the settings
// (same names and defaults) and the screen-mode code the geometry; they live here until then.
#pragma once
#include <cstdint>

#include "platform/gfx/gfx_types.h"

// Settings (names and static defaults of the settings file).
extern int g_nFullScreen;      // 0 window, 1 full screen
extern int g_nFullMode;        // full-screen mode 0 to 4
extern int g_nWindowWidth;     // window client width
extern int g_nWindowHeight;    // window client height
extern int g_nResolution;      // target screen width
extern int g_nScreenAspect;    // 0 16:9, 1 4:3
extern int g_nCacheMaxSize;    // image cache budget in bytes
extern int g_bLookaHead;       // script lookahead
extern int g_nHardwareVertex;  // 1 hardware vertex processing
extern int g_nVertexShader;    // 0 treats the device as without vertex shaders
extern int g_nPixelShader;     // 0 treats the device as without pixel shaders
extern int g_nInterpolation;   // scaling filter 0 to 7
extern int g_nTextureMax;      // largest texture side; -1 lets the device set-up choose
extern int g_nTexturePow2;     // 1 power-of-two textures
extern int g_nTextureSquare;   // 1 square textures
extern int g_nMipMap;          // 1 mip maps
extern int g_nColorMode;       // 0 32-bit, other 16-bit
extern int g_nColorBlend;      // 1 texture colour blend
extern int g_nVSyncWait;       // bit 0 hardware vertical sync, bit 1 software pacing
extern int g_nLimitFPS;        // frame-rate cap; 0 paces by the refresh rate
extern int g_nEffectSkip;      // bit 0 skips presentation effects

// Screen geometry filled by the screen-mode code.
extern int g_nScreenWidth, g_nScreenHeight;    // the game screen
extern int g_nDisplayWidth, g_nDisplayHeight;  // the display (back buffer when scaling)
extern int g_nOsMajorVersion;                  // the interpolation fallback reads it
extern gfx::Rect g_rcFullSrc[5], g_rcFullDest[5];  // per full-screen mode 1 to 4
extern int g_nFrameExtraWidth, g_nFrameExtraHeight;  // window frame around the client area

// Restores every value above to its static default (tests, and a fresh start).
void resetRenderSettings();
