// Device start-up with its fallbacks, the report lines, the screen objects, resets and names.
#include <gtest/gtest.h>

#include "core/system_report.h"
#include "display/engine_hooks.h"
#include "display/frame.h"
#include "display/interpolation.h"
#include "display/render_settings.h"
#include "display/renderer_device.h"
#include "renderer_fixture.h"

using namespace gfx;

namespace {
// Starts the renderer under chosen settings and simulated adapter limits, then compares the
// globals, report text and messages that the start leaves behind. The table-driven tests open one
// window and loop: they set the inputs, call start(), check the results and, apart from the
// client-size test, shut the renderer down before the next case. The settings are globals that a
// start may itself rewrite, so a loop has to set them again before every start. The last two tests
// need no window and call the name and pointer helpers directly.
const char* const k16To32 =
    "16bit カラーが使用出来ないので 32bit カラーで起動します。\n(このエラーはゲームの動作には影響ありません)";
// sawMessage() compares whole strings, so the line break and the bracketed second line are part of
// the match.
const char* const k32To16 =
    "32bit カラーが使用出来ないので 16bit カラーで起動します。\n(このエラーはゲームの動作には影響ありません)";
}  // namespace

// The two formats are compared only when started is 1, so the refused cases carry 0 there.
// colorModeAfter is compared in both outcomes.
struct ColourCase {
  const char* name;
  int colorMode;
  uint32_t displayFormat;
  bool refuse32, refuse16;
  int started;
  uint32_t backFormat, textureFormat;
  int colorModeAfter;
  const char* message;  // null: none
};

// The other depth is used only when the display itself runs in it. 16 bit refused on an X8R8G8B8
// display starts in 32 bit, but refused on an R5G6B5 display it fails, although 32 bit is not
// refused there.
TEST_F(RendererTest, ColourModeFallbacks) {
  const ColourCase cases[] = {
      {"32 wanted, 32 there", 0, FMT_X8R8G8B8, false, false, 1, FMT_X8R8G8B8, FMT_A8R8G8B8, 0, nullptr},
      {"16 wanted, 16 there", 1, FMT_X8R8G8B8, false, false, 1, FMT_R5G6B5, FMT_A4R4G4B4, 1, nullptr},
      {"16 wanted, only 32", 1, FMT_X8R8G8B8, false, true, 1, FMT_X8R8G8B8, FMT_A8R8G8B8, 0, k16To32},
      {"32 wanted on a 16-bit display without 32", 0, FMT_R5G6B5, true, false, 1, FMT_R5G6B5, FMT_A4R4G4B4, 1,
       k32To16},
      {"16 wanted, 16-bit display refusing it", 1, FMT_R5G6B5, false, true, 0, 0, 0, 1,
       "CheckDeviceType 16bit D3DERR_NOTAVAILABLE"},
      {"32 wanted, 32-bit display refusing it", 0, FMT_X8R8G8B8, true, false, 0, 0, 0, 0,
       "CheckDeviceType 32bit D3DERR_NOTAVAILABLE"},
  };
  openWindow(128, 96);
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Messages pile up in this global, and the count below would include those of the case before.
    g_vecRendererMessages.clear();
    g_nColorMode = c.colorMode;
    adapterHooks().displayFormat = c.displayFormat;
    adapterHooks().refuseX8R8G8B8 = c.refuse32;
    adapterHooks().refuseR5G6B5 = c.refuse16;
    ASSERT_EQ(start(), c.started);
    EXPECT_EQ(g_nColorMode, c.colorModeAfter);
    if (c.started) {
      EXPECT_EQ(g_nBackBufferFormat, c.backFormat);
      EXPECT_EQ(g_nTextureFormat, c.textureFormat);
      EXPECT_EQ(g_d3dpp.backBufferFormat, c.backFormat);
      // A started case must have left exactly its one message or none. A failed start is only
      // searched for its message, whatever else it reported.
      EXPECT_EQ(g_vecRendererMessages.size(), c.message ? 1u : 0u);
    }
    if (c.message) {
      EXPECT_TRUE(sawMessage(c.message));
    }
    // Runs after a refused start too, so that the next case does not begin with what this one
    // left.
    shutdownRenderer();
  }
}

// Waits 2 and 3 need the scan line: without it both drop to 1 with a message. Waits 0 and 1 stay
// as they are and must not warn, and 2 with the scan line is kept.
TEST_F(RendererTest, SoftwarePacingNeedsTheScanLine) {
  const std::string message =
      "Software が使えないので Hardware で起動します。\n(このエラーはゲームの動作には影響ありません)";
  struct Case {
    int vsync;
    bool scanline;
    int after;
    bool warned;
  } cases[] = {{2, false, 1, true}, {3, false, 1, true}, {1, false, 1, false}, {2, true, 2, false}, {0, false, 0, false}};
  openWindow(128, 96);
  for (const Case& c : cases) {
    g_vecRendererMessages.clear();
    g_nVSyncWait = c.vsync;
    // The hook names the capability bits to take away, so 0 leaves the scan line readable.
    adapterHooks().capsRemove = c.scanline ? 0u : static_cast<uint32_t>(CAPS_READ_SCANLINE);
    ASSERT_EQ(start(), 1);
    EXPECT_EQ(g_nVSyncWait, c.after) << c.vsync;
    EXPECT_EQ(sawMessage(message), c.warned) << c.vsync;
    EXPECT_EQ(g_bReadScanline, c.scanline ? 1 : 0);
    shutdownRenderer();
  }
}

// A maximum of -1 means the default, which is 256 when the hardware reports only the POW2 bit and
// the device maximum otherwise. The power-of-two setting alone does not bring the 256: with both
// restrictions set and no extra capability the limit is still the device maximum.
TEST_F(RendererTest, TextureLimitsFollowTheDeviceAndSettings) {
  struct Case {
    const char* name;
    int textureMax, pow2Setting, squareSetting;
    uint32_t capsAdd;
    int tileMax;  // -1: the device maximum
    int pow2, square;
  } cases[] = {
      {"default on power-of-two hardware", -1, 0, 0, PTEXTURECAPS_POW2, 256, 1, 0},
      {"default without restrictions", -1, 0, 0, 0, -1, 0, 0},
      {"explicit 512", 512, 0, 0, 0, 512, 0, 0},
      {"zero means the device maximum", 0, 0, 0, PTEXTURECAPS_POW2, -1, 1, 0},
      {"settings add restrictions", -1, 1, 1, 0, -1, 1, 1},
      {"conditional power of two is no restriction", -1, 0, 0, PTEXTURECAPS_POW2 | PTEXTURECAPS_NONPOW2CONDITIONAL, -1,
       0, 0},
      {"square-only hardware", -1, 0, 0, PTEXTURECAPS_SQUAREONLY, -1, 0, 1},
  };
  openWindow(128, 96);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_nTextureMax = c.textureMax;
    g_nTexturePow2 = c.pow2Setting;
    g_nTextureSquare = c.squareSetting;
    adapterHooks().textureCapsAdd = c.capsAdd;
    ASSERT_EQ(start(), 1);
    // The device maximum is known only after the start, so the table holds -1 and it is looked up
    // here.
    EXPECT_EQ(g_nTileMax, c.tileMax < 0 ? g_nMaxTextureWidth : c.tileMax);
    // In the conditional case this is 0 although the POW2 bit is set, while the mip-map check
    // below goes by that bit alone and expects 0 as well.
    EXPECT_EQ(g_bPow2Texture, c.pow2);
    EXPECT_EQ(g_bSquareTexture, c.square);
    // Mip maps only where power-of-two sides are not required by the hardware.
    EXPECT_EQ(g_bMipMapTexture, (c.capsAdd & PTEXTURECAPS_POW2) ? 0 : 1);
    shutdownRenderer();
  }
}

// Interpolation 7 needs shader major 3. At major 2 it falls to 2 when the OS major version is 6
// but to 0 when it is 5, while the stage shader still runs. With the setting off, a device of
// major 3 is treated as lacking shaders too, so 5 falls to 2.
TEST_F(RendererTest, MissingShadersLowerTheInterpolation) {
  struct Case {
    int pixelShaderSetting;
    uint32_t deviceMajor;
    int interpolation, osMajor;
    int after;
    const char* name;  // in the message, or null
    int stageShader;
  } cases[] = {
      {0, 3, 5, 6, 2, "BiQuad", 0},          {1, 2, 7, 6, 2, "Lanczos2", 1},
      {1, 2, 7, 5, 0, "Lanczos2", 1},        {1, 3, 7, 6, 7, nullptr, 1},
      {1, 0, 3, 6, 2, "BiLinearSharp", 0},   {1, 3, 2, 6, 2, nullptr, 1},
  };
  openWindow(128, 96);
  for (const auto& c : cases) {
    g_vecRendererMessages.clear();
    // Has to be written for every case, because a start on a device of major 0 clears it and the
    // case after that one needs 1 again.
    g_nPixelShader = c.pixelShaderSetting;
    adapterHooks().pixelShaderMajor = c.deviceMajor;
    g_nInterpolation = c.interpolation;
    g_nOsMajorVersion = c.osMajor;
    ASSERT_EQ(start(), 1);
    EXPECT_EQ(g_nInterpolation, c.after) << c.interpolation;
    if (c.name) {
      EXPECT_TRUE(sawMessage(std::string("画面拡大縮小補間の ") + c.name +
                             " は未対応の環境です、他の設定で起動します。\n(このエラーはゲームの動作には影響ありません)"));
    } else {
      // An interpolation that is kept, such as 7 on major 3, must pass without any message.
      EXPECT_TRUE(g_vecRendererMessages.empty());
    }
    EXPECT_EQ(g_bStageShader, c.stageShader);
    EXPECT_EQ(g_pLanczos2Shader != nullptr, c.deviceMajor >= 3 && c.pixelShaderSetting);
    if (c.deviceMajor == 0) {
      EXPECT_EQ(g_nPixelShader, 0);  // a device without shaders clears the setting
    }
    shutdownRenderer();
  }
}

// With hardware vertex processing turned off the log still shows a successful hardware attempt
// first, followed by a software one. The flags of the device show that the software one was kept.
TEST_F(RendererTest, DeviceCreationAttemptsAreLogged) {
  openWindow(128, 96);
  g_nHardwareVertex = 0;
  ASSERT_EQ(start(), 1);
  EXPECT_EQ(g_pD3DDevice->createFlags(), CREATE_SOFTWARE_VERTEXPROCESSING | CREATE_MULTITHREADED);
  std::string log = information();
  // The three lines are searched as one string, so nothing may be logged between them.
  EXPECT_NE(log.find("D3DDEVTYPE_HAL D3DCREATE_HARDWARE_VERTEXPROCESSING D3D_OK\n"
                     "D3DDEVTYPE_HAL D3DCREATE_SOFTWARE_VERTEXPROCESSING D3D_OK\n"
                     "FullScreen0 FullMode3 WindowWidth128 VSyncWait0\n"),
            std::string::npos)
      << log;
  shutdownRenderer();

  // Every attempt failing: three log lines and the box.
  adapterHooks().failCreateDeviceAttempts = 3;
  g_nHardwareVertex = 1;
  g_vecRendererMessages.clear();
  // Called directly instead of through start(), so the 0 can only come from the device creation
  // and not from the render targets.
  EXPECT_EQ(initDirect3D(), 0);
  EXPECT_EQ(g_pD3DDevice, nullptr);
  EXPECT_TRUE(sawMessage("CreateDevice D3DERR_NOTAVAILABLE"));
  log = information();
  // The reference device is the last attempt, so its line shows that the start went on after the
  // hardware device types had failed.
  EXPECT_NE(log.find("D3DDEVTYPE_REF D3DCREATE_SOFTWARE_VERTEXPROCESSING D3DERR_NOTAVAILABLE\n"), std::string::npos);
}

TEST_F(RendererTest, CapabilityReportLines) {
  openWindow(128, 96);
  adapterHooks().textureCapsAdd = PTEXTURECAPS_POW2;  // MIPMAP must then print 0
  // The setting is in bytes and the report in units of 1 << 20: 67108864 is printed as
  // CacheMaxSize64.
  g_nCacheMaxSize = 64 << 20;
  ASSERT_EQ(start(), 1);
  const std::string log = information();
  const char* expected[] = {
      "GetAdapterIdentifier\n\tDescription ",
      "CheckDeviceType\n\tScreenColor D3DFMT_X8R8G8B8\nGetDeviceCaps\n\tDeviceType D3DDEVTYPE_HAL\n\tCaps\n"
      "\t\tD3DCAPS_READ_SCANLINE 1\n\tCaps2\n",
      "\tTextureCaps\n\t\tD3DPTEXTURECAPS_ALPHA 1\n\t\tD3DPTEXTURECAPS_MIPMAP 0\n"
      "\t\tD3DPTEXTURECAPS_NONPOW2CONDITIONAL 0\n\t\tD3DPTEXTURECAPS_POW2 1\n",
      "\tPixelShaderVersion 3.0\n",
      "\tStretchRectFilterCaps\n\t\tD3DPTFILTERCAPS_MINFPOINT 1\n",
      "\tVertexTextureFilterCaps 0\n",
      "Resolution0 ScreenAspect0 CacheMaxSize64 LookaHead1\n",
      "Interpolation0 TextureMax256 ColorMode0 ColorBlend1\n",
  };
  // Each search begins where the last match began, which enforces the order of the blocks. After a
  // miss the position stays, so the later blocks are still checked.
  size_t at = 0;
  for (const char* e : expected) {
    size_t pos = log.find(e, at);
    EXPECT_NE(pos, std::string::npos) << "missing or out of order: " << e;
    if (pos != std::string::npos) at = pos;
  }
}

TEST_F(RendererTest, ScreenObjectsAndPluginNotificationsAroundResets) {
  // Static, because lambdas without captures can name only such variables. They are zeroed by hand
  // since their values outlive a repeated run of the test.
  static int lost = 0, reset = 0;
  lost = reset = 0;
  // The second member is called after the device is ready and the third before a reset takes it
  // away.
  g_vecPluginLibrary.push_back({nullptr, [] { ++reset; }, [] { ++lost; }});
  g_vecPluginLibrary.push_back({nullptr, nullptr, nullptr});  // missing entries are skipped
  openWindow(128, 96);
  ASSERT_EQ(start(), 1);
  // The first start already counts as one reset notification. The lost count of 1 further down
  // shows that the start sent no lost notice.
  EXPECT_EQ(reset, 1);
  ASSERT_NE(g_pBackBuffer, nullptr);
  ASSERT_NE(g_pBackTexture, nullptr);
  ASSERT_NE(g_pBackSurface, nullptr);
  ASSERT_NE(g_pRenderTexture, nullptr);
  ASSERT_NE(g_pRenderSurface, nullptr);
  ASSERT_NE(g_pMaskTexture, nullptr);
  EXPECT_EQ(g_pBackTexture->width(), 64u);
  EXPECT_EQ(g_pMaskTexture->format(), g_nTextureFormat);
  EXPECT_EQ(g_pD3DDevice->presentParameters().backBufferWidth, 64u);  // Interpolation 0: screen size

  // A different back-buffer size resets; the same size with allowSkip does not.
  g_nInterpolation = 2;
  // Interpolation 2 wants a back buffer of the window's 128 pixels instead of the screen's 64, so
  // even with skipping allowed this has to reset.
  ASSERT_EQ(resizeBackBuffer(1), 1);
  EXPECT_EQ(lost, 1);
  EXPECT_EQ(reset, 2);
  EXPECT_EQ(g_pD3DDevice->presentParameters().backBufferWidth, 128u);
  ASSERT_EQ(resizeBackBuffer(1), 1);
  EXPECT_EQ(reset, 2);
  // The size is unchanged, but 0 forbids the skip and the reset count goes from 2 to 3.
  ASSERT_EQ(resizeBackBuffer(0), 1);
  EXPECT_EQ(reset, 3);

  // Multisampling: the same level changes nothing; an unsupported one changes nothing either.
  ASSERT_EQ(applyMultiSample(0), 1);
  EXPECT_EQ(reset, 3);
  adapterHooks().maxMultiSample = 0;
  ASSERT_EQ(applyMultiSample(4), 1);
  EXPECT_EQ(reset, 3);
  adapterHooks().maxMultiSample = 2;
  // Level 4 is asked for and the adapter allows 2, so the level is lowered to 2 and the device
  // reset once.
  ASSERT_EQ(applyMultiSample(4), 1);
  EXPECT_EQ(g_d3dpp.multiSampleType, 2u);
  EXPECT_EQ(reset, 4);

  // A failed reset reports and ends the run.
  g_pD3DDevice->failNextReset(kErrDriverInternalError);
  EXPECT_EQ(resetScreenDevice(), 0);
  EXPECT_TRUE(sawMessage("Screen Change D3DERR_DRIVERINTERNALERROR"));
  // SetUp and TearDown put this flag back to 0, so the ended run does not reach the next test.
  EXPECT_EQ(g_bEndScript, 1);
}

// All cases share one started device, so each must replace the target, callback and rectangles the
// one before chose. In the window at game width, interpolation 6 gives the plain stretch instead
// of the bicubic one, although the height is 96 and not the game's 48.
TEST_F(RendererTest, ClientSizeChoosesTargetRectanglesAndCallback) {
  openWindow(128, 96);
  ASSERT_EQ(start(), 1);
  struct Case {
    const char* name;
    int interpolation, fullScreen, fullMode, windowWidth;
    bool toBackBuffer;
    DrawFrameFn callback;
    bool presentRects;
  } cases[] = {
      {"driver window", 0, 0, 3, 128, true, drawFrameDirect, false},
      {"driver full screen normal", 0, 1, 3, 128, true, drawFrameDirect, true},
      {"driver full screen mode 1", 0, 1, 1, 128, true, drawFrameDirect, false},
      {"scaled full screen mode 0", 5, 1, 0, 128, true, drawFrameDirect, false},
      {"scaled full screen original", 5, 1, 2, 128, false, drawFrameStretch, true},
      {"scaled full screen zoom", 6, 1, 4, 128, false, drawFrameBiCubic, true},
      {"window at game width", 6, 0, 3, 64, false, drawFrameStretch, true},
      {"window scaled", 3, 0, 3, 128, false, drawFrameSharp, true},
      {"window bilinear", 2, 0, 3, 128, false, drawFrameStretch, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The mode is set before the resize because the back-buffer size depends on it.
    g_nInterpolation = c.interpolation;
    g_nFullScreen = c.fullScreen;
    g_nFullMode = c.fullMode;
    // The back buffer the mode presents from, as the screen-mode code gives it before the client size.
    ASSERT_EQ(resizeBackBuffer(1), 1);
    setClientSize(c.windowWidth, 96);
    EXPECT_EQ(g_pRenderTarget, c.toBackBuffer ? g_pBackBuffer : g_pBackSurface);
    EXPECT_EQ(g_pfnDrawFrame, c.callback);
    EXPECT_EQ(g_pPresentSrc != nullptr, c.presentRects);
    EXPECT_EQ(g_nWindowWidth, c.windowWidth);
    EXPECT_EQ(g_rcWindowDest.right, c.windowWidth);
  }
}

TEST(RendererNames, ErrorNamesAndUnknownCodes) {
  EXPECT_EQ(d3dErrorName(kOk), "D3D_OK");
  EXPECT_EQ(d3dErrorName(kErrDeviceLost), "D3DERR_DEVICELOST");
  EXPECT_EQ(d3dErrorName(kErrInvalidCall), "D3DERR_INVALIDCALL");
  EXPECT_EQ(d3dErrorName(kOutOfMemory), "E_OUTOFMEMORY");
  EXPECT_EQ(d3dErrorName(kOkNoAutoGen), "D3DOK_NOAUTOGEN");
  EXPECT_EQ(d3dErrorName(kErrOutOfVideoMemory), "D3DERR_OUTOFVIDEOMEMORY");
  // An unknown code keeps its value in hexadecimal, without a prefix or leading zeros, after a
  // fixed text that is matched letter by letter.
  EXPECT_EQ(d3dErrorName(static_cast<Result>(0x80004005u)), "D3DERR_NOTFAUND 80004005");
  EXPECT_EQ(d3dErrorName(1), "D3DERR_NOTFAUND 1");
}

TEST(RendererNames, GetDirect3D9FillsOnlyGivenPointers) {
  // A non-null marker that is never dereferenced: only a real write of the null global can turn it
  // into nullptr.
  Direct* d = reinterpret_cast<Direct*>(0x1);
  g_pD3D = nullptr;
  g_pD3DDevice = nullptr;
  getDirect3D9(&d, nullptr);
  EXPECT_EQ(d, nullptr);
  Device* dev = reinterpret_cast<Device*>(0x1);
  getDirect3D9(nullptr, &dev);
  EXPECT_EQ(dev, nullptr);
}
