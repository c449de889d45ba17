// The renderer's device objects: device start-up with its fallbacks and report, the six screen
// objects, client size and presentation rectangles, resets, teardown and error names.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/gfx_device.h"

// Device and swap chain.
extern gfx::Direct* g_pD3D;
extern gfx::Device* g_pD3DDevice;
extern gfx::PresentParameters g_d3dpp;
extern void* g_pDeviceWindow;  // the window presented to; null: the main window g_hWnd

// The six screen objects and the surfaces frames are drawn to.
extern gfx::Surface* g_pBackBuffer;
extern gfx::Texture* g_pBackTexture;
extern gfx::Surface* g_pBackSurface;
extern gfx::Texture* g_pRenderTexture;
extern gfx::Surface* g_pRenderSurface;
extern gfx::Texture* g_pMaskTexture;
extern gfx::Surface* g_pRenderTarget;

// Scaling and presentation rectangles (null = whole).
extern const gfx::Rect* g_pScaleSrc;
extern const gfx::Rect* g_pScaleDest;
extern const gfx::Rect* g_pPresentSrc;
extern const gfx::Rect* g_pPresentDest;
extern gfx::Rect g_rcWindowDest;

extern uint32_t g_nBackBufferFormat;
extern uint32_t g_nTextureFormat;

// Pixel shaders; the two arrays are indexed by a sprite's colour mode (0, 4, 7 are loaded).
extern gfx::PixelShader* g_pSharpShader;
extern gfx::PixelShader* g_pLanczos1Shader;
extern gfx::PixelShader* g_pQuadShader;
extern gfx::PixelShader* g_pCubicShader;
extern gfx::PixelShader* g_pLanczos2Shader;
extern gfx::PixelShader* g_pMaskFadeShader;
extern gfx::PixelShader* g_pAlphaMask1Shader[12];
extern gfx::PixelShader* g_pStandShader[12];
extern float g_fByteToUnit[256];

// Capability flags.
extern int g_bReadScanline, g_bBlendOp, g_bBlendFactor, g_bStretchPoint, g_bStretchLinear;
extern int g_nPixelShaderVersion, g_nVertexShaderVersion;
extern int g_nMaxTextureWidth, g_nMaxTextureHeight;
extern int g_bPow2Texture, g_bSquareTexture, g_bMipMapTexture, g_nTileMax;
// Set when all eleven version-2 shaders exist: the rule-image effect uses its shader form.
extern int g_bStageShader;

// Libraries loaded by scripts, whose optional device entries run around every reset.
#include "display/plugin_library.h"

// Renderer messages: the error box (showErrorBox), the error report with the script position and
// the box (errorc), and the end of the run after the current command. Each message is also kept.
extern std::vector<std::string> g_vecRendererMessages;
void showRendererBox(const std::string& text);
void reportRendererError(const std::string& text);
// Sets render target 0; a failure is reported as failure + the device's error name.
bool setTarget(gfx::Surface* surface, const char* failure);
void requestRendererEnd();

// Shows the last presented frame again without drawing one: no sprite moves and nothing is
// committed. Nothing happens while no whole frame is held (one is being drawn).
void repaintLastFrame();

int initDirect3D();
int createRenderTargets();
void setClientSize(int width, int height);
int resizeBackBuffer(int allowSkip);
int resetScreenDevice();
int applyMultiSample(int level);
void releaseDeviceObjects();
void shutdownRenderer();
std::string d3dErrorName(gfx::Result hr);
// Plug-ins reach the device this way; each non-null pointer is filled.
void getDirect3D9(gfx::Direct** d3d, gfx::Device** device);
