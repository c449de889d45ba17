// Device start-up, the screen objects, client size, resets and teardown of the renderer.
#include "display/renderer_device.h"

#include <algorithm>
#include <cstdio>

#include "core/error_report.h"
#include "core/file_access.h"
#include "core/system_report.h"
#include "display/effect_loop.h"
#include "display/engine_hooks.h"
#include "display/frame.h"
#include "display/interpolation.h"
#include "display/render_settings.h"
#include "display/textures.h"
#include "display/transitions.h"
#include "display/main_window.h"
#include "platform/gfx/gfx_window.h"
#include "platform/os/file_system.h"
#include "platform/window/message_pump.h"
#include "platform/window/win_ids.h"
#include "sprite/sprite_slots.h"
#include "sprite/text_object.h"

using namespace gfx;

// Both are made by initDirect3D and released by shutdownRenderer, the device first. A null device
// means the renderer has not started or has ended: setClientSize then only stores sizes, and the
// reset functions return without touching Direct3D.
Direct* g_pD3D;
Device* g_pD3DDevice;
// Kept between resets. initDirect3D fills it; resizeBackBuffer, followClientArea and
// applyMultiSample change single fields, and the next reset uses the whole structure, so a field
// must hold its new value before resetScreenDevice runs.
PresentParameters g_d3dpp;
// When set, the device is created on this window instead of the one behind g_hWnd, and
// deviceWindowLost no longer looks at g_hWnd.
void* g_pDeviceWindow;
// From here to g_pMaskTexture the pointers are owned: createRenderTargets makes the objects and
// releaseDeviceObjects lets them go. Each surface is level 0 of the texture declared beside it,
// except the back buffer, which comes from the device.
Surface* g_pBackBuffer;
Texture* g_pBackTexture;
Surface* g_pBackSurface;
Texture* g_pRenderTexture;
Surface* g_pRenderSurface;
Texture* g_pMaskTexture;
// Borrowed, not owned: setClientSize aims it at g_pBackBuffer or g_pBackSurface, so it must be
// cleared or aimed again whenever those are released.
Surface* g_pRenderTarget;
// These four point at rectangles stored elsewhere (g_rcFullSrc, g_rcFullDest, g_rcWindowDest,
// g_rcHeldDest) and are never freed. Null stands for the whole surface or the whole window.
const Rect* g_pScaleSrc;
const Rect* g_pScaleDest;
const Rect* g_pPresentSrc;
const Rect* g_pPresentDest;
// The client area with its origin at 0,0, so right and bottom equal the client width and height.
Rect g_rcWindowDest;
uint32_t g_nBackBufferFormat = FMT_X8R8G8B8;
uint32_t g_nTextureFormat = FMT_A8R8G8B8;
PixelShader* g_pSharpShader;
PixelShader* g_pLanczos1Shader;
PixelShader* g_pQuadShader;
PixelShader* g_pCubicShader;
PixelShader* g_pLanczos2Shader;
PixelShader* g_pMaskFadeShader;
// Only slots 0, 4 and 7 of the two arrays are filled here, and shutdownRenderer releases just
// those three. A shader created into another slot needs its own release.
PixelShader* g_pAlphaMask1Shader[12];
PixelShader* g_pStandShader[12];
// Maps a byte to 0..1: 0 gives 0, 51 gives 0.2 and 255 gives exactly 1.
float g_fByteToUnit[256];
int g_bReadScanline, g_bBlendOp, g_bBlendFactor, g_bStretchPoint, g_bStretchLinear;
int g_nPixelShaderVersion, g_nVertexShaderVersion;
int g_nMaxTextureWidth, g_nMaxTextureHeight;
int g_bPow2Texture, g_bSquareTexture, g_bMipMapTexture, g_nTileMax;
int g_bStageShader;
std::vector<std::string> g_vecRendererMessages;

// For failures the user must see at once, such as those of start-up and reset; the text is
// recorded before the box opens.
void showRendererBox(const std::string& text) {
  g_vecRendererMessages.push_back(text);
  showErrorBox(text);
}

void reportRendererError(const std::string& text) {
  g_vecRendererMessages.push_back(text);
  errorc(text, 1);
}

// Only raises the flag; the caller goes on running and has to return by itself.
void requestRendererEnd() { g_bEndScript = 1; }

void repaintLastFrame() {
  if (g_pD3DDevice) g_pD3DDevice->presentAgain();
}

// Expects an existing device, since it does not test for one. The error name is appended directly
// to the failure text, so that text must bring its own trailing space.
bool setTarget(gfx::Surface* surface, const char* failure) {
  gfx::Result r = g_pD3DDevice->setRenderTarget(0, surface);
  if (!gfx::failed(r)) return true;
  reportRendererError(failure + d3dErrorName(r));
  return false;
}

namespace {

// Takes the pointer by reference and nulls it, so releasing twice does nothing. resetScreenDevice
// depends on this: releaseDeviceObjects runs first, and createRenderTargets then releases the same
// globals again.
template <typename T>
void releaseObject(T*& p) {
  if (p) {
    p->release();
    p = nullptr;
  }
}

void boxWithName(const std::string& message, Result r) { showRendererBox(message + d3dErrorName(r)); }

// The main window another program took away (or the display gone): that was told as it came, and
// ends the game. No device can be made for it, and a failure then is no fault of the driver's.
bool deviceWindowLost() { return !g_pDeviceWindow && g_hWnd && !platform::isWindow(g_hWnd); }

// Two names are enough because choose16 and choose32 set no other back buffer format.
const char* formatName(uint32_t f) { return f == FMT_R5G6B5 ? "D3DFMT_R5G6B5" : "D3DFMT_X8R8G8B8"; }

const char* deviceTypeName(uint32_t t) {
  switch (t) {
    case DEVTYPE_HAL: return "D3DDEVTYPE_HAL";
    case DEVTYPE_REF: return "D3DDEVTYPE_REF";
    case DEVTYPE_SW: return "D3DDEVTYPE_SW";
    case DEVTYPE_NULLREF: return "D3DDEVTYPE_NULLREF";
    default: return "D3DDEVTYPE_FORCE_DWORD";
  }
}

struct FlagName {
  const char* name;
  uint32_t bit;
};

// Prints 1 or 0 for each listed flag, so bits of the value that are not in the list do not appear
// in the report.
void writeSection(const char* section, uint32_t value, std::initializer_list<FlagName> flags) {
  appendInformation("\t%s\n", section);
  for (const FlagName& f : flags) appendInformation("\t\t%s %d\n", f.name, (value & f.bit) ? 1 : 0);
}

// Runs after chooseFormats, whose result the ScreenColor line prints, and before the settings are
// derived. It reads the device's own caps, so the report shows what the device can do and not what
// the settings leave of it.
void writeCapabilityReport(const Caps& caps) {
  appendInformation("CheckDeviceType\n");
  appendInformation("\tScreenColor %s\n", formatName(g_nBackBufferFormat));
  appendInformation("GetDeviceCaps\n");
  appendInformation("\tDeviceType %s\n", deviceTypeName(caps.deviceType));
  writeSection("Caps", caps.caps, {{"D3DCAPS_READ_SCANLINE", CAPS_READ_SCANLINE}});
  writeSection("Caps2", caps.caps2, {{"D3DCAPS2_CANMANAGERESOURCE", CAPS2_CANMANAGERESOURCE},
                                     {"D3DCAPS2_DYNAMICTEXTURES", CAPS2_DYNAMICTEXTURES}});
  writeSection("Caps3", caps.caps3,
               {{"D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD", CAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD},
                {"D3DCAPS3_COPY_TO_VIDMEM", CAPS3_COPY_TO_VIDMEM},
                {"D3DCAPS3_COPY_TO_SYSTEMMEM", CAPS3_COPY_TO_SYSTEMMEM}});
  writeSection("PresentationIntervals", caps.presentationIntervals,
               {{"D3DPRESENT_INTERVAL_IMMEDIATE", PRESENT_INTERVAL_IMMEDIATE},
                {"D3DPRESENT_INTERVAL_ONE", PRESENT_INTERVAL_ONE}});
  writeSection("DevCaps", caps.devCaps,
               {{"D3DDEVCAPS_DRAWPRIMTLVERTEX", DEVCAPS_DRAWPRIMTLVERTEX},
                {"D3DDEVCAPS_HWTRANSFORMANDLIGHT", DEVCAPS_HWTRANSFORMANDLIGHT},
                {"D3DDEVCAPS_PUREDEVICE", DEVCAPS_PUREDEVICE},
                {"D3DDEVCAPS_TEXTURENONLOCALVIDMEM", DEVCAPS_TEXTURENONLOCALVIDMEM}});
  writeSection("PrimitiveMiscCaps", caps.primitiveMiscCaps,
               {{"D3DPMISCCAPS_BLENDOP", PMISCCAPS_BLENDOP},
                {"D3DPMISCCAPS_SEPARATEALPHABLEND", PMISCCAPS_SEPARATEALPHABLEND}});
  // One flag list serves both sections: the first pass writes SrcBlendCaps, the second
  // DestBlendCaps.
  for (int dest = 0; dest < 2; ++dest)
    writeSection(dest ? "DestBlendCaps" : "SrcBlendCaps", dest ? caps.destBlendCaps : caps.srcBlendCaps,
                 {{"D3DPBLENDCAPS_BLENDFACTOR", PBLENDCAPS_BLENDFACTOR},
                  {"D3DPBLENDCAPS_INVDESTCOLOR", PBLENDCAPS_INVDESTCOLOR},
                  {"D3DPBLENDCAPS_INVSRCALPHA", PBLENDCAPS_INVSRCALPHA},
                  {"D3DPBLENDCAPS_INVSRCCOLOR", PBLENDCAPS_INVSRCCOLOR},
                  {"D3DPBLENDCAPS_ONE", PBLENDCAPS_ONE},
                  {"D3DPBLENDCAPS_SRCALPHA", PBLENDCAPS_SRCALPHA},
                  {"D3DPBLENDCAPS_SRCCOLOR", PBLENDCAPS_SRCCOLOR},
                  {"D3DPBLENDCAPS_ZERO", PBLENDCAPS_ZERO}});
  // MIPMAP is reported only where power-of-two sides are not required.
  uint32_t tex = caps.textureCaps;
  // Changes the local copy only; initDirect3D makes the same test on the real caps when it sets
  // g_bMipMapTexture.
  if (tex & PTEXTURECAPS_POW2) tex &= ~PTEXTURECAPS_MIPMAP;
  writeSection("TextureCaps", tex,
               {{"D3DPTEXTURECAPS_ALPHA", PTEXTURECAPS_ALPHA},
                {"D3DPTEXTURECAPS_MIPMAP", PTEXTURECAPS_MIPMAP},
                {"D3DPTEXTURECAPS_NONPOW2CONDITIONAL", PTEXTURECAPS_NONPOW2CONDITIONAL},
                {"D3DPTEXTURECAPS_POW2", PTEXTURECAPS_POW2},
                {"D3DPTEXTURECAPS_SQUAREONLY", PTEXTURECAPS_SQUAREONLY}});
  writeSection("TextureFilterCaps", caps.textureFilterCaps,
               {{"D3DPTFILTERCAPS_MAGFPOINT", PTFILTERCAPS_MAGFPOINT},
                {"D3DPTFILTERCAPS_MINFPOINT", PTFILTERCAPS_MINFPOINT},
                {"D3DPTFILTERCAPS_MIPFPOINT", PTFILTERCAPS_MIPFPOINT},
                {"D3DPTFILTERCAPS_MAGFLINEAR", PTFILTERCAPS_MAGFLINEAR},
                {"D3DPTFILTERCAPS_MINFLINEAR", PTFILTERCAPS_MINFLINEAR},
                {"D3DPTFILTERCAPS_MIPFLINEAR", PTFILTERCAPS_MIPFLINEAR}});
  writeSection("TextureAddressCaps", caps.textureAddressCaps,
               {{"D3DPTADDRESSCAPS_MIRROR", PTADDRESSCAPS_MIRROR},
                {"D3DPTADDRESSCAPS_CLAMP", PTADDRESSCAPS_CLAMP},
                {"D3DPTADDRESSCAPS_MIRRORONCE", PTADDRESSCAPS_MIRRORONCE}});
  appendInformation("\tMaxTextureWidth %d\n\tMaxTextureHeight %d\n", static_cast<int>(caps.maxTextureWidth),
                    static_cast<int>(caps.maxTextureHeight));
  appendInformation("\tMaxTextureRepeat %d\n", static_cast<int>(caps.maxTextureRepeat));
  writeSection("TextureOpCaps", caps.textureOpCaps,
               {{"D3DTEXOPCAPS_BLENDCURRENTALPHA", TEXOPCAPS_BLENDCURRENTALPHA},
                {"D3DTEXOPCAPS_DISABLE", TEXOPCAPS_DISABLE},
                {"D3DTEXOPCAPS_SELECTARG1", TEXOPCAPS_SELECTARG1},
                {"D3DTEXOPCAPS_ADD", TEXOPCAPS_ADD},
                {"D3DTEXOPCAPS_SUBTRACT", TEXOPCAPS_SUBTRACT},
                {"D3DTEXOPCAPS_MODULATE", TEXOPCAPS_MODULATE}});
  appendInformation("\tMaxTextureBlendStages %d\n", static_cast<int>(caps.maxTextureBlendStages));
  appendInformation("\tMaxSimultaneousTextures %d\n", static_cast<int>(caps.maxSimultaneousTextures));
  // The major version is in bits 8 to 15 and the minor in the low byte; the masks drop the
  // shader-type word above them. 0xFFFE0300 prints as 3.0.
  appendInformation("\tVertexShaderVersion %d.%d\n", static_cast<int>((caps.vertexShaderVersion >> 8) & 0xFF),
                    static_cast<int>(caps.vertexShaderVersion & 0xFF));
  appendInformation("\tMaxVertexShaderConst %d\n", static_cast<int>(caps.maxVertexShaderConst));
  appendInformation("\tPixelShaderVersion %d.%d\n", static_cast<int>((caps.pixelShaderVersion >> 8) & 0xFF),
                    static_cast<int>(caps.pixelShaderVersion & 0xFF));
  appendInformation("\tPixelShader1xMaxValue %g\n", static_cast<double>(caps.pixelShader1xMaxValue));
  appendInformation("\tNumSimultaneousRTs %d\n", static_cast<int>(caps.numSimultaneousRTs));
  writeSection("StretchRectFilterCaps", caps.stretchRectFilterCaps,
               {{"D3DPTFILTERCAPS_MINFPOINT", PTFILTERCAPS_MINFPOINT},
                {"D3DPTFILTERCAPS_MAGFPOINT", PTFILTERCAPS_MAGFPOINT},
                {"D3DPTFILTERCAPS_MINFLINEAR", PTFILTERCAPS_MINFLINEAR},
                {"D3DPTFILTERCAPS_MAGFLINEAR", PTFILTERCAPS_MAGFLINEAR}});
  appendInformation("\tVertexTextureFilterCaps %d\n", caps.vertexTextureFilterCaps ? 1 : 0);
}

// The three values belong together. g_nColorMode is written too, so that after a fallback the
// setting agrees with the formats really in use.
void choose32(void) {
  g_nBackBufferFormat = FMT_X8R8G8B8;
  g_nTextureFormat = FMT_A8R8G8B8;
  g_nColorMode = 0;
}

void choose16(void) {
  g_nBackBufferFormat = FMT_R5G6B5;
  g_nTextureFormat = FMT_A4R4G4B4;
  g_nColorMode = 1;
}

// Step 7 of the start-up: the colour depth with its fallbacks; 0 after a reported failure.
int chooseFormats(uint32_t type, uint32_t displayFormat) {
  // Matches g_d3dpp.windowed, which initDirect3D sets to 1 for the full-screen modes as well.
  const int windowed = 1;
  // A nonzero ColorMode asks for 16 bit first and falls back to 32 bit; zero does the reverse
  // further down. A fallback that works shows a notice but still returns 1.
  if (g_nColorMode != 0) {
    Result r = g_pD3D->checkDeviceType(0, type, displayFormat, FMT_R5G6B5, windowed);
    if (!failed(r)) {
      choose16();
      return 1;
    }
    // The fallback is tried only when the display itself runs in the 32 bit format. With any other
    // display format the first refusal is final and is the one reported.
    if (displayFormat != FMT_X8R8G8B8) {
      boxWithName("CheckDeviceType 16bit ", r);
      return 0;
    }
    r = g_pD3D->checkDeviceType(0, type, displayFormat, FMT_X8R8G8B8, windowed);
    if (failed(r)) {
      boxWithName("CheckDeviceType 32bit ", r);
      return 0;
    }
    choose32();
    showRendererBox("16bit カラーが使用出来ないので 32bit カラーで起動します。\n(このエラーはゲームの動作には影響ありません)");
    return 1;
  }
  Result r = g_pD3D->checkDeviceType(0, type, displayFormat, FMT_X8R8G8B8, windowed);
  if (!failed(r)) {
    choose32();
    return 1;
  }
  // The mirror case: 16 bit is a fallback only on a display that is itself R5G6B5.
  if (displayFormat != FMT_R5G6B5) {
    boxWithName("CheckDeviceType 32bit ", r);
    return 0;
  }
  r = g_pD3D->checkDeviceType(0, type, displayFormat, FMT_R5G6B5, windowed);
  if (failed(r)) {
    boxWithName("CheckDeviceType 16bit ", r);
    return 0;
  }
  choose16();
  showRendererBox("32bit カラーが使用出来ないので 16bit カラーで起動します。\n(このエラーはゲームの動作には影響ありません)");
  return 1;
}

// setClientSize tests the same condition for its first branch, where the frame is drawn straight
// into the back buffer. The two must stay in step, or such frames would land in a back buffer of
// another size.
bool wantsScreenSizedBackBuffer() { return (g_nFullScreen && g_nFullMode == 0) || g_nInterpolation == 0; }

// A limit of 0 means none is known, as before initDirect3D has read the caps. The result is at
// least 1: with a limit of 4096, 5000 gives 4096 and 0 gives 1.
uint32_t withinTextureLimit(int size, int limit) {
  if (limit > 0 && size > limit) size = limit;
  return static_cast<uint32_t>(std::max(size, 1));
}

// The back buffer holds what is presented: the game screen where Present stretches it
// (Interpolation 0) or where the display mode matches it (full-screen mode 0); the display in the
// other full-screen modes; in a window the client area, which the scaling pass fills. (A window
// never needs the whole desktop: the back buffer follows its client area without a reset.)
void wantedBackBufferSize(uint32_t& width, uint32_t& height) {
  // The display size also serves a window whose client size is still 0.
  int w = g_nDisplayWidth, h = g_nDisplayHeight;
  if (wantsScreenSizedBackBuffer()) {
    w = g_nScreenWidth;
    h = g_nScreenHeight;
  } else if (!g_nFullScreen && g_nWindowWidth > 0 && g_nWindowHeight > 0) {
    w = g_nWindowWidth;
    h = g_nWindowHeight;
  }
  width = withinTextureLimit(w, g_nMaxTextureWidth);
  height = withinTextureLimit(h, g_nMaxTextureHeight);
}

// A window's client area changes (dragged, maximised, the size menu) without a device reset: its
// back buffer follows in place, so every other object and the plug-ins' state stay as they are.
void followClientArea() {
  // A back buffer of the game screen's size does not depend on the client area, and full-screen
  // sizes change only through resizeBackBuffer.
  if (g_nFullScreen || wantsScreenSizedBackBuffer()) return;
  uint32_t w = 0, h = 0;
  wantedBackBufferSize(w, h);
  if (w == g_d3dpp.backBufferWidth && h == g_d3dpp.backBufferHeight) return;
  if (failed(g_pD3DDevice->setBackBufferSize(w, h))) return;  // a lost device: its reset sizes it again
  // Stored only once the device has accepted the size. After a failure the old values remain, so
  // the next call still sees a difference and tries again.
  g_d3dpp.backBufferWidth = w;
  g_d3dpp.backBufferHeight = h;
}

// The scaling pass would copy the whole scene 1:1 into a back buffer of the scene's own size: the
// scene is drawn there straight, as with Interpolation 0, which gives the same picture in one pass.
bool scalingCopiesOneToOne(const Rect* source, const Rect& dest) {
  // A null source counts as the whole scene. Source, destination and back buffer must all match
  // exactly: a 1280x720 scene qualifies in a 1280x720 back buffer, but not in one of 1280x721.
  const Rect screen{0, 0, g_nScreenWidth, g_nScreenHeight};
  return g_pBackBuffer && (!source || *source == screen) && dest == screen &&
         g_pBackBuffer->width() == static_cast<uint32_t>(g_nScreenWidth) &&
         g_pBackBuffer->height() == static_cast<uint32_t>(g_nScreenHeight);
}

// Leaves the two Present rectangles alone. The full-screen caller still needs them to place the
// picture, while the window caller clears g_pPresentSrc itself.
void drawStraightIntoBackBuffer() {
  g_pRenderTarget = g_pBackBuffer;
  g_pScaleSrc = g_pScaleDest = nullptr;
  g_pfnDrawFrame = drawFrameDirect;
}

// Only bit 0 of VSyncWait matters here: 1 and 3 make Present wait for the display, 0 and 2 do not.
// Bit 1 is the software wait, which initDirect3D allows only when the scan line can be read.
uint32_t presentationInterval() {
  return (g_nVSyncWait & 1) ? PRESENT_INTERVAL_ONE : PRESENT_INTERVAL_IMMEDIATE;
}

// A shader's resource number, the global that receives it, and the name shown if creating it
// fails.
struct ShaderSlot {
  int resource;
  PixelShader** slot;
  const char* name;
};

// setClientSize calls this before choosing a path, so a path sets only the rectangles it needs and
// none is left over from the previous mode.
void clearPresentRectangles() {
  g_pScaleSrc = g_pScaleDest = g_pPresentSrc = g_pPresentDest = nullptr;
}

// The part of the back buffer the scaling pass fills and Present shows, when the back buffer holds
// less than the presentation of wantW x wantH needs (held to the texture limit, or a resize that
// failed): the rectangle scaled down into what it holds, which Present stretches back out.
Rect g_rcHeldDest;

// One short side is enough. The casts keep the comparison signed, so a wanted size of 0 or less
// never counts as short.
bool backBufferHoldsLess(int wantW, int wantH) {
  return g_pBackBuffer && (static_cast<int64_t>(g_pBackBuffer->width()) < wantW ||
                           static_cast<int64_t>(g_pBackBuffer->height()) < wantH);
}

// Scales each edge by held size over wanted size. With 1024 pixels held of 1920 wanted, left 240
// becomes 128 and right 1680 becomes 896. The result lives in one shared rectangle, which the next
// call overwrites.
const Rect* heldInBackBuffer(const Rect& r, int wantW, int wantH) {
  const int64_t bw = g_pBackBuffer->width(), bh = g_pBackBuffer->height();
  // held is 64 bits wide, so the product cannot overflow an int before the division. The quotient
  // is cut towards zero, and a wanted size of 0 gives 0 instead of a division by zero.
  auto scale = [](int v, int64_t held, int want) { return static_cast<int>(want > 0 ? v * held / want : 0); };
  g_rcHeldDest = Rect{scale(r.left, bw, wantW), scale(r.top, bh, wantH), scale(r.right, bw, wantW),
                      scale(r.bottom, bh, wantH)};
  return &g_rcHeldDest;
}

}  // namespace

// Reads the caps, settles formats and settings, then creates the device and its shaders, in that
// order because each step uses the one before. Returns 1 when ready and 0 on failure; objects made
// before a failure stay in their globals. The screen surfaces are not made here but by
// createRenderTargets.
int initDirect3D() {
  g_pD3D = createDirect(32);
  if (!g_pD3D) {
    showRendererBox("Direct3DCreate9");
    return 0;
  }
  AdapterIdentifier id{};
  Result r = g_pD3D->getAdapterIdentifier(0, 0, &id);
  if (failed(r)) {
    boxWithName("GetAdapterIdentifier ", r);
    return 0;
  }
  // An empty save folder, or one equal to the program folder, needs no creating. A failure here
  // ends start-up without a renderer box.
  if (!g_szSaveDir.empty() && g_szSaveDir != g_szBaseDir && !platform::createFolders(g_szSaveDir)) return 0;
  appendInformation("GetAdapterIdentifier\n");
  appendInformation("\tDescription %s\n", id.description);

  DisplayMode mode{};
  r = g_pD3D->getAdapterDisplayMode(0, &mode);
  if (failed(r)) {
    boxWithName("GetAdapterDisplayMode ", r);
    return 0;
  }
  Caps caps{};
  // The type found here serves the format checks and the report. Device creation below goes
  // through its own list, which starts with HAL in either case.
  uint32_t type = DEVTYPE_HAL;
  r = g_pD3D->getDeviceCaps(0, DEVTYPE_HAL, &caps);
  if (failed(r)) {
    type = DEVTYPE_REF;
    r = g_pD3D->getDeviceCaps(0, DEVTYPE_REF, &caps);
    if (failed(r)) {
      boxWithName("GetDeviceCaps ", r);
      return 0;
    }
  }
  if (!chooseFormats(type, mode.format)) return 0;
  // Has to follow chooseFormats, since a fallback there may have changed the texture format.
  setRendererConverters(g_nTextureFormat == FMT_A4R4G4B4);

  g_bReadScanline = (caps.caps & CAPS_READ_SCANLINE) ? 1 : 0;
  g_bBlendOp = (caps.primitiveMiscCaps & PMISCCAPS_BLENDOP) ? 1 : 0;
  // Needs the capability on both the source and the destination side; only then does the
  // ColorBlend setting decide. Without it the setting itself is cleared further down.
  g_bBlendFactor = ((caps.srcBlendCaps & PBLENDCAPS_BLENDFACTOR) && (caps.destBlendCaps & PBLENDCAPS_BLENDFACTOR))
                       ? g_nColorBlend
                       : 0;
  const uint32_t point = PTFILTERCAPS_MINFPOINT | PTFILTERCAPS_MAGFPOINT;
  const uint32_t linear = PTFILTERCAPS_MINFLINEAR | PTFILTERCAPS_MAGFLINEAR;
  // Compared with the whole mask, because one filter bit alone, for shrinking or for enlarging, is
  // not enough.
  g_bStretchPoint = (caps.stretchRectFilterCaps & point) == point;
  g_bStretchLinear = (caps.stretchRectFilterCaps & linear) == linear;
  g_nPixelShaderVersion = static_cast<int>((caps.pixelShaderVersion >> 8) & 0xFF);
  g_nVertexShaderVersion = static_cast<int>((caps.vertexShaderVersion >> 8) & 0xFF);
  g_nMaxTextureWidth = static_cast<int>(caps.maxTextureWidth);
  g_nMaxTextureHeight = static_cast<int>(caps.maxTextureHeight);
  // The software wait needs the scan line position. Without it VSyncWait 2 or 3 becomes 1, and
  // presentationInterval then lets Present do the waiting.
  if ((g_nVSyncWait & 2) && !g_bReadScanline) {
    showRendererBox("Software が使えないので Hardware で起動します。\n(このエラーはゲームの動作には影響ありません)");
    g_nVSyncWait = 1;
  }
  writeCapabilityReport(caps);

  // Derived settings: the settings can add texture restrictions but never lift the device's.
  if (!g_bBlendFactor) g_nColorBlend = 0;
  // A device that sets POW2 together with NONPOW2CONDITIONAL counts as free of the restriction
  // here.
  g_bPow2Texture = (caps.textureCaps & PTEXTURECAPS_POW2) && !(caps.textureCaps & PTEXTURECAPS_NONPOW2CONDITIONAL);
  g_bMipMapTexture = (caps.textureCaps & PTEXTURECAPS_MIPMAP) && !(caps.textureCaps & PTEXTURECAPS_POW2);
  if (g_bMipMapTexture) g_bMipMapTexture = g_nMipMap;
  // -1 means automatic: 256 on a device that demands power-of-two sides, otherwise 0. This must
  // stay above the next line, or the TexturePow2 setting alone would also bring in the 256 limit.
  // With 0, g_nTileMax falls back to the device's maximum width.
  if (g_nTextureMax == -1) g_nTextureMax = g_bPow2Texture ? 256 : 0;
  if (!g_bPow2Texture) g_bPow2Texture = g_nTexturePow2;
  g_bSquareTexture = (caps.textureCaps & PTEXTURECAPS_SQUAREONLY) ? 1 : 0;
  if (!g_bSquareTexture) g_bSquareTexture = g_nTextureSquare;
  g_nTileMax = g_nTextureMax ? g_nTextureMax : g_nMaxTextureWidth;
  // A shader kind switched off in the settings gets version 0, so the later tests need to look at
  // the version only. In the other direction, a device without pixel shaders turns the PixelShader
  // setting off.
  if (!g_nVertexShader) g_nVertexShaderVersion = 0;
  if (!g_nPixelShader)
    g_nPixelShaderVersion = 0;
  else if (g_nPixelShaderVersion == 0)
    g_nPixelShader = 0;

  static const char* const kNames[] = {"BiLinearSharp", "Lanczos1", "BiQuad", "BiCubic", "Lanczos2"};
  // Interpolation 3 to 6 index the names from 0 and need pixel shader 2; 7 is Lanczos2 and needs
  // version 3. For example, 5 on a version 1 device warns about BiQuad.
  if (g_nInterpolation >= 3 && g_nInterpolation <= 6 && g_nPixelShaderVersion < 2)
    warnInterpolationUnsupported(kNames[g_nInterpolation - 3]);
  else if (g_nInterpolation == 7 && g_nPixelShaderVersion < 3)
    warnInterpolationUnsupported(kNames[4]);

  // Starts from zeroes, so multisampling is off until applyMultiSample is called. The size on the
  // next line is held to the texture limits read above.
  g_d3dpp = PresentParameters{};
  wantedBackBufferSize(g_d3dpp.backBufferWidth, g_d3dpp.backBufferHeight);
  g_d3dpp.backBufferFormat = g_nBackBufferFormat;
  g_d3dpp.backBufferCount = 1;
  g_d3dpp.swapEffect = SWAPEFFECT_DISCARD;
  g_d3dpp.windowed = 1;
  g_d3dpp.presentationInterval = presentationInterval();

  struct Attempt {
    uint32_t type, flags;
    const char* text;
  };
  // In order of preference. Only the failure of the last entry is shown in a box; earlier ones are
  // just written to the report.
  const Attempt attempts[] = {
      {DEVTYPE_HAL, CREATE_HARDWARE_VERTEXPROCESSING, "D3DDEVTYPE_HAL D3DCREATE_HARDWARE_VERTEXPROCESSING"},
      {DEVTYPE_HAL, CREATE_SOFTWARE_VERTEXPROCESSING, "D3DDEVTYPE_HAL D3DCREATE_SOFTWARE_VERTEXPROCESSING"},
      {DEVTYPE_REF, CREATE_SOFTWARE_VERTEXPROCESSING, "D3DDEVTYPE_REF D3DCREATE_SOFTWARE_VERTEXPROCESSING"},
  };
  const Attempt* taken = nullptr;
  for (int i = 0; i < 3 && !taken; ++i) {
    if (deviceWindowLost()) return 0;
    const Attempt& a = attempts[i];
    void* window = g_pDeviceWindow ? g_pDeviceWindow : deviceWindowOf(g_hWnd);
    // The multithreaded flag makes Direct3D guard its device calls with a lock of its own.
    r = g_pD3D->createDevice(0, a.type, window, a.flags | CREATE_MULTITHREADED, &g_d3dpp, &g_pD3DDevice);
    // With HardwareVertex 0 the first attempt is still made, and its success is logged before the
    // loop moves on to software vertex processing.
    if (i == 0 && !failed(r) && !g_nHardwareVertex) {
      // A hardware device the settings do not want is released before the next attempt.
      releaseObject(g_pD3DDevice);
      appendInformation("%s %s\n", a.text, d3dErrorName(r).c_str());
      continue;
    }
    if (failed(r)) {
      appendInformation("%s %s\n", a.text, d3dErrorName(r).c_str());
      g_pD3DDevice = nullptr;
      if (i == 2) {
        if (!deviceWindowLost()) boxWithName("CreateDevice ", r);
        return 0;
      }
      continue;
    }
    taken = &a;
  }
  // taken cannot be null here: the loop ends either with a device or by returning 0, at the latest
  // when the third attempt fails.
  appendInformation("%s D3D_OK\n", taken->text);
  appendInformation("FullScreen%d FullMode%d WindowWidth%d VSyncWait%d\n", g_nFullScreen, g_nFullMode,
                    g_nWindowWidth, g_nVSyncWait);
  // The cache size is kept in bytes and reported in units of 1 << 20, so 268435456 prints as 256.
  appendInformation("Resolution%d ScreenAspect%d CacheMaxSize%d LookaHead%d\n", g_nResolution, g_nScreenAspect,
                    g_nCacheMaxSize >> 20, g_bLookaHead);
  appendInformation("Interpolation%d TextureMax%d ColorMode%d ColorBlend%d\n", g_nInterpolation, g_nTextureMax,
                    g_nColorMode, g_nColorBlend);

  for (int i = 0; i < 256; ++i) g_fByteToUnit[i] = static_cast<float>(i / 255.0);
  for (int i = 0; i < 12; ++i) g_pAlphaMask1Shader[i] = g_pStandShader[i] = nullptr;
  g_bStageShader = 0;
  // Below version 2 none of these shaders is made and g_bStageShader stays 0. It becomes 1 only
  // after the whole list has been created.
  if (g_nPixelShaderVersion >= 2) {
    const ShaderSlot slots[] = {
        {102, &g_pSharpShader, "g_pSharpShader"},
        {103, &g_pLanczos1Shader, "g_pLanczos1Shader"},
        {104, &g_pQuadShader, "g_pQuadShader"},
        {105, &g_pCubicShader, "g_pCubicShader"},
        {107, &g_pMaskFadeShader, "g_pMaskFadeShader"},
        {108, &g_pAlphaMask1Shader[0], "g_pAlphaMask1Shader"},
        {109, &g_pAlphaMask1Shader[4], "g_pAlphaMask1Shader4"},
        {110, &g_pAlphaMask1Shader[7], "g_pAlphaMask1Shader7"},
        {111, &g_pStandShader[0], "g_pStandShader"},
        {112, &g_pStandShader[4], "g_pStandShader4"},
        {113, &g_pStandShader[7], "g_pStandShader7"},
    };
    for (const ShaderSlot& s : slots) {
      r = g_pD3DDevice->createPixelShader(s.resource, s.slot);
      if (failed(r)) {
        boxWithName(std::string("CreatePixelShader ") + s.name + " ", r);
        return 0;
      }
    }
    g_bStageShader = 1;
  }
  if (g_nPixelShaderVersion >= 3) {
    r = g_pD3DDevice->createPixelShader(106, &g_pLanczos2Shader);
    if (failed(r)) {
      boxWithName("CreatePixelShader g_pLanczos2Shader ", r);
      return 0;
    }
  }
  // These come last, when the shader versions, shader objects and stretch flags are settled.
  selectStageEffect();
  selectStretchFilter();
  registerTransitions();
  return 1;
}

// Needs the device, and runs both after start-up and after each successful reset. Besides the
// surfaces it restores the device's fixed drawing state, so a reset needs nothing more from its
// caller.
int createRenderTargets() {
  // Objects left from an earlier call are released first rather than leaked.
  releaseObject(g_pRenderSurface);
  releaseObject(g_pRenderTexture);
  releaseObject(g_pBackSurface);
  releaseObject(g_pBackTexture);
  releaseObject(g_pBackBuffer);
  Result r = g_pD3DDevice->getBackBuffer(0, 0, 0, &g_pBackBuffer);
  if (failed(r)) {
    boxWithName("GetBackBuffer g_pBackBuffer ", r);
    return 0;
  }
  // The scene surfaces have the game screen's size whatever the window or the back buffer
  // measures; scaling happens afterwards.
  const uint32_t w = static_cast<uint32_t>(g_nScreenWidth), h = static_cast<uint32_t>(g_nScreenHeight);
  // Direct3D allows render targets only in the default pool, whose objects must all be released
  // before a reset.
  r = g_pD3DDevice->createTexture(w, h, 1, USAGE_RENDERTARGET, g_nBackBufferFormat, POOL_DEFAULT, &g_pBackTexture,
                                  nullptr);
  if (failed(r)) {
    boxWithName("CreateTexture g_pBackTexture ", r);
    return 0;
  }
  // The surface holds a reference of its own, so it is released separately from its texture.
  r = g_pBackTexture->getSurfaceLevel(0, &g_pBackSurface);
  if (failed(r)) {
    boxWithName("GetSurfaceLevel g_pBackSurface ", r);
    return 0;
  }
  r = g_pD3DDevice->createTexture(w, h, 1, USAGE_RENDERTARGET, g_nBackBufferFormat, POOL_DEFAULT,
                                  &g_pRenderTexture, nullptr);
  if (failed(r)) {
    boxWithName("CreateTexture g_pRenderTexture ", r);
    return 0;
  }
  r = g_pRenderTexture->getSurfaceLevel(0, &g_pRenderSurface);
  if (failed(r)) {
    boxWithName("GetSurfaceLevel g_pRenderSurface ", r);
    return 0;
  }
  releaseObject(g_pMaskTexture);
  // Uses the texture format, which carries alpha, and the managed pool. Direct3D would keep such a
  // texture across a reset, but it is made anew with the others all the same.
  r = g_pD3DDevice->createTexture(w, h, 1, 0, g_nTextureFormat, POOL_MANAGED, &g_pMaskTexture, nullptr);
  if (failed(r)) {
    boxWithName("CreateTexture g_pMaskTexture ", r);
    return 0;
  }
  // Zeroes keep the stored size. The call is made for its other effect: g_pRenderTarget and the
  // frame function are chosen again for the surfaces just created.
  setClientSize(0, 0);
  recreateRenderTargetSprites();

  Device* d = g_pD3DDevice;
  // A Direct3D reset puts every state back to its default, so all of them are set again here.
  // Depth, lighting, culling and clipping are off.
  d->setRenderState(RS_CULLMODE, CULL_NONE);
  d->setRenderState(RS_ZWRITEENABLE, 0);
  d->setRenderState(RS_ZENABLE, 0);
  d->setRenderState(RS_LIGHTING, 0);
  d->setRenderState(RS_COLORVERTEX, 0);
  d->setRenderState(RS_CLIPPING, 0);
  d->setRenderState(RS_LASTPIXEL, 0);
  d->setRenderState(RS_MULTISAMPLEANTIALIAS, 0);
  d->setRenderState(RS_DITHERENABLE, 0);
  d->setRenderState(RS_ALPHABLENDENABLE, 1);
  d->setRenderState(RS_BLENDOP, BLENDOP_ADD);
  // ONE and ZERO make the source replace the destination, although blending is enabled, until
  // other factors are set.
  d->setRenderState(RS_SRCBLEND, BLEND_ONE);
  d->setRenderState(RS_DESTBLEND, BLEND_ZERO);
  // Stage 0 takes colour from the texture alone but multiplies the texture's alpha by the vertex
  // alpha, so a vertex colour can fade a picture but not tint it.
  d->setTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
  d->setTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
  d->setTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
  d->setTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
  d->setTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
  d->setTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
  // Stage 1 is off, with its arguments already in place.
  d->setTextureStageState(1, TSS_COLOROP, TOP_DISABLE);
  d->setTextureStageState(1, TSS_COLORARG1, TA_TEXTURE);
  d->setTextureStageState(1, TSS_COLORARG2, TA_DIFFUSE);
  d->setTextureStageState(1, TSS_ALPHAOP, TOP_DISABLE);
  d->setTextureStageState(1, TSS_ALPHAARG1, TA_TEXTURE);
  d->setTextureStageState(1, TSS_ALPHAARG2, TA_CURRENT);
  for (uint32_t s = 0; s < 2; ++s) {
    // Clamping keeps linear filtering at a picture's edge from mixing in texels of the opposite
    // edge.
    d->setSamplerState(s, SAMP_ADDRESSU, TADDRESS_CLAMP);
    d->setSamplerState(s, SAMP_ADDRESSV, TADDRESS_CLAMP);
  }
  d->clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  // Called last, when surfaces and states are complete. It also runs when the targets are made
  // without a reset before them.
  callPluginDeviceReset();
  return 1;
}

// A width or height of 0 keeps the stored value. The function then picks one of three ways to show
// a frame: drawn straight into the back buffer, scaled to a place on the display in full-screen
// modes 1 to 4, or scaled to the client area.
void setClientSize(int width, int height) {
  if (width) {
    g_nWindowWidth = width;
    g_rcWindowDest.right = width;
    // Uses the frame metrics as they are now, so updateFrameMetrics has to run before a new size
    // is passed in. A size of 0 does not recompute the outer size.
    g_nWindowOuterWidth = width + g_nFrameExtraWidth;
  }
  if (height) {
    g_nWindowHeight = height;
    g_rcWindowDest.bottom = height;
    g_nWindowOuterHeight = height + g_nFrameExtraHeight;
  }
  g_rcWindowDest.left = g_rcWindowDest.top = 0;
  if (!g_pD3DDevice) return;
  // Must come before the choices below, which compare the back buffer's real size with the wanted
  // one.
  followClientArea();
  clearPresentRectangles();
  if (g_nInterpolation == 0 || (g_nFullScreen && g_nFullMode == 0)) {
    g_pRenderTarget = g_pBackBuffer;
    // With Interpolation 0 there is no scaling pass, so Present itself cuts and stretches the
    // picture in modes 2 to 4. Modes 0 and 1 present everything and leave both rectangles null.
    if (g_nInterpolation == 0 && g_nFullScreen && g_nFullMode > 1 && g_nFullMode <= 4) {
      g_pPresentSrc = &g_rcFullSrc[g_nFullMode];
      g_pPresentDest = &g_rcFullDest[g_nFullMode];
    }
    g_pfnDrawFrame = drawFrameDirect;
  } else if (g_nFullScreen && g_nFullMode >= 1 && g_nFullMode <= 4) {
    g_pRenderTarget = g_pBackSurface;
    g_pScaleSrc = &g_rcFullSrc[g_nFullMode];
    // One rectangle serves all three: the scaling pass puts the picture at its final place, and
    // Present copies that part to the same place without scaling.
    g_pScaleDest = g_pPresentSrc = g_pPresentDest = &g_rcFullDest[g_nFullMode];
    if (backBufferHoldsLess(g_nDisplayWidth, g_nDisplayHeight)) {
      // Present stretches what the back buffer holds over the picture's place on the display.
      g_pScaleDest = g_pPresentSrc = heldInBackBuffer(g_rcFullDest[g_nFullMode], g_nDisplayWidth, g_nDisplayHeight);
      selectScalingCallback();
    } else if (scalingCopiesOneToOne(g_pScaleSrc, *g_pScaleDest))
      drawStraightIntoBackBuffer();
    else if (g_nFullMode == 2)
      selectPlainScaling();
    else
      selectScalingCallback();
  } else {
    // The window case, also taken in full screen when FullMode lies outside 0 to 4.
    g_pRenderTarget = g_pBackSurface;
    // g_pPresentDest stays null, so Present fills the whole client area.
    g_pScaleDest = g_pPresentSrc = &g_rcWindowDest;
    if (backBufferHoldsLess(g_nWindowWidth, g_nWindowHeight)) {
      // Present stretches what the back buffer holds over the whole client area.
      g_pScaleDest = g_pPresentSrc = heldInBackBuffer(g_rcWindowDest, g_nWindowWidth, g_nWindowHeight);
      selectScalingCallback();
    } else if (scalingCopiesOneToOne(nullptr, g_rcWindowDest)) {
      // The back buffer is the client area: Present shows all of it.
      drawStraightIntoBackBuffer();
      g_pPresentSrc = nullptr;
    } else if (g_nWindowWidth == g_nScreenWidth) {
      selectPlainScaling();
    } else {
      selectScalingCallback();
    }
  }
}

// Unlike followClientArea, which resizes in place, this goes through a full device reset.
// allowSkip lets it leave out the reset when the back buffer already has the wanted size. Returns
// 0 only when the reset or the new objects fail.
int resizeBackBuffer(int allowSkip) {
  uint32_t w = 0, h = 0;
  wantedBackBufferSize(w, h);
  // Before the device exists (the window code sizes the window first) only the size is kept.
  if (!g_pD3DDevice || (allowSkip && g_d3dpp.backBufferWidth == w && g_d3dpp.backBufferHeight == h)) {
    // Needed even when the size is the same, because the mode or the interpolation may have
    // changed and with it the way frames are drawn.
    setClientSize(0, 0);
    return 1;
  }
  g_d3dpp.backBufferWidth = w;
  g_d3dpp.backBufferHeight = h;
  return resetScreenDevice();
}

// Also the way to apply a changed VSyncWait, whose interval is read again here. On failure the
// screen objects are already gone and are not rebuilt.
int resetScreenDevice() {
  if (!g_pD3DDevice) return 0;
  g_d3dpp.presentationInterval = presentationInterval();
  // Direct3D refuses a reset while default-pool objects are alive, so ours go first and the
  // plug-ins are told to drop theirs.
  releaseDeviceObjects();
  Result r = g_pD3DDevice->reset(&g_d3dpp);
  if (failed(r)) {
    boxWithName("Screen Change ", r);
    // The window's destruction ends the script; without a main window the run ends directly.
    if (g_hWnd)
      platform::postMessage(g_hWnd, WM_DESTROY, 0, 0);
    else
      requestRendererEnd();
    return 0;
  }
  return createRenderTargets();
}

// Looks downwards from the wanted level for one the device accepts: 8 on a device that stops at 4
// tries 8, 7, 6, 5, then takes 4. A negative level means 0, which turns multisampling off.
int applyMultiSample(int level) {
  if (!g_pD3DDevice) return 0;
  if (level < 0) level = 0;
  if (static_cast<uint32_t>(level) == g_d3dpp.multiSampleType) return 1;
  if (level == 0) {
    g_d3dpp.multiSampleType = 0;
    g_d3dpp.multiSampleQuality = 0;
    return resetScreenDevice();
  }
  for (int t = level; t >= 1; --t) {
    uint32_t quality = 0;
    if (!failed(g_pD3D->checkDeviceMultiSampleType(0, DEVTYPE_HAL, g_d3dpp.backBufferFormat, g_d3dpp.windowed,
                                                   static_cast<uint32_t>(t), &quality))) {
      g_d3dpp.multiSampleType = static_cast<uint32_t>(t);
      // The check returns the number of quality levels, while the device wants an index from 0: 3
      // levels give 2, and a count of 0 stays 0.
      g_d3dpp.multiSampleQuality = quality ? quality - 1 : 0;
      return resetScreenDevice();
    }
  }
  // No level was accepted: the current setting stays, without a reset, and this counts as success.
  return 1;
}

// Used before a reset and at shutdown. Sprites tied to the render targets go first, surfaces go
// before their textures, and the plug-ins are called last, so they get DeviceLost at shutdown too.
void releaseDeviceObjects() {
  releaseRenderTargetSprites();
  // Cleared while its owner still exists, since the pointer holds no reference and would dangle. A
  // target that is neither of these two is left alone.
  if (g_pRenderTarget == g_pBackSurface || g_pRenderTarget == g_pBackBuffer) g_pRenderTarget = nullptr;
  releaseObject(g_pMaskTexture);
  releaseObject(g_pRenderSurface);
  releaseObject(g_pRenderTexture);
  releaseObject(g_pBackSurface);
  releaseObject(g_pBackTexture);
  releaseObject(g_pBackBuffer);
  callPluginDeviceLost();
}

void shutdownRenderer() {
  // The full-screen mode that changed the display mode gives the desktop its mode back first.
  if (g_nFullScreen && g_nFullMode == 0 && g_pD3DDevice) {
    g_nFullScreen = 0;
    applyScreenMode(1, 1, 0);
  }
  // The glyph and sprite textures go while the device that made them still exists.
  closeTextObjects();
  clearSpriteAll();
  releaseDeviceObjects();
  releaseObject(g_pSharpShader);
  releaseObject(g_pLanczos1Shader);
  releaseObject(g_pQuadShader);
  releaseObject(g_pCubicShader);
  releaseObject(g_pLanczos2Shader);
  releaseObject(g_pMaskFadeShader);
  for (int i : {0, 4, 7}) {
    releaseObject(g_pAlphaMask1Shader[i]);
    releaseObject(g_pStandShader[i]);
  }
  // The device goes after everything made from it and before the Direct3D object that created it.
  releaseObject(g_pD3DDevice);
  releaseObject(g_pD3D);
  // No frame function may remain, as it would draw with the objects released above.
  g_pfnDrawFrame = nullptr;
  clearPresentRectangles();
  g_pRenderTarget = nullptr;
}

// Turns a result code into the text used in boxes and the report. A code not in the table gives
// its hexadecimal value, so 0x80004005 ends in 80004005.
std::string d3dErrorName(Result hr) {
  struct Name {
    Result code;
    const char* text;
  };
  static const Name kNames[] = {
      {kOk, "D3D_OK"},
      {kOkNoAutoGen, "D3DOK_NOAUTOGEN"},
      {kOutOfMemory, "E_OUTOFMEMORY"},
      {kErrOutOfVideoMemory, "D3DERR_OUTOFVIDEOMEMORY"},
      {kErrWasStillDrawing, "D3DERR_WASSTILLDRAWING"},
      {kErrWrongTextureFormat, "D3DERR_WRONGTEXTUREFORMAT"},
      {kErrUnsupportedColorOperation, "D3DERR_UNSUPPORTEDCOLOROPERATION"},
      {kErrUnsupportedColorArg, "D3DERR_UNSUPPORTEDCOLORARG"},
      {kErrUnsupportedAlphaOperation, "D3DERR_UNSUPPORTEDALPHAOPERATION"},
      {kErrUnsupportedAlphaArg, "D3DERR_UNSUPPORTEDALPHAARG"},
      {kErrTooManyOperations, "D3DERR_TOOMANYOPERATIONS"},
      {kErrConflictingTextureFilter, "D3DERR_CONFLICTINGTEXTUREFILTER"},
      {kErrUnsupportedFactorValue, "D3DERR_UNSUPPORTEDFACTORVALUE"},
      {kErrConflictingRenderState, "D3DERR_CONFLICTINGRENDERSTATE"},
      {kErrUnsupportedTextureFilter, "D3DERR_UNSUPPORTEDTEXTUREFILTER"},
      {kErrConflictingTexturePalette, "D3DERR_CONFLICTINGTEXTUREPALETTE"},
      {kErrDriverInternalError, "D3DERR_DRIVERINTERNALERROR"},
      {kErrNotFound, "D3DERR_NOTFOUND"},
      {kErrMoreData, "D3DERR_MOREDATA"},
      {kErrDeviceLost, "D3DERR_DEVICELOST"},
      {kErrDeviceNotReset, "D3DERR_DEVICENOTRESET"},
      {kErrNotAvailable, "D3DERR_NOTAVAILABLE"},
      {kErrInvalidDevice, "D3DERR_INVALIDDEVICE"},
      {kErrInvalidCall, "D3DERR_INVALIDCALL"},
      {kErrDriverInvalidCall, "D3DERR_DRIVERINVALIDCALL"},
  };
  for (const Name& n : kNames)
    if (n.code == hr) return n.text;
  // Room for the 8 digits of a 32 bit value and the terminator.
  char hex[16];
  std::snprintf(hex, sizeof hex, "%X", static_cast<uint32_t>(hr));
  return std::string("D3DERR_NOTFAUND ") + hex;
}

// Hands out the pointers without adding a reference, so the caller must not release them. Either
// argument may be null, and the device comes back null before start-up. A reset keeps the same
// device pointer.
void getDirect3D9(Direct** d3d, Device** device) {
  if (d3d) *d3d = g_pD3D;
  if (device) *device = g_pD3DDevice;
}
