// Shared set-up of the sprite command runs.
#include "sprite_script_fixture.h"

#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "commands/button_commands.h"
#include "core/crc.h"
#include "core/error_report.h"
#include "core/file_access.h"
#include "display/engine_hooks.h"
#include "display/frame.h"
#include "display/render_settings.h"
#include "display/renderer_device.h"
#include "display/screen_effects.h"
#include "display/screen_modes.h"
#include "display/sprite_drawing.h"
#include "image/image.h"
#include "image/image_files.h"
#include "platform/gfx/gfx_window.h"
#include "savedata/save_state.h"
#include "savedata/settings_store.h"
#include "script_runtime/engine_wiring.h"
#include "script_runner.h"
#include "script_runtime/script_binding.h"
#include "script_runtime/script_state.h"
#include "sprite/image_cache.h"
#include "sprite/quake.h"
#include "sprite/sprite_slots.h"
#include "support/surface_readback.h"

namespace {

constexpr int kWidth = 64, kHeight = 48;
// Script times are offsets from this base: testClock 1002 makes the clock read 101002, and the
// frame drawn then is stored with time 1002.
constexpr uint32_t kClockBase = 100000;

// Opened once for the whole suite and lent to g_pDeviceWindow by each run.
gfx::GfxWindow* s_window = nullptr;
// Read by decoder threads too.
std::atomic<uint32_t> s_now{kClockBase};
// The clock hook found by SetUp, put back by TearDown.
uint32_t (*s_savedClock)() = nullptr;

void bodyTestClock(ScriptContext c) { s_now = kClockBase + static_cast<uint32_t>(g_scriptBinding.getInt(c, 1)); }
// The value stays set for later runs of the same test, as only SetUp and TearDown put it back to
// 0.
void bodyTestJump(ScriptContext c) { g_nRestoreMode = g_scriptBinding.getInt(c, 1); }
// One line of the arguments' values joined by commas.
void bodyTestNote(ScriptContext c) { SpriteScriptTest::notes().push_back(joinedArguments(c)); }

// The front buffer's properties of sprite n: "x,y,w,h,rx,ry,rz,a,cell,colour,mask0,mask1" (w and h
// in percent, the colour in hex), or "none".
void bodyTestFront(ScriptContext c) {
  const int n = g_scriptBinding.getInt(c, 1);
  // The range is checked before the lookup, so a bad number gives "none" just as an empty slot
  // does.
  const Sprite* s = n >= 0 && n < kSpriteCount ? *frontSprite(n) : nullptr;
  char line[256] = "none";
  // Scales are held as fractions, so a scaleW of 0.505 prints as 50.5.
  if (s)
    std::snprintf(line, sizeof line, "%g,%g,%g,%g,%g,%g,%g,%d,%d,%X,%d,%d", s->x, s->y, s->scaleW * 100.0f,
                  s->scaleH * 100.0f, s->rotX, s->rotY, s->rotZ, s->alpha, s->cellIndex, s->color, s->maskValue[0],
                  s->maskValue[1]);
  SpriteScriptTest::notes().push_back(line);
}
// The rectangle of button b: "left,top,right,bottom".
void bodyTestButton(ScriptContext c) {
  const ButtonRecord* b = buttonRecord(g_scriptBinding.getInt(c, 1));
  SpriteScriptTest::notes().push_back(b ? std::to_string(b->left) + "," + std::to_string(b->top) + "," +
                                              std::to_string(b->right) + "," + std::to_string(b->bottom)
                                        : "none");
}

// The frame as the program draws it, read back before it is presented. The scene does not clear
// the target (a game's background covers it); the test's black background does that here.
int captureFrame(int effect, unsigned elapsed, unsigned duration, int param) {
  // A frame that cannot begin is skipped: nothing is recorded and 1 is returned.
  if (!beginFrame()) return 1;
  g_pD3DDevice->clear(0, nullptr, gfx::CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  drawEffect(effect, elapsed, duration, param);
  g_pD3DDevice->setTexture(0, nullptr);
  g_pD3DDevice->setTexture(1, nullptr);
  // The pixels are copied before presentFrame, and the time goes back to the script's scale by
  // taking off the base.
  SpriteScriptTest::frames().push_back({s_now - kClockBase, readRenderSurface(g_pRenderTarget)});
  return presentFrame();
}

// Makes every size the same 64x48 and both scales 1, so that script coordinates equal frame
// pixels. The halves come to 32 and 24, the centre the tests place sprites at.
void setScreenSize() {
  g_nScreenWidth = g_nDisplayWidth = g_nWindowWidth = g_nBaseWidth = kWidth;
  g_nScreenHeight = g_nDisplayHeight = g_nWindowHeight = g_nBaseHeight = kHeight;
  g_fHalfScreenWidth = kWidth / 2;
  g_fHalfScreenHeight = kHeight / 2;
  g_fScreenAspectRatio = static_cast<float>(kWidth) / static_cast<float>(kHeight);
  g_fResolutionScale = 1.0f;
  g_fHighResScale = 1.0f;
}

}  // namespace

// Compares the low three bytes one at a time and ignores alpha. With tolerance 4, 0xFF100000
// matches 0xFF140000 (16 against 20); with tolerance 3 it does not.
bool nearColour(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift <= 16; shift += 8) {
    // Signed values are needed here, since an unsigned difference would wrap when b is the larger.
    const int x = static_cast<int>((a >> shift) & 0xFF), y = static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(x - y) > tolerance) return false;
  }
  return true;
}

// One list for the whole process, which the free function captureFrame can reach without a test
// object. SetUp empties it, but run does not, so a test with several runs must clear it between
// them.
std::vector<SpriteScriptTest::Frame>& SpriteScriptTest::frames() {
  static std::vector<Frame> f;
  return f;
}

std::vector<std::string>& SpriteScriptTest::notes() {
  static std::vector<std::string> n;
  return n;
}

std::vector<std::string>& SpriteScriptTest::reports() {
  static std::vector<std::string> r;
  return r;
}

// Rows are stored top to bottom without gaps, so (32, 24) is element 24 * 64 + 32 = 1568. The 0
// for a bad position or a short read matches none of the opaque colour constants.
uint32_t SpriteScriptTest::Frame::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight || pixels.size() < static_cast<size_t>(kWidth * kHeight))
    return 0;
  return pixels[static_cast<size_t>(y) * kWidth + x] | 0xFF000000u;
}

void SpriteScriptTest::SetUpTestSuite() {
  // The last argument 0 keeps a driver already chosen in the environment. This must come before
  // the window is opened.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  s_window = gfx::openGfxWindow(kWidth, kHeight);
  ASSERT_NE(s_window, nullptr);
}

void SpriteScriptTest::TearDownTestSuite() {
  gfx::closeGfxWindow(s_window);
  s_window = nullptr;
  // run left this pointing at the window just closed.
  g_pDeviceWindow = nullptr;
}

void SpriteScriptTest::SetUp() {
  installEngineHooks();
  gfx::adapterHooks() = gfx::AdapterHooks{};
  resetRenderSettings();
  g_nVSyncWait = 0;
  setFramePeriod(0);
  setScreenSize();
  g_nCacheMaxSize = 1 << 20;
  g_nRestoreMode = 0;
  g_nSystemActive = 0;
  g_nEffectSkip = 0;
  g_nScreenQuakeTarget = 0;
  g_nWindowVisible = 0;
  resetScreenView();
  resetScreenQuake();
  setMotionBlur(0, 0);
  s_now = kClockBase;
  // Must be saved before the next line replaces it, or TearDown would restore the test clock.
  s_savedClock = g_pfnGetTime;
  g_pfnGetTime = [] { return s_now.load(); };
  frames().clear();
  notes().clear();
  reports().clear();
  // Load-time effects outlive a delete; each test starts from empty slots.
  std::memset(static_cast<void*>(g_aSpriteSlot), 0, sizeof g_aSpriteSlot);
  g_pfnReportObserver = [](const std::string& text) { reports().push_back(text); };
  // Commands are found by the hash of their name; TearDown erases these same five keys, so a name
  // added here needs its line there too.
  g_mapCommand[crc32_hash("testClock")] = ownScriptEntry<bodyTestClock>;
  g_mapCommand[crc32_hash("testJump")] = ownScriptEntry<bodyTestJump>;
  g_mapCommand[crc32_hash("testNote")] = ownScriptEntry<bodyTestNote>;
  g_mapCommand[crc32_hash("testFront")] = ownScriptEntry<bodyTestFront>;
  g_mapCommand[crc32_hash("testButton")] = ownScriptEntry<bodyTestButton>;
}

void SpriteScriptTest::TearDown() {
  // A test that never called run may have no renderer to shut down.
  if (g_pD3DDevice || g_pD3D) shutdownRenderer();
  clearSpriteAll();
  resetScreenView();
  resetScreenQuake();
  g_pfnReportObserver = nullptr;
  g_pfnGetTime = s_savedClock;
  g_nRestoreMode = 0;
  g_nCacheMaxSize = 0;
  g_mapCommand.erase(crc32_hash("testClock"));
  g_mapCommand.erase(crc32_hash("testJump"));
  g_mapCommand.erase(crc32_hash("testNote"));
  g_mapCommand.erase(crc32_hash("testFront"));
  g_mapCommand.erase(crc32_hash("testButton"));
  // Comes after clearSpriteAll, which would otherwise find only zeroed slots.
  std::memset(static_cast<void*>(g_aSpriteSlot), 0, sizeof g_aSpriteSlot);
  g_szBaseDir.clear();
  g_szSaveDir.clear();
}

void SpriteScriptTest::writePicture(const std::string& name, int w, int h, const PixelFn& pixel,
                                    const std::string& layerName, int left, int top) {
  Image* img = createImage(w, h, 32);
  ASSERT_NE(img, nullptr);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img->pixels[y * w + x] = pixel(x, y);
  std::memset(img->name, 0, sizeof img->name);
  // Copying one byte less than the field into zeroed memory keeps the name terminated; a longer
  // one is cut.
  std::strncpy(img->name, layerName.c_str(), sizeof img->name - 1);
  img->left = left;
  img->top = top;
  img->mode = 0;
  // The name may include a subfolder, which has to exist before the save.
  std::filesystem::create_directories(std::filesystem::path(dir_.file(name)).parent_path());
  const int ok = saveImage(dir_.file(name).c_str(), img, IMAGE_FILE_PNG, 32, 1, 0);
  // Freed before the check, because a failed ASSERT returns at once and would leak the image.
  freeImage(&img);
  ASSERT_EQ(ok, 1) << name;
}

void SpriteScriptTest::writePicture(const std::string& name, int w, int h, uint32_t colour) {
  writePicture(name, w, h, [colour](int, int) { return colour; });
}

// Sets the clock back to script time 0, builds the renderer on the suite's window, and hooks
// captureFrame in before the script starts. The checks are EXPECT because ASSERT cannot be used in
// a function that returns a value.
ScriptRunResult SpriteScriptTest::run(const std::string& script) {
  s_now = kClockBase;
  g_pDeviceWindow = s_window->window;
  EXPECT_EQ(initDirect3D(), 1);
  EXPECT_EQ(createRenderTargets(), 1);
  setClientSize(kWidth, kHeight);
  g_pfnDrawFrame = captureFrame;
  return runScripts(dir_, {{"script/0.txt", script}});
}

// The whole text has to match, not just a part of it.
bool SpriteScriptTest::sawReport(const std::string& text) const {
  for (const std::string& r : reports())
    if (r == text) return true;
  return false;
}
