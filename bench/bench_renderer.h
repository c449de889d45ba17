// Start-up and teardown of a headless renderer for the drawing benchmarks, and a one-pixel
// read-back that makes each iteration wait until the GPU has finished its frame.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_scratch.h"
#include "core/error_report.h"
#include "display/render_settings.h"
#include "display/renderer_device.h"
#include "display/screen_modes.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_window.h"
#include "script_runtime/engine_wiring.h"

// Defaults in place before the caller sets its own sizes and modes. The start-up log goes to the
// folder given (with its '/'), else to the run's scratch folder.
inline void prepareBenchRenderer(const std::string& logFolder = "") {
  installEngineHooks();
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  resetRenderSettings();
  g_szSaveDir = logFolder.empty() ? benchScratchFolder().string() + "/" : logFolder;
}

// A base screen of width x height shown one to one, without waiting for the vertical sync.
inline void setBenchScreen(int width, int height) {
  g_nScreenWidth = g_nDisplayWidth = g_nWindowWidth = g_nBaseWidth = width;
  g_nScreenHeight = g_nDisplayHeight = g_nWindowHeight = g_nBaseHeight = height;
  g_fHalfScreenWidth = static_cast<float>(width / 2);
  g_fHalfScreenHeight = static_cast<float>(height / 2);
  g_fScreenAspectRatio = static_cast<float>(width) / static_cast<float>(height);
  g_fResolutionScale = 1.0f;
  g_nVSyncWait = 0;
}

// A window of width x height with the device on it; null on failure, with the reason.
inline gfx::GfxWindow* openRendererWindow(int width, int height, const char** failure) {
  gfx::GfxWindow* window = gfx::openGfxWindow(width, height);
  if (!window) {
    *failure = "no GL window";
    return nullptr;
  }
  g_pDeviceWindow = window->window;
  if (!initDirect3D() || !createRenderTargets()) {
    *failure = "renderer start-up failed";
    gfx::closeGfxWindow(window);
    g_pDeviceWindow = nullptr;
    return nullptr;
  }
  setClientSize(width, height);
  return window;
}

// The same for a benchmark, which is skipped on failure.
inline gfx::GfxWindow* openBenchRenderer(benchmark::State& state, int width, int height) {
  const char* failure = "";
  gfx::GfxWindow* window = openRendererWindow(width, height, &failure);
  if (!window) state.SkipWithError(failure);
  return window;
}

inline void closeBenchRenderer(gfx::GfxWindow* window) {
  shutdownRenderer();
  gfx::closeGfxWindow(window);
  g_pDeviceWindow = nullptr;
}

// Reading one pixel back cannot finish before the frame that wrote it.
class GpuFence {
 public:
  GpuFence() {
    g_pD3DDevice->createTexture(1, 1, 1, gfx::USAGE_RENDERTARGET, g_nBackBufferFormat, gfx::POOL_DEFAULT, &pixel_,
                                nullptr);
    if (pixel_) pixel_->getSurfaceLevel(0, &surface_);
    g_pD3DDevice->createOffscreenPlainSurface(1, 1, g_nBackBufferFormat, gfx::POOL_SYSTEMMEM, &memory_, nullptr);
  }
  ~GpuFence() {
    if (memory_) memory_->release();
    if (surface_) surface_->release();
    if (pixel_) pixel_->release();
  }
  GpuFence(const GpuFence&) = delete;
  GpuFence& operator=(const GpuFence&) = delete;
  void wait(gfx::Surface* drawn) {
    if (!surface_ || !memory_) return;
    const gfx::Rect one{0, 0, 1, 1};
    g_pD3DDevice->stretchRect(drawn, &one, surface_, nullptr, gfx::TEXF_POINT);
    g_pD3DDevice->getRenderTargetData(surface_, memory_);
  }

 private:
  gfx::Texture* pixel_ = nullptr;
  gfx::Surface* surface_ = nullptr;
  gfx::Surface* memory_ = nullptr;
};
