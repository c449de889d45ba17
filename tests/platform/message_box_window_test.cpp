// The desktop's message box as our own window, under SDL's offscreen driver: its captions in
// Japanese in the kit's one font, its keys, what it does with other windows' messages while it waits,
// and the error report that a closed game window ends instead of holding the player.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/kit_window.h"
#include "platform/ui/dialog_kit.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"
#include "platform/window/message_pump.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "platform/window/window_sdl.h"

namespace {

using namespace platform;

// What a box showed, seen from inside its frames.
struct BoxSeen {
  int frames = 0;
  std::string title, font;
  std::vector<std::string> buttons;  // captions, Shift-JIS
};

// Answers the next box with keys (pushed once, at its first frame, as the desktop would send them).
// A box the keys do not answer is closed after a while, so that a failing test does not hang.
class KeyedBoxes {
 public:
  explicit KeyedBoxes(std::vector<SDL_Keycode> keys) : keys_(std::move(keys)) {
    setUiInputHook([this](UiHost* host) { onFrame(host); });
    watchdog_ = std::thread([this] {
      std::unique_lock lock(mutex_);
      if (done_.wait_for(lock, std::chrono::seconds(20), [this] { return finished_; }) || !boxId_) return;
      SDL_Event e{};
      e.type = SDL_WINDOWEVENT;
      e.window.event = SDL_WINDOWEVENT_CLOSE;
      e.window.windowID = boxId_;
      SDL_PushEvent(&e);
    });
  }
  ~KeyedBoxes() {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    done_.notify_all();
    watchdog_.join();
    setUiInputHook(nullptr);
  }
  BoxSeen seen;

 private:
  void onFrame(UiHost* host) {
    WindowHandle box = uiWindow(host);
    if (getClassName(box) != "#32770") return;
    if (seen.frames++ > 0) return;
    {
      std::lock_guard lock(mutex_);
      boxId_ = SDL_GetWindowID(getSdlWindow(box));
    }
    seen.title = getWindowTitle(box);
    seen.font = uiFontFamily(host);
    for (ControlWindow c : listKitControls(box))
      if (c->kind == ControlKind::PushButton) seen.buttons.push_back(c->text);
    for (SDL_Keycode key : keys_)
      for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = SDL_GetWindowID(getSdlWindow(box));
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        SDL_PushEvent(&e);
      }
  }
  std::vector<SDL_Keycode> keys_;
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  Uint32 boxId_ = 0;
  std::thread watchdog_;
};

std::vector<uint32_t> g_boxGameMessages;
intptr_t boxGameProc(WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
  g_boxGameMessages.push_back(m);
  return m == WM_CLOSE ? 0 : defWindowProc(w, m, wp, lp);
}

// Another window of the program (the game's), with a GL context of its own made current.
class BoxGameWindow {
 public:
  BoxGameWindow() {
    window = makeKitTestWindow("BoxTestGame", &boxGameProc, "game", 640, 400);
    if (!window) return;
    gl = createGLContext(window);
    if (gl) makeGLCurrent(window, gl);
  }
  ~BoxGameWindow() {
    if (gl) deleteGLContext(gl);
    destroyWindow(window);
    unregisterWindowClass("BoxTestGame");
  }
  WindowHandle window = nullptr;
  GLContextHandle gl = nullptr;
};

// The messages boxWaiting in the queue now, for the window (taken).
std::vector<uint32_t> boxWaiting(WindowHandle window) {
  std::vector<uint32_t> out;
  Message m;
  while (peekMessage(m, true))
    if (m.hwnd == window || (!window && !m.hwnd)) out.push_back(m.message);
  return out;
}

MessageBoxRequest boxRequest(BoxButtons buttons, BoxIcon icon = BoxIcon::Question) {
  MessageBoxRequest r;
  r.title = "Confirm";
  r.text = "続けますか？\r\n二行目";
  r.icon = icon;
  r.buttons = buttons;
  return r;
}

class DesktopBox : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(initVideo()); }
  void TearDown() override { shutdownVideo(); }
};

TEST_F(DesktopBox, KeysAnswerAsOnADesktopWithJapaneseCaptionsInOneFont) {
  struct Case {
    BoxButtons buttons;
    std::vector<SDL_Keycode> keys;
    int answer;
  };
  const Case cases[] = {
      {BoxButtons::Ok, {SDLK_RETURN}, kBoxOk},
      {BoxButtons::Ok, {SDLK_ESCAPE}, kBoxOk},
      {BoxButtons::Ok, {SDLK_SPACE}, kBoxOk},
      {BoxButtons::YesNo, {SDLK_RETURN}, kBoxYes},
      {BoxButtons::YesNo, {SDLK_ESCAPE}, kBoxNo},
      {BoxButtons::YesNo, {SDLK_TAB, SDLK_RETURN}, kBoxNo},
      {BoxButtons::YesNo, {SDLK_RIGHT, SDLK_SPACE}, kBoxNo},
      {BoxButtons::YesNo, {SDLK_TAB, SDLK_TAB, SDLK_RETURN}, kBoxYes},
      {BoxButtons::YesNoCancel, {SDLK_ESCAPE}, kBoxCancel},
      {BoxButtons::YesNoCancel, {SDLK_TAB, SDLK_TAB, SDLK_KP_ENTER}, kBoxCancel},
      {BoxButtons::YesNoCancel, {SDLK_LEFT, SDLK_RETURN}, kBoxCancel},
  };
  std::string file, family;
  ASSERT_TRUE(findJapaneseFont(file, family));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    KeyedBoxes keys(cases[i].keys);
    EXPECT_EQ(showDesktopMessageBox(boxRequest(cases[i].buttons)), cases[i].answer);
    EXPECT_GT(keys.seen.frames, 0) << "no box was drawn";
    EXPECT_EQ(keys.seen.title, "Confirm");
    EXPECT_EQ(keys.seen.font, family);
    const std::vector<std::vector<std::string>> captions = {{"OK"}, {"はい", "いいえ"}, {"はい", "いいえ", "キャンセル"}};
    EXPECT_EQ(keys.seen.buttons, captions[size_t(cases[i].buttons)]);
  }
  // The caller's own Yes and No texts replace the desktop's, Cancel keeps its caption.
  MessageBoxRequest custom = boxRequest(BoxButtons::YesNoCancel);
  custom.yesText = "保存";
  custom.noText = "破棄";
  KeyedBoxes keys({SDLK_TAB, SDLK_SPACE});
  EXPECT_EQ(showDesktopMessageBox(custom), kBoxNo);
  EXPECT_EQ(keys.seen.buttons, (std::vector<std::string>{"保存", "破棄", "キャンセル"}));
  // No box window is left behind.
  EXPECT_EQ(findWindow("#32770"), nullptr);
}

TEST_F(DesktopBox, OtherWindowsRepaintAndKeepTheirMessagesButNotTheirInputWhileABoxWaits) {
  BoxGameWindow game;
  ASSERT_NE(game.window, nullptr);
  ASSERT_NE(game.gl, nullptr);
  boxWaiting(nullptr);  // what creating the window queued
  g_boxGameMessages.clear();
  postMessage(game.window, WM_LBUTTONDOWN, 0, 0);
  postMessage(game.window, WM_PAINT, 0, 0);
  postMessage(game.window, WM_KEYDOWN, VK_RETURN, 0);
  postMessage(game.window, WM_CLOSE, 0, 0);
  KeyedBoxes keys({SDLK_RETURN});
  EXPECT_EQ(showDesktopMessageBox(boxRequest(BoxButtons::YesNo)), kBoxYes);
  EXPECT_GT(keys.seen.frames, 0);
  // Only its repaint reached the game's procedure meanwhile, as a desktop's modal loop lets the
  // other windows repaint; its close waits for it (a confirmation box does not end the program),
  // and the input made while the box was up is gone, as a desktop dispatches it to a window whose
  // program does not read it then.
  EXPECT_EQ(g_boxGameMessages, std::vector<uint32_t>{WM_PAINT});
  std::vector<uint32_t> posted;
  for (uint32_t m : boxWaiting(game.window))
    if (m == WM_LBUTTONDOWN || m == WM_PAINT || m == WM_KEYDOWN || m == WM_CLOSE) posted.push_back(m);
  EXPECT_EQ(posted, (std::vector<uint32_t>{WM_CLOSE}));
  EXPECT_FALSE(messageBoxAskedEnd());
  // The GL context of the game is current again, for its next frame.
  EXPECT_EQ(SDL_GL_GetCurrentContext(), static_cast<SDL_GLContext>(game.gl));
}

// A key event as SDL gives it for the window with that id.
void pushKey(Uint32 windowId, SDL_Keycode key, bool down, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = windowId;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat;
  e.key.keysym.sym = key;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  SDL_PushEvent(&e);
}

struct KeyStep {
  bool onTheGame;  // for the game's window, else for the box's
  SDL_Keycode key;
  bool down, repeat;
};

// Plays key steps on the next box: the first ones at its first frame, the later ones from another
// thread some time after, as a keyboard sends a key's repeats and its release. The later ones come
// at laterMs or as soon as the box has returned, whichever is first: a box that must not wait for
// them is given all the time a loaded machine needs to go.
class TimedKeys {
 public:
  TimedKeys(Uint32 gameId, std::vector<KeyStep> first, int laterMs, std::vector<KeyStep> later)
      : gameId_(gameId), first_(std::move(first)), later_(std::move(later)) {
    setUiInputHook([this](UiHost* host) {
      WindowHandle box = uiWindow(host);
      if (getClassName(box) != "#32770" || boxId_) return;
      {
        std::lock_guard lock(mutex_);
        boxId_ = SDL_GetWindowID(getSdlWindow(box));
      }
      play(first_);
      boxSeen_.notify_all();
    });
    thread_ = std::thread([this, laterMs] {
      std::unique_lock lock(mutex_);
      if (!boxSeen_.wait_for(lock, std::chrono::seconds(10), [this] { return boxId_ != 0; })) return;
      boxReturned_.wait_for(lock, std::chrono::milliseconds(laterMs), [this] { return returned_; });
      laterPlayed_ = true;
      lock.unlock();
      play(later_);
    });
  }
  ~TimedKeys() {
    thread_.join();
    setUiInputHook(nullptr);
  }
  // True when the box returned before the later steps were played.
  bool returnedBeforeLater() {
    std::lock_guard lock(mutex_);
    returned_ = true;
    boxReturned_.notify_all();
    return !laterPlayed_;
  }

 private:
  void play(const std::vector<KeyStep>& steps) {
    for (const KeyStep& k : steps) pushKey(k.onTheGame ? gameId_ : boxId_, k.key, k.down, k.repeat);
  }
  Uint32 gameId_;
  std::vector<KeyStep> first_, later_;
  std::mutex mutex_;
  std::condition_variable boxSeen_, boxReturned_;
  Uint32 boxId_ = 0;
  bool returned_ = false, laterPlayed_ = false;
  std::thread thread_;
};

TEST_F(DesktopBox, AKeyTheBoxTookIsItsOwnUntilLetGo) {
  BoxGameWindow game;
  ASSERT_NE(game.window, nullptr);
  const Uint32 gameId = SDL_GetWindowID(getSdlWindow(game.window));
  struct Case {
    const char* what;
    std::vector<KeyStep> before;  // on the game before the box comes
    std::vector<KeyStep> first, later;
    bool waitsForLater;  // the box is still there when the later steps come
    int laterMs;
  };
  const Case cases[] = {
      {"Enter answers, repeats and is let go 400 ms later", {},
       {{false, SDLK_RETURN, true, false}},
       {{false, SDLK_RETURN, true, true}, {false, SDLK_RETURN, true, true}, {false, SDLK_RETURN, false, false}},
       true, 400},
      {"Esc answers and is let go 400 ms later", {}, {{false, SDLK_ESCAPE, true, false}},
       {{false, SDLK_ESCAPE, false, false}}, true, 400},
      // The desktop gives a held key to the window that gets the keyboard: let go on the game, pressed
      // on the box. It was held before the box came, so the box does not wait for it.
      {"Ctrl held from the game, Enter tapped", {{true, SDLK_LCTRL, true, false}},
       {{true, SDLK_LCTRL, false, false}, {false, SDLK_LCTRL, true, false}, {false, SDLK_RETURN, true, false},
        {false, SDLK_RETURN, false, false}},
       {{false, SDLK_LCTRL, false, false}}, false, 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const KeyStep& k : c.before) pushKey(gameId, k.key, k.down, k.repeat);
    boxWaiting(nullptr);  // the game's keys are taken as its own wait would
    g_boxGameMessages.clear();
    bool returnedBeforeLater = false;
    {
      TimedKeys keys(gameId, c.first, c.laterMs, c.later);
      EXPECT_EQ(showDesktopMessageBox(boxRequest(BoxButtons::YesNo)), c.first.back().key == SDLK_ESCAPE ? kBoxNo : kBoxYes);
      returnedBeforeLater = keys.returnedBeforeLater();
    }
    EXPECT_EQ(returnedBeforeLater, !c.waitsForLater)
        << (c.waitsForLater ? "the box went before the key it took was let go"
                            : "the box waited for a key that was held before it came");
    // Whatever came after the box is gone reaches nobody: no window, no wait of the program.
    SDL_Delay(50);
    std::vector<uint32_t> keysLeft;
    Message m;
    while (peekMessage(m, true))
      if (m.message == WM_KEYDOWN || m.message == WM_KEYUP) keysLeft.push_back(uint32_t(m.wParam));
    EXPECT_EQ(keysLeft, std::vector<uint32_t>{});
    EXPECT_EQ(g_boxGameMessages, std::vector<uint32_t>{});
    EXPECT_EQ(getAsyncKeyState(VK_RETURN), 0);
  }
}

TEST_F(DesktopBox, AnErrorReportIsShownOnceARun) {
  MessageBoxRequest report = boxRequest(BoxButtons::Ok, BoxIcon::Error);
  report.title = "Error";
  report.text = "未対応の命令です\r\nscript/0.txt[7] bogus_cmd";
  report.errorReport = true;
  MessageBoxRequest other = report;
  other.text = "未対応の命令です\r\nscript/0.txt[8] bogus_cmd";
  // A report that carries its key (the failing position and message) is compared by it: the same
  // failing line reached through another gosub is the same report.
  MessageBoxRequest keyed = report;
  keyed.text = "未対応の命令です\r\nscript/0.txt[3]\r\nscript/0.txt[9] bogus_cmd";
  keyed.reportKey = "未対応の命令です\r\nscript/0.txt[9] bogus_cmd";
  MessageBoxRequest keyedElsewhere = keyed;
  keyedElsewhere.text = "未対応の命令です\r\nscript/0.txt[5]\r\nscript/0.txt[9] bogus_cmd";
  // A report its caller wants boxed each time (a write the player tries again) shows at every repeat.
  MessageBoxRequest eachTime = report;
  eachTime.shownEachTime = true;
  struct Step {
    const MessageBoxRequest* box;
    bool shown;
  };
  const Step steps[] = {{&report, true},  {&report, false},         {&other, true},    {&report, false},
                        {&other, false},  {&keyed, true},           {&keyed, false},   {&keyedElsewhere, false},
                        {&eachTime, true}, {&eachTime, true},        {&report, false}};
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    KeyedBoxes keys({SDLK_RETURN});
    EXPECT_EQ(showDesktopMessageBox(*steps[i].box), kBoxOk);
    EXPECT_EQ(keys.seen.frames > 0, steps[i].shown);
  }
  // A box that is no error report shows each time.
  for (int i = 0; i < 2; ++i) {
    KeyedBoxes keys({SDLK_RETURN});
    EXPECT_EQ(showDesktopMessageBox(boxRequest(BoxButtons::Ok)), kBoxOk);
    EXPECT_GT(keys.seen.frames, 0) << i;
  }
  EXPECT_FALSE(messageBoxAskedEnd());
}

// Each way of closing the game runs in a process of its own: the end it asks for holds for the run.
void expectClosingTheGameEndsIt(uint32_t message, uintptr_t wParam) {
  ASSERT_TRUE(initVideo());
  {
    BoxGameWindow game;
    ASSERT_NE(game.window, nullptr);
    boxWaiting(nullptr);
    g_boxGameMessages.clear();
    postMessage(game.window, message, wParam, 0);
    MessageBoxRequest report = boxRequest(BoxButtons::Ok, BoxIcon::Error);
    report.errorReport = true;
    // Were the close not taken, Esc would answer the box at its first frame and the test fail.
    KeyedBoxes keys({SDLK_ESCAPE});
    EXPECT_EQ(showDesktopMessageBox(report), kBoxOk);
    EXPECT_EQ(keys.seen.frames, 0) << "the box waited for the player";
    EXPECT_TRUE(messageBoxAskedEnd());
    // The program's next pump reads the quit, as from its own close button when the script agrees.
    EXPECT_EQ(boxWaiting(nullptr), std::vector<uint32_t>{WM_QUIT});
    EXPECT_EQ(g_boxGameMessages, std::vector<uint32_t>{});
    // Later boxes no longer wait for anybody: the default answer, no window.
    KeyedBoxes later({SDLK_ESCAPE});
    EXPECT_EQ(showDesktopMessageBox(boxRequest(BoxButtons::YesNo)), kBoxYes);
    EXPECT_EQ(later.seen.frames, 0);
  }
  shutdownVideo();
}

TEST(DesktopBoxGameClosed, ByItsCloseButton) { expectClosingTheGameEndsIt(WM_CLOSE, 0); }
TEST(DesktopBoxGameAltF4, ByAltF4) { expectClosingTheGameEndsIt(WM_SYSKEYDOWN, VK_F1 + 3); }

}  // namespace
