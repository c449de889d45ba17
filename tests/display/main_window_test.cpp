// The main window: one copy per class (also across processes), the settings tool's class, the
// close button, Alt+Enter, the play-mode keys, minimising with TaskTray, the cache budget.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "display_fixture.h"
#include "platform/window/instance_registry.h"
#include "support/child_programs.h"

extern char** environ;

namespace {

using namespace platform;

intptr_t plainProc(WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) { return defWindowProc(w, m, wp, lp); }

TEST_F(DisplayTest, SecondCopyInTheSameProcessEndsSilently) {
  ASSERT_NE(createMainWindow(), nullptr);
  WindowHandle first = g_hWnd;
  showWindow(first, SW_MINIMIZE);
  EXPECT_EQ(createMainWindow(), nullptr);
  EXPECT_TRUE(g_reports.empty());
  EXPECT_FALSE(isIconic(first));  // restored and brought to the front
  EXPECT_EQ(getActiveWindow(), first);
}

TEST_F(DisplayTest, SettingsToolWindowBlocksTheEngine) {
  ASSERT_TRUE(registerWindowClass("Engine Setting", &plainProc));
  WindowDesc d;
  d.className = "Engine Setting";
  d.title = "設定";
  ASSERT_NE(createWindow(d), nullptr);
  EXPECT_EQ(createMainWindow(), nullptr);
  EXPECT_EQ(g_hWnd, nullptr);
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0], "設定ツールの起動中は実行出来ません");
}

// The second copy, started by the test below as a process of its own.
TEST_F(DisplayTest, SecondCopyRole) {
  const char* cls = std::getenv("ENGINE_TEST_SECOND_COPY");
  if (!cls) GTEST_SKIP() << "runs only as the second copy";
  std::strcpy(g_szClassName, cls);
  WindowHandle w = createMainWindow();
  std::_Exit(w == nullptr && g_reports.empty() ? 0 : 1);
}

TEST_F(DisplayTest, SecondCopyInAnotherProcessRaisesTheFirstAndEnds) {
  std::string cls = "Engine Copy " + std::to_string(getpid());
  std::strcpy(g_szClassName, cls.c_str());
  ASSERT_NE(createMainWindow(), nullptr);
  EXPECT_TRUE(holdsClass(cls));
  showWindow(g_hWnd, SW_MINIMIZE);
  drain();
  ASSERT_TRUE(isIconic(g_hWnd));

  std::string env = "ENGINE_TEST_SECOND_COPY=" + cls;
  std::string scope = "ENGINE_TEST_REGISTRY_SCOPE=test." + std::to_string(getpid());
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  envp.push_back(env.data());
  envp.push_back(scope.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe", filter = "--gtest_filter=DisplayTest.SecondCopyRole";
  char* argv[] = {self.data(), filter.data(), nullptr};
  pid_t pid;
  ASSERT_EQ(spawnInOwnGroup(pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()), 0);
  int status = -1;
  bool ended = false;
  for (int i = 0; i < 3000 && !ended; ++i) {  // answers the other copy while waiting for it
    drain();
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) SDL_Delay(5);
  }
  drain();
  if (ended) endChildGroup(pid);
  else stopChild(pid);  // a copy that never ended must not outlive the test
  ASSERT_TRUE(ended);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(isIconic(g_hWnd));
}

TEST(InstanceRegistry, SocketNameIsAHashNotTheClassText) {
  const std::string a = registryName("My Game/../x"), b = registryName("My Game/../y");
  EXPECT_NE(a, b);
  EXPECT_EQ(a, registryName("My Game/../x"));
  EXPECT_EQ(a.find("My Game"), std::string::npos);
  EXPECT_EQ(a.find('/'), std::string::npos);
  EXPECT_LT(a.size(), 100u);  // fits sun_path whatever the class length
  EXPECT_EQ(registryName(std::string(5000, 'x')).size(), a.size());
}

TEST_F(DisplayTest, CloseButtonAsksAndAQuitAfterItDoesNotEndTheRun) {
  openScreen();
  pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_EQ(next(), (Event{EVENT_CLOSE, EVENT_CLOSE, 0}));
  for (int i = 0; i < 5; ++i) poll();
  EXPECT_EQ(g_bEndScript, 0);
  EXPECT_TRUE(isWindow(g_hWnd));

  showWindow(g_hWnd, SW_MINIMIZE);
  pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  EXPECT_EQ(next(), (Event{EVENT_CLOSE, EVENT_CLOSE, 1}));
  drain();  // the window came back for the request: its own messages

  // A quit of its own (a signal, the session ending) ends the run through the end flag.
  SDL_PushEvent(&quit);
  int b = 7, c = 7, k = 7;
  for (int i = 0; i < 5 && !g_bEndScript; ++i) pollEventInput(&b, &c, &k, 0, nullptr);
  EXPECT_EQ(g_bEndScript, 1);
  EXPECT_EQ(b, 7);  // outputs untouched on quit
}

TEST_F(DisplayTest, DestroyingTheWindowSetsTheEndFlag) {
  openScreen();
  destroyMainWindow();
  EXPECT_EQ(g_bEndScript, 1);
  MSG m;
  bool quit = false;
  while (peekMessage(m, true)) quit |= m.message == WM_QUIT;
  EXPECT_TRUE(quit);
}

TEST_F(DisplayTest, AltEnterTogglesFullScreenUnlessAnEffectRuns) {
  openScreen();
  pushKey(SDLK_LALT, true);
  pushKey(SDLK_RETURN, true, KMOD_LALT);
  EXPECT_EQ(next(), (Event{EVENT_SCREEN_MODE, EVENT_SCREEN_MODE, 1}));  // the key itself is not seen
  EXPECT_EQ(g_nFullScreen, 1);
  g_nEffectParam = 5;
  pushKey(SDLK_RETURN, true, KMOD_LALT);
  EXPECT_EQ(next(), (Event{EVENT_IDLE, EVENT_IDLE, EVENT_IDLE}));  // neither switched nor seen
  EXPECT_EQ(g_nFullScreen, 1);
  EXPECT_EQ(g_nScreenModeCount, 0);
}

TEST_F(DisplayTest, PlayModeKeys) {
  openScreen();
  struct Case {
    SDL_Keycode key;
    int window, alreadyRead, skip, autoMode;
    int wantSkip, wantAuto, wantCode;
  } cases[] = {
      {SDLK_LSHIFT, 1, 0, 0, 0, 0, 1, 2},   // auto on
      {SDLK_LSHIFT, 1, 0, 1, 1, 0, 0, 17},  // auto off, skip cleared
      {SDLK_TAB, 1, 1, 0, 1, 1, 0, 3},      // skip on over read text
      {SDLK_TAB, 1, 0, 0, 0, 0, 0, 0},      // unread text: nothing
      {SDLK_TAB, 1, 0, 1, 0, 0, 0, 33},     // skip off
      {SDLK_TAB, 0, 1, 0, 0, 0, 0, 0},      // message window hidden: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wantCode);
    g_nWindowVisible = c.window;
    g_bTextAlreadyRead = c.alreadyRead;
    g_aModeState[1] = c.skip;
    g_aModeState[2] = c.autoMode;
    g_aModeState[3] = 0;
    g_nAlreadyReadAutoSkip = 3;
    pushKey(c.key, false);
    drain();
    EXPECT_EQ(g_aModeState[1], c.wantSkip);
    EXPECT_EQ(g_aModeState[2], c.wantAuto);
    EXPECT_EQ(g_aModeState[3], c.wantCode);
    if (c.wantCode == 2 || c.wantCode == 17 || c.wantCode == 33) {
      EXPECT_EQ(g_nAlreadyReadAutoSkip, 1);
    }
  }
}

TEST_F(DisplayTest, TaskTrayMinimiseAddsOneIconAndAClickRestores) {
  g_nTaskTray = 1;
  openScreen();
  showWindow(g_hWnd, SW_MINIMIZE);
  drain();
  EXPECT_EQ(g_nSizeState, 1);
  EXPECT_EQ(g_nidTray.shown, 1);
  g_nidTray.shown = 2;  // a second icon would reset this to 1
  sendMessage(g_hWnd, WM_SIZE, SIZE_MINIMIZED, 0);
  EXPECT_EQ(g_nidTray.shown, 2);
  g_nidTray.shown = 1;
  sendMessage(g_hWnd, WM_TRAYICON, 0, WM_LBUTTONUP);
  drain();
  EXPECT_EQ(g_nidTray.shown, 0);
  EXPECT_FALSE(isIconic(g_hWnd));
  EXPECT_EQ(g_nSizeState, 0);
}

TEST_F(DisplayTest, PowerSaverRefusesTheScreenSaver) {
  openScreen();
  g_nPowerSaver = 1;
  EXPECT_EQ(sendMessage(g_hWnd, WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
  // With it off the command goes to the default handling, which minimises for SC_MINIMIZE.
  sendMessage(g_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(isIconic(g_hWnd));
}

TEST_F(DisplayTest, SecondScreenCommandEndsTheEngine) {
  openScreen();
  EXPECT_EQ(initWindowExtras(), nullptr);
  ASSERT_FALSE(g_reports.empty());
  EXPECT_EQ(g_reports.back(), "RegisterClass g_hWnd2");
}

TEST(CacheBudget, TiersNeverGoBelowZero) {
  constexpr uint64_t MiB = 1024 * 1024;
  const struct {
    uint64_t available;
    int current;
    int want;
  } cases[] = {
      {2048 * MiB, 0, 512 * MiB}, {1025 * MiB, 0, 512 * MiB}, {1024 * MiB, 0, 256 * MiB}, {600 * MiB, 0, 256 * MiB},
      {512 * MiB, 0, 128 * MiB},  {300 * MiB, 0, 128 * MiB},  {256 * MiB, 0, 128 * MiB}, {255 * MiB, 7, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chooseCacheBudget(c.available, c.current), c.want) << c.available / MiB;
  }
}

}  // namespace

namespace {

TEST_F(DisplayTest, MenuPopupFollowsTheTopRowsAndLetterboxIsErasedOnlyWhereItExists) {
  openScreen();
  g_nMenuLock1 = 0;  // a popup menu bar, not one fixed in the window
  g_nSystemActive |= 2;
  const struct {
    int y, want;
  } steps[] = {{30, 0}, {19, 1}, {20, 1}, {21, 0}, {20, 0}, {0, 1}};
  for (const auto& s : steps) {
    sendMessage(g_hWnd, WM_MOUSEMOVE, 0, makeLParam(100, s.y));
    EXPECT_EQ(g_nMenuBarShown, s.want) << s.y;
  }
  EXPECT_TRUE(isWindowVisible(g_hWnd2));
  g_nMenuLock1 = 1;  // fixed in the window: the popup no longer follows the mouse
  sendMessage(g_hWnd, WM_MOUSEMOVE, 0, makeLParam(100, 50));
  EXPECT_EQ(g_nMenuBarShown, 1);

  const struct {
    int full, mode;
    intptr_t want;
  } erase[] = {{0, 3, 0}, {1, 1, 0}, {1, 2, 1}, {1, 3, 1}, {1, 4, 0}};
  for (const auto& e : erase) {
    g_nFullScreen = e.full;
    g_nFullMode = e.mode;
    EXPECT_EQ(sendMessage(g_hWnd, WM_ERASEBKGND, 0, 0), e.want) << e.full << e.mode;
  }
  g_nFullScreen = 0;
}

}  // namespace
