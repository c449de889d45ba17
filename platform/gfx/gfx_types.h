// Numbers and records of the Direct3D-shaped graphics device: formats, pools, states, vertex
// formats and result codes keep the values the renderer code and plug-ins know them by.
#pragma once
#include <cstdint>

#include "platform/window/window.h"

namespace gfx {

using Result = int32_t;  // HRESULT-shaped: negative is a failure

// Success is any code that is not negative, so compare with kOk only where kOkNoAutoGen should
// count as different.
constexpr Result kOk = 0;
// A success with a remark: it is built like the makeError codes, with low part 2159, but its top
// bit is clear and failed() lets it pass.
constexpr Result kOkNoAutoGen = 0x0876086F;
// The general Windows out-of-memory code, which has another facility number and so cannot come
// from makeError.
constexpr Result kOutOfMemory = static_cast<int32_t>(0x8007000Eu);
// Puts the code into the low 16 bits, so it must stay below 0x10000. makeError(2156) is
// 0x8876086C, negative once cast because the top bit is set.
constexpr Result makeError(uint32_t code) { return static_cast<int32_t>(0x88760000u | code); }
constexpr Result kErrOutOfVideoMemory = makeError(380);
constexpr Result kErrWasStillDrawing = makeError(540);
constexpr Result kErrWrongTextureFormat = makeError(2072);
constexpr Result kErrUnsupportedColorOperation = makeError(2073);
constexpr Result kErrUnsupportedColorArg = makeError(2074);
constexpr Result kErrUnsupportedAlphaOperation = makeError(2075);
constexpr Result kErrUnsupportedAlphaArg = makeError(2076);
constexpr Result kErrTooManyOperations = makeError(2077);
constexpr Result kErrConflictingTextureFilter = makeError(2078);
constexpr Result kErrUnsupportedFactorValue = makeError(2079);
constexpr Result kErrConflictingRenderState = makeError(2081);
constexpr Result kErrUnsupportedTextureFilter = makeError(2082);
constexpr Result kErrConflictingTexturePalette = makeError(2086);
constexpr Result kErrDriverInternalError = makeError(2087);
constexpr Result kErrNotFound = makeError(2150);
constexpr Result kErrMoreData = makeError(2151);
// In Direct3D a lost device cannot be reset yet, while kErrDeviceNotReset says that a reset may
// now be tried.
constexpr Result kErrDeviceLost = makeError(2152);
constexpr Result kErrDeviceNotReset = makeError(2153);
constexpr Result kErrNotAvailable = makeError(2154);
constexpr Result kErrInvalidDevice = makeError(2155);
constexpr Result kErrInvalidCall = makeError(2156);
constexpr Result kErrDriverInvalidCall = makeError(2157);

inline bool failed(Result r) { return r < 0; }

// The names list the channels from the highest bits to the lowest, so FMT_A8R8G8B8 is a word
// 0xAARRGGBB; X marks bits that carry no alpha.
enum Format : uint32_t {
  FMT_UNKNOWN = 0,
  FMT_A8R8G8B8 = 21,
  FMT_X8R8G8B8 = 22,
  FMT_R5G6B5 = 23,
  FMT_A4R4G4B4 = 26,
};
// Everything but the two 16-bit formats counts as four bytes, FMT_UNKNOWN included. glFormatOf
// falls back to a 32-bit format in the same way, and the two must agree: texture pages size their
// data with this function and describe it to GL with the other. A new format has to be added to
// both.
inline int formatBytes(uint32_t f) { return (f == FMT_R5G6B5 || f == FMT_A4R4G4B4) ? 2 : 4; }

enum Pool : uint32_t { POOL_DEFAULT = 0, POOL_MANAGED = 1, POOL_SYSTEMMEM = 2 };
// Usage, lock, creation and clear values are single bits to be combined with OR, whereas the pools
// and device types are plain numbers.
enum Usage : uint32_t { USAGE_RENDERTARGET = 0x1, USAGE_DYNAMIC = 0x200 };
enum LockFlags : uint32_t { LOCK_READONLY = 0x10, LOCK_DISCARD = 0x2000 };
enum DeviceType : uint32_t { DEVTYPE_HAL = 1, DEVTYPE_REF = 2, DEVTYPE_SW = 3, DEVTYPE_NULLREF = 4 };
enum CreateFlags : uint32_t {
  CREATE_SOFTWARE_VERTEXPROCESSING = 0x20,
  CREATE_HARDWARE_VERTEXPROCESSING = 0x40,
  CREATE_MULTITHREADED = 0x4,
};
enum SwapEffect : uint32_t { SWAPEFFECT_DISCARD = 1 };
// ONE waits for the vertical blank and IMMEDIATE does not. The latter sets the top bit, which is
// why the underlying type is unsigned.
enum PresentInterval : uint32_t { PRESENT_INTERVAL_ONE = 0x1, PRESENT_INTERVAL_IMMEDIATE = 0x80000000u };
enum ClearFlags : uint32_t { CLEAR_TARGET = 1, CLEAR_ZBUFFER = 2, CLEAR_STENCIL = 4 };

// Render states used by the renderer.
enum RenderState : uint32_t {
  RS_ZENABLE = 7,
  RS_ZWRITEENABLE = 14,
  RS_ALPHATESTENABLE = 15,
  RS_LASTPIXEL = 16,
  RS_SRCBLEND = 19,
  RS_DESTBLEND = 20,
  RS_CULLMODE = 22,
  RS_DITHERENABLE = 26,
  RS_ALPHABLENDENABLE = 27,
  // A packed 0xAARRGGBB colour, which stages read through TA_TFACTOR and TOP_BLENDFACTORALPHA.
  RS_TEXTUREFACTOR = 60,
  RS_CLIPPING = 136,
  RS_LIGHTING = 137,
  RS_COLORVERTEX = 141,
  RS_MULTISAMPLEANTIALIAS = 161,
  RS_BLENDOP = 171,
  RS_BLENDFACTOR = 193,
  // Lies above the listed states, the highest being 193, so an array of this size can be indexed
  // by state number.
  RS_COUNT = 256,
};
// Names the winding that is removed, not the one that is kept.
enum Cull : uint32_t { CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3 };
// INV stands for one minus the value. The two BLENDFACTOR entries take their value from
// RS_BLENDFACTOR.
enum Blend : uint32_t {
  BLEND_ZERO = 1, BLEND_ONE = 2, BLEND_SRCCOLOR = 3, BLEND_INVSRCCOLOR = 4, BLEND_SRCALPHA = 5,
  BLEND_INVSRCALPHA = 6, BLEND_DESTALPHA = 7, BLEND_INVDESTALPHA = 8, BLEND_DESTCOLOR = 9,
  BLEND_INVDESTCOLOR = 10, BLEND_SRCALPHASAT = 11, BLEND_BLENDFACTOR = 14, BLEND_INVBLENDFACTOR = 15,
};
// SUBTRACT is source minus destination and REVSUBTRACT the reverse; MIN and MAX ignore the blend
// factors.
enum BlendOp : uint32_t {
  BLENDOP_ADD = 1, BLENDOP_SUBTRACT = 2, BLENDOP_REVSUBTRACT = 3, BLENDOP_MIN = 4, BLENDOP_MAX = 5,
};

// Texture stage states and their operations and arguments.
enum TextureStageState : uint32_t {
  TSS_COLOROP = 1, TSS_COLORARG1 = 2, TSS_COLORARG2 = 3, TSS_ALPHAOP = 4, TSS_ALPHAARG1 = 5,
  TSS_ALPHAARG2 = 6, TSS_TEXCOORDINDEX = 11, TSS_COUNT = 33,
};
// operation() in gfx_pipeline.cpp turns these into GLSL. TOP_DISABLE is special: as a colour
// operation it ends the chain of stages, as an alpha operation it passes the current alpha on.
enum TextureOp : uint32_t {
  TOP_DISABLE = 1, TOP_SELECTARG1 = 2, TOP_SELECTARG2 = 3, TOP_MODULATE = 4, TOP_MODULATE2X = 5,
  TOP_MODULATE4X = 6, TOP_ADD = 7, TOP_ADDSIGNED = 8, TOP_ADDSIGNED2X = 9, TOP_SUBTRACT = 10,
  TOP_ADDSMOOTH = 11, TOP_BLENDDIFFUSEALPHA = 12, TOP_BLENDTEXTUREALPHA = 13,
  TOP_BLENDFACTORALPHA = 14, TOP_BLENDTEXTUREALPHAPM = 15, TOP_BLENDCURRENTALPHA = 16,
};
// The low four bits choose the source and the two bits above modify it. 0x22 spreads the texture's
// alpha over all channels, and 0x32 gives one minus that alpha, because argument() replicates
// before it complements.
enum TextureArg : uint32_t {
  TA_DIFFUSE = 0, TA_CURRENT = 1, TA_TEXTURE = 2, TA_TFACTOR = 3, TA_SPECULAR = 4, TA_TEMP = 5,
  TA_SELECTMASK = 0xF, TA_COMPLEMENT = 0x10, TA_ALPHAREPLICATE = 0x20,
};
enum SamplerState : uint32_t {
  SAMP_ADDRESSU = 1, SAMP_ADDRESSV = 2, SAMP_MAGFILTER = 5, SAMP_MINFILTER = 6, SAMP_MIPFILTER = 7,
  SAMP_COUNT = 14,
};
// TEXF_NONE belongs to SAMP_MIPFILTER, where it turns mipmapping off.
enum TextureFilter : uint32_t { TEXF_NONE = 0, TEXF_POINT = 1, TEXF_LINEAR = 2 };
enum TextureAddress : uint32_t { TADDRESS_WRAP = 1, TADDRESS_MIRROR = 2, TADDRESS_CLAMP = 3 };
enum TransformType : uint32_t { TS_VIEW = 2, TS_PROJECTION = 3, TS_WORLD = 256 };
// Six vertices make two triangles as a list but four as a strip or fan, where each vertex after
// the second adds one.
enum PrimitiveType : uint32_t {
  PT_TRIANGLELIST = 4, PT_TRIANGLESTRIP = 5, PT_TRIANGLEFAN = 6,
};

// Vertex formats: position kind, diffuse colour, number of texture-coordinate pairs.
enum Fvf : uint32_t {
  // The texture entries are a count shifted by eight, not independent flags: FVF_XYZRHW |
  // FVF_DIFFUSE | FVF_TEX2 is 0x244 and yields two pairs, while FVF_TEX1 | FVF_TEX2 would read as
  // three. XYZRHW positions are already in target pixels and carry 1/w.
  FVF_XYZ = 0x002, FVF_XYZRHW = 0x004, FVF_POSITION_MASK = 0x00E, FVF_DIFFUSE = 0x040,
  FVF_TEX1 = 0x100, FVF_TEX2 = 0x200, FVF_TEX4 = 0x400, FVF_TEX8 = 0x800,
  FVF_TEXCOUNT_MASK = 0xF00, FVF_TEXCOUNT_SHIFT = 8,
};

// The vertex program passes on as many coordinate sets, but fixedFunctionSource emits code for at
// most three stages.
constexpr int kMaxStages = 8;
// Must match the size of the array c in the pixel shaders' GLSL header.
constexpr int kPixelShaderConstants = 32;

// Rectangles are the window layer's: left, top, right, bottom in pixels.
using Rect = platform::Rect;

// Translation sits in the last row. The vertex program uses the four rows as the columns of its
// mat4 and multiplies from the left, which equals the row-vector product without a transpose.
struct Matrix {
  float m[4][4];  // row vectors: position × world × view × projection
};

struct DisplayMode {
  uint32_t width, height, refreshRate, format;
};

// The array sizes include the terminating zero, so longer names have to be cut.
struct AdapterIdentifier {
  char driver[512];
  char description[512];
  char deviceName[32];
};

struct RasterStatus {
  int inVBlank;
  uint32_t scanLine;
};

struct PresentParameters {
  uint32_t backBufferWidth, backBufferHeight, backBufferFormat, backBufferCount;
  uint32_t multiSampleType, multiSampleQuality, swapEffect;
  void* deviceWindow;
  int windowed, enableAutoDepthStencil;
  uint32_t autoDepthStencilFormat, flags, fullScreenRefreshRate, presentationInterval;
};

// Capability bits, numbered as the renderer's report prints them.
enum CapsBits : uint32_t {
  // The enum mixes bits of several Caps words, and values repeat: 0x200 is a blend, a filter, a
  // texture operation and a caps3 bit. Test each bit only against the field its prefix belongs to.
  // Blend and texture operation bits are 1 << (value - 1), so BLEND_INVDESTCOLOR, 10, becomes
  // 0x200.
  CAPS_READ_SCANLINE = 0x00020000,
  CAPS2_CANMANAGERESOURCE = 0x10000000, CAPS2_DYNAMICTEXTURES = 0x20000000,
  CAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD = 0x20, CAPS3_COPY_TO_VIDMEM = 0x100,
  CAPS3_COPY_TO_SYSTEMMEM = 0x200,
  DEVCAPS_DRAWPRIMTLVERTEX = 0x400, DEVCAPS_HWTRANSFORMANDLIGHT = 0x10000,
  DEVCAPS_PUREDEVICE = 0x100000, DEVCAPS_TEXTURENONLOCALVIDMEM = 0x1000,
  PMISCCAPS_BLENDOP = 0x800, PMISCCAPS_SEPARATEALPHABLEND = 0x20000,
  PBLENDCAPS_ZERO = 0x1, PBLENDCAPS_ONE = 0x2, PBLENDCAPS_SRCCOLOR = 0x4,
  PBLENDCAPS_INVSRCCOLOR = 0x8, PBLENDCAPS_SRCALPHA = 0x10, PBLENDCAPS_INVSRCALPHA = 0x20,
  PBLENDCAPS_INVDESTCOLOR = 0x200, PBLENDCAPS_BLENDFACTOR = 0x2000,
  PTEXTURECAPS_POW2 = 0x2, PTEXTURECAPS_ALPHA = 0x4, PTEXTURECAPS_SQUAREONLY = 0x20,
  PTEXTURECAPS_NONPOW2CONDITIONAL = 0x100, PTEXTURECAPS_MIPMAP = 0x4000,
  PTFILTERCAPS_MINFPOINT = 0x100, PTFILTERCAPS_MINFLINEAR = 0x200,
  PTFILTERCAPS_MIPFPOINT = 0x10000, PTFILTERCAPS_MIPFLINEAR = 0x20000,
  PTFILTERCAPS_MAGFPOINT = 0x1000000, PTFILTERCAPS_MAGFLINEAR = 0x2000000,
  PTADDRESSCAPS_MIRROR = 0x2, PTADDRESSCAPS_CLAMP = 0x4, PTADDRESSCAPS_MIRRORONCE = 0x20,
  TEXOPCAPS_DISABLE = 0x1, TEXOPCAPS_SELECTARG1 = 0x2, TEXOPCAPS_MODULATE = 0x8,
  TEXOPCAPS_ADD = 0x40, TEXOPCAPS_SUBTRACT = 0x200, TEXOPCAPS_BLENDCURRENTALPHA = 0x8000,
};

struct Caps {
  uint32_t deviceType;
  uint32_t caps, caps2, caps3, presentationIntervals, devCaps, primitiveMiscCaps;
  uint32_t srcBlendCaps, destBlendCaps, textureCaps, textureFilterCaps, textureAddressCaps;
  uint32_t maxTextureWidth, maxTextureHeight, maxTextureRepeat;
  uint32_t textureOpCaps, maxTextureBlendStages, maxSimultaneousTextures;
  uint32_t vertexShaderVersion, maxVertexShaderConst, pixelShaderVersion;
  float pixelShader1xMaxValue;
  uint32_t numSimultaneousRTs, stretchRectFilterCaps, vertexTextureFilterCaps;
};

// Version words as the caps carry them: 0xFFFE/0xFFFF marker, major, minor.
constexpr uint32_t vertexShaderVersion(uint32_t major, uint32_t minor) {
  // Version 3.0 gives 0xFFFE0300. Words of one kind compare in version order as long as minor
  // stays below 256; the marker puts every pixel shader word above every vertex shader word, so
  // the kinds must not be compared with each other.
  return 0xFFFE0000u | (major << 8) | minor;
}
constexpr uint32_t pixelShaderVersion(uint32_t major, uint32_t minor) {
  return 0xFFFF0000u | (major << 8) | minor;
}

}  // namespace gfx
