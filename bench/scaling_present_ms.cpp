// Cost of one frame's scaling pass and present, per interpolation mode, 1280x720 scaled to 1920x1080.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "core/error_report.h"
#include "display/frame.h"
#include "display/interpolation.h"
#include "display/render_settings.h"
#include "display/renderer_device.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_window.h"

using namespace gfx;

static void BM_ScalingPresent(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  resetRenderSettings();
  g_szSaveDir = std::filesystem::temp_directory_path().string() + "/";  // the start-up log
  g_nScreenWidth = 1280;
  g_nScreenHeight = 720;
  g_nDisplayWidth = g_nWindowWidth = 1920;
  g_nDisplayHeight = g_nWindowHeight = 1080;
  g_nVSyncWait = 0;
  g_nInterpolation = static_cast<int>(state.range(0));
  updateScreenQuads();
  GfxWindow* window = openGfxWindow(1920, 1080);
  if (!window) {
    state.SkipWithError("no GL window");
    return;
  }
  g_pDeviceWindow = window->window;
  if (!initDirect3D() || !createRenderTargets()) {
    state.SkipWithError("renderer start-up failed");
    closeGfxWindow(window);
    return;
  }
  setClientSize(1920, 1080);
  Texture* pixel = nullptr;
  Surface *ps = nullptr, *mem = nullptr;
  g_pD3DDevice->createTexture(1, 1, 1, USAGE_RENDERTARGET, g_nBackBufferFormat, POOL_DEFAULT, &pixel, nullptr);
  pixel->getSurfaceLevel(0, &ps);
  g_pD3DDevice->createOffscreenPlainSurface(1, 1, g_nBackBufferFormat, POOL_SYSTEMMEM, &mem, nullptr);
  Rect one{0, 0, 1, 1};
  for (auto _ : state) {
    g_pfnDrawFrame(0, 0, 0, 0);
    g_pD3DDevice->stretchRect(g_pBackBuffer, &one, ps, nullptr, TEXF_POINT);  // wait for the GPU
    g_pD3DDevice->getRenderTargetData(ps, mem);
  }
  mem->release();
  ps->release();
  pixel->release();
  shutdownRenderer();
  closeGfxWindow(window);
  g_pDeviceWindow = nullptr;
}
BENCHMARK(BM_ScalingPresent)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
