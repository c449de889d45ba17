// Shared set-up of the renderer tests.
#include "renderer_fixture.h"

#include <png.h>

#include <cstring>

#include "core/error_report.h"
#include "core/file_access.h"
#include "core/system_report.h"
#include "display/engine_hooks.h"
#include "display/effect_loop.h"
#include "display/frame.h"
#include "display/interpolation.h"
#include "display/render_settings.h"
#include "display/renderer_device.h"
#include "display/textures.h"
#include "script_runtime/engine_wiring.h"
#include "support/surface_readback.h"

using namespace gfx;

// Gives the renderer tests a known starting state and takes it down again. SetUp resets the hooks,
// clock, settings and messages and points the save and base folders at a scratch folder; start()
// then opens a window if there is none, creates the device and the render targets and applies the
// client size. The state is global, so TearDown resets much of it a second time for the tests that
// follow.
uint32_t g_testFillColour = 0xFF336699u;

// Ignores the times and the parameter, so a frame drawn through it has one known colour at any
// moment.
int fillEffect(unsigned, unsigned, int) {
  g_pD3DDevice->clear(0, nullptr, CLEAR_TARGET, g_testFillColour, 1.0f, 0);
  return 1;
}

void RendererTest::SetUp() {
  installEngineHooks();
  adapterHooks() = AdapterHooks{};
  resetClock();
  resetRenderSettings();
  g_vecRendererMessages.clear();
  g_bEndScript = 0;
  g_vecPluginLibrary.clear();
  for (auto& e : g_pfnEffectDraw) e = nullptr;
  g_pfnEffectDraw[0] = fillEffect;
  g_dwLastFrame = g_nFrameCarry = 0;
  setFramePeriod(0);
  dir_ = std::make_unique<TempDir>();
  // The slash is added because the folder is used as a plain prefix for file names.
  g_szSaveDir = dir_->path().string() + "/";
  g_szBaseDir = g_szSaveDir;
  // The screen is half the window's size each way, so that scaling has something to do.
  g_nScreenWidth = 64;
  g_nScreenHeight = 48;
  g_nDisplayWidth = 128;
  g_nDisplayHeight = 96;
  g_nWindowWidth = 128;
  g_nWindowHeight = 96;
  g_nVSyncWait = 0;
  updateScreenQuads();
}

void RendererTest::openWindow(int clientW, int clientH) {
  window_ = openGfxWindow(clientW, clientH);
  ASSERT_NE(window_, nullptr);
  g_pDeviceWindow = window_->window;
}

// Stops at the first step that fails and returns 0. The client size is applied last, once the
// targets it chooses between exist.
int RendererTest::start() {
  if (!window_) openWindow(g_nDisplayWidth, g_nDisplayHeight);
  if (!initDirect3D()) return 0;
  if (!createRenderTargets()) return 0;
  setClientSize(g_nWindowWidth, g_nWindowHeight);
  return 1;
}

void RendererTest::TearDown() {
  // A failed start can leave the interface without a device, so either pointer calls for the
  // shutdown, which must come before the window closes.
  if (g_pD3DDevice || g_pD3D) shutdownRenderer();
  resetEffectTables();
  closeGfxWindow(window_);
  window_ = nullptr;
  g_pDeviceWindow = nullptr;
  adapterHooks() = AdapterHooks{};
  resetClock();
  g_vecPluginLibrary.clear();
  resetRenderSettings();
  g_szSaveDir.clear();
  g_szBaseDir.clear();
  g_bEndScript = 0;
}

std::vector<uint32_t> RendererTest::readSurface(Surface* s) { return readRenderSurface(s); }

std::string RendererTest::information() const { return TempDir::read(getInformationPath()); }

bool RendererTest::sawMessage(const std::string& text) const {
  for (const std::string& m : g_vecRendererMessages)
    if (m == text) return true;
  return false;
}

void RendererTest::dump(const std::string& name, const std::vector<uint32_t>& px, int w, int h) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(w);
  img.height = static_cast<png_uint_32>(h);
  img.format = PNG_FORMAT_BGRA;
  std::string path = name + ".png";
  png_image_write_to_file(&img, path.c_str(), 0, px.data(), w * 4, nullptr);
}
