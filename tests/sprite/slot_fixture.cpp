// Shared set-up of the sprite slot tests.
#include "slot_fixture.h"

#include <cstring>
#include <filesystem>

#include "core/error_report.h"
#include "core/file_access.h"
#include "display/engine_hooks.h"
#include "display/render_settings.h"
#include "display/renderer_device.h"
#include "display/screen_modes.h"
#include "display/sprite_drawing.h"
#include "image/blend.h"
#include "image/image.h"
#include "image/image_files.h"
#include "platform/gfx/gfx_window.h"
#include "savedata/save_state.h"
#include "savedata/settings_store.h"
#include "sprite/image_cache.h"
#include "sprite/quake.h"
#include "script_runtime/engine_wiring.h"
#include "support/surface_readback.h"

namespace {
// Starts one 64 x 48 renderer for a whole suite and puts the engine's sprite globals into a known
// state around every test. The suite-level pair holds the window and device; the per-test pair
// sets up a scratch game folder, a clock that stands still until a test moves s_now, and an
// observer that collects reports. Tests write pictures, load them with sp, commit them, then read
// the sprite buffers or the frame from drawnFrame.
gfx::GfxWindow* s_window = nullptr;
uint32_t (*s_savedClock)() = nullptr;
}  // namespace

uint32_t SlotTest::s_now = 0;

std::vector<std::string>& SlotTest::reports() {
  static std::vector<std::string> r;
  return r;
}

void SlotTest::SetUpTestSuite() {
  installEngineHooks();
  initImageTables();
  gfx::adapterHooks() = gfx::AdapterHooks{};
  gfx::resetClock();
  resetRenderSettings();
  g_nVSyncWait = 0;
  g_nScreenWidth = 64;
  g_nScreenHeight = 48;
  g_nDisplayWidth = g_nWindowWidth = 64;
  g_nDisplayHeight = g_nWindowHeight = 48;
  s_window = gfx::openGfxWindow(64, 48);
  ASSERT_NE(s_window, nullptr);
  g_pDeviceWindow = s_window->window;
  ASSERT_EQ(initDirect3D(), 1);
  ASSERT_EQ(createRenderTargets(), 1);
  setClientSize(64, 48);
}

void SlotTest::TearDownTestSuite() {
  clearSpriteAll();
  // A failed ASSERT in SetUpTestSuite returns before the device may exist, so shutdown depends on
  // what was created.
  if (g_pD3DDevice || g_pD3D) shutdownRenderer();
  gfx::closeGfxWindow(s_window);
  s_window = nullptr;
  g_pDeviceWindow = nullptr;
  resetRenderSettings();
}

void SlotTest::SetUp() {
  dir_ = std::make_unique<TempDir>();
  g_szBaseDir = dir_->path().string() + "/";
  g_szSaveDir = g_szBaseDir;
  g_nBaseWidth = 64;
  g_nBaseHeight = 48;
  g_nScreenWidth = 64;
  g_nScreenHeight = 48;
  g_fResolutionScale = 1.0f;
  g_fHighResScale = 1.0f;
  g_nCacheMaxSize = 1 << 20;
  g_nRestoreMode = 0;
  g_nSystemActive = 0;
  g_nEffectSkip = 0;
  g_nScreenQuakeTarget = 0;
  s_now = 1000;
  // Saved before the override so that TearDown can put the previous clock back.
  s_savedClock = g_pfnGetTime;
  g_pfnGetTime = [] { return s_now; };
  clearSpriteAll();
  // The raw wipe comes after clearSpriteAll, which must still see the slots as the last test left
  // them.
  std::memset(static_cast<void*>(g_aSpriteSlot), 0, sizeof g_aSpriteSlot);
  resetScreenView();
  resetScreenQuake();
  reports().clear();
  g_pfnReportObserver = [](const std::string& text) { reports().push_back(text); };
}

void SlotTest::TearDown() {
  clearSpriteAll();
  std::memset(static_cast<void*>(g_aSpriteSlot), 0, sizeof g_aSpriteSlot);
  resetScreenView();
  resetScreenQuake();
  g_pfnReportObserver = nullptr;
  g_pfnGetTime = s_savedClock;
  // A hook set by one test must not run in the next. g_pfnScreenQuakeX is not in this list, so a
  // test that sets it clears it itself.
  g_pfnUpdateMotionType = nullptr;
  g_pfnUpdateAnimStreams = nullptr;
  g_pfnRunPendingSounds = nullptr;
  g_pfnForgetSpriteMotions = nullptr;
  g_pfnSpriteHasAnimStream = nullptr;
  g_pfnStopAnimStream = nullptr;
  g_pfnAddSpriteMotion = nullptr;
  g_pfnQueueSpriteSwitch = nullptr;
  g_pfnFinishSwitchMotion = nullptr;
  g_nRestoreMode = 0;
  g_nSystemActive = 0;
  g_nCacheMaxSize = 0;
  g_szBaseDir.clear();
  g_szSaveDir.clear();
  dir_.reset();
}

void SlotTest::writePicture(const std::string& name, int w, int h, uint32_t colour, bool ramp) {
  Image* img = createImage(w, h, 32);
  ASSERT_NE(img, nullptr);
  // The ramp adds to the whole ARGB word, so blue carries into green: from 0xFF0000FF the second
  // pixel is 0xFF000100.
  for (int i = 0; i < w * h; ++i) img->pixels[i] = ramp ? colour + static_cast<uint32_t>(i) : colour;
  std::memset(img->name, 0, sizeof img->name);
  std::filesystem::create_directories(std::filesystem::path(dir_->file(name)).parent_path());
  int ok = saveImage(dir_->file(name).c_str(), img, IMAGE_FILE_PNG, 32, 1, 0);
  // Freed before the check, because a failed ASSERT returns from here and would leak the image.
  freeImage(&img);
  ASSERT_EQ(ok, 1) << name;
}

std::vector<uint32_t> SlotTest::drawnFrame() {
  g_fHalfScreenWidth = 32.0f;  // the renderer's view of the 64 x 48 screen
  g_fHalfScreenHeight = 24.0f;
  g_fScreenAspectRatio = 64.0f / 48.0f;
  g_pD3DDevice->setRenderTarget(0, g_pRenderTarget);
  // Opaque black marks the pixels that no sprite covers.
  g_pD3DDevice->clear(0, nullptr, gfx::CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  drawScene(0, &g_pRenderTarget);
  return readRenderSurface(g_pRenderTarget);
}

bool SlotTest::sawReport(const std::string& text) const {
  for (const std::string& r : reports())
    if (r == text) return true;
  return false;
}

int SlotTest::sp(int n, const char* path, int kind, int cellCode) {
  SpriteSlot& s = g_aSpriteSlot[n];
  // The picture loads as pending, so tests call commitSprite before they expect it in front(n).
  s.clipX = s.clipY = s.clipW = s.clipH = 0;
  return loadSprite(&n, &s, path, kind, cellCode);
}
