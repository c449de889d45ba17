// The display test fixture (see display_fixture.h).
#include "display_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/window/instance_registry.h"
#include "script_runtime/engine_wiring.h"
#include "support/monitor.h"

// Filled through g_pfnReportObserver from resetDisplayState until TearDown; each reset empties it.
std::vector<std::string> g_reports;

namespace {
void recordReport(const std::string& text) { g_reports.push_back(text); }
}  // namespace

// Only overwrites globals and closes nothing. The window handles are simply set to null, so an
// open window has to be destroyed first, as startNewRun does.
void resetDisplayState() {
  std::strcpy(g_szClassName, "Script Engine Test");
  g_hWnd = g_hWnd2 = nullptr;
  g_nSizeState = g_nCloseRequest = g_nMenuBarShown = g_bMenuInWindow = 0;
  g_nWheelDelta = 40;
  g_bEndScript = 0;
  for (int& m : g_aModeState) m = 0;
  g_nWindowVisible = 1;
  g_bTextAlreadyRead = 0;
  g_dwAutoAdvanceTime = 0;
  g_nFrameDirty = g_nRestoreMode = 0;
  for (ButtonRecord& b : g_aButton) b = ButtonRecord{};
  g_mapButton.clear();
  g_nFullScreen = 0;
  g_nFullMode = 3;
  g_nScreenAspect = 0;
  g_nResolution = 1280;
  g_nWindowWidth = g_nWindowHeight = 0;
  g_nWindowMenu = 1;
  g_nMenuLock1 = 1;
  g_nWindowChange = 0;
  g_nInterpolation = 0;
  g_nLimitFPS = 0;
  g_nTaskTray = 0;
  g_nSystemActive = 0;
  g_nCursorClear = 0;
  g_nPowerSaver = 0;
  g_nEffectParam = 0;
  g_nScreenModeCount = g_nAspectChangeCount = 0;
  g_bAspectSwitch = 0;
  g_fResolutionScale = 1.0f;
  g_nHoverButton = g_nPressedButton = -1;
  g_nWheelAccum = 0;
  g_bFindEvent = 0;
  g_bCursorShown = 1;
  g_pfnReportObserver = &recordReport;
  g_reports.clear();
}

void DisplayTest::SetUp() {
  installEngineHooks();
  resetDisplayState();
  // Test programs run side by side: each keeps a registry of its own (a second copy started by a
  // test inherits its parent's).
  const char* scope = std::getenv("ENGINE_TEST_REGISTRY_SCOPE");
  // Process 4321 gets "test.4321" unless the environment names a scope, which then wins.
  platform::setRegistryScope(scope ? std::string(scope) : "test." + std::to_string(getpid()));
  ASSERT_TRUE(platform::initVideo());
  pretendMonitor(1920, 1200);
}

// The cursor move is waited for while the window and video still exist. The observer goes last, so
// reports made during the shutdown are still recorded.
void DisplayTest::TearDown() {
  waitCursorMove();
  destroyMainWindow();
  platform::shutdownVideo();
  platform::overrideMonitorForTest(std::nullopt);
  g_pfnReportObserver = nullptr;
}

// The registry scope and the pretended monitor from SetUp are not set again. A failed ASSERT here
// leaves only this function, not the calling test.
void DisplayTest::startNewRun() {
  destroyMainWindow();
  platform::shutdownVideo();
  ASSERT_TRUE(platform::initVideo());
  resetDisplayState();
}

void DisplayTest::openScreen(int width, int height) {
  ASSERT_NE(initWindowExtras(), nullptr);
  ASSERT_EQ(setScreenSize(width, height, 1), 1);
  applyScreenMode(1, 1, 0);
  drain();
}

// The bit is added after openScreen and leaves the others alone, so a test can add bit 1 to it.
// resetDisplayState clears them all.
void DisplayTest::openActiveScreen() {
  openScreen();
  g_nSystemActive |= 2;
  drain();
}

// Looked up on each call, since startNewRun replaces the window. g_hWnd must be open.
uint32_t DisplayTest::windowId() const { return SDL_GetWindowID(platform::getSdlWindow(g_hWnd)); }

// Only queues the event, as the other push helpers do; drain, poll or next has it handled.
void DisplayTest::pushKey(SDL_Keycode key, bool down, uint16_t mod) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = windowId();
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = key;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

// With a menu strip 20 pixels high, client y 10 is sent as 30. The click count stays 1, so two
// quick presses do not arrive as an SDL double click.
void DisplayTest::pushButton(uint8_t button, bool down, int x, int y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = windowId();
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y + platform::menuStripHeight(g_hWnd);
  SDL_PushEvent(&e);
}

void DisplayTest::pushMotion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = windowId();
  e.motion.x = x;
  e.motion.y = y + platform::menuStripHeight(g_hWnd);
  SDL_PushEvent(&e);
}

// Positive notches turn the wheel away from the user. y and preciseY carry the same amount,
// whichever one is read.
void DisplayTest::pushWheel(int notches) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = windowId();
  e.wheel.y = notches;
  e.wheel.preciseY = static_cast<float>(notches);
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  SDL_PushEvent(&e);
}

// data1 and data2 stay 0, so an event that carries a position or size needs its own helper, such
// as moveWindowAsUser.
void DisplayTest::pushWindowEvent(uint8_t event) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = windowId();
  e.window.event = event;
  SDL_PushEvent(&e);
}

// The window is really moved as well as the event queued, so the position in the message and the
// one read from the window agree.
void DisplayTest::moveWindowAsUser(int x, int y) {
  SDL_SetWindowPosition(platform::getSdlWindow(g_hWnd), x, y);
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = windowId();
  e.window.event = SDL_WINDOWEVENT_MOVED;
  e.window.data1 = x;
  e.window.data2 = y;
  SDL_PushEvent(&e);
  drain();
}

// An empty list still sends the begin and complete events.
void DisplayTest::pushDrop(std::initializer_list<const char*> files) {
  SDL_Event e{};
  e.type = SDL_DROPBEGIN;
  e.drop.windowID = windowId();
  SDL_PushEvent(&e);
  for (const char* f : files) {
    SDL_Event d{};
    d.type = SDL_DROPFILE;
    d.drop.windowID = windowId();
    // SDL's receiver frees the name with SDL_free, so each event needs its own SDL copy.
    d.drop.file = SDL_strdup(f);
    SDL_PushEvent(&d);
  }
  SDL_Event c{};
  c.type = SDL_DROPCOMPLETE;
  c.drop.windowID = windowId();
  SDL_PushEvent(&c);
}

// The limit of 1000 keeps a handler that posts a new message each time from hanging the test.
void DisplayTest::drain() {
  MSG m;
  // Everything, input too: pumpMessage would leave keys and buttons for the event wait.
  for (int i = 0; i < 1000 && platform::peekMessage(m, true); ++i) {
    platform::translateMessage(m);
    platform::dispatchMessage(m);
  }
}

Event DisplayTest::poll(int extended, std::string* text) {
  // A field that pollEventInput leaves unwritten stays -9 and shows up in a failed comparison.
  Event e{-9, -9, -9};
  pollEventInput(&e.button, &e.code, &e.kind, extended, text);
  return e;
}

// Returns at the first result with any field not idle. After 20 idle polls it returns the idle
// event, so a missing event fails the test's comparison instead of blocking it.
Event DisplayTest::next(int extended, std::string* text) {
  Event e{};
  for (int i = 0; i < 20; ++i) {
    e = poll(extended, text);
    if (!(e == Event{EVENT_IDLE, EVENT_IDLE, EVENT_IDLE})) return e;
  }
  return e;
}
