// The window layer on SDL's offscreen driver: windows and their procedures, styles and placement,
// show states, GL contexts, the message pump with synthesised events, drops, cursor, clipboard.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/clipboard.h"
#include "platform/window/cursor.h"
#include "platform/window/message_pump.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "platform/window/window_sdl.h"

using namespace platform;

namespace {

std::vector<Message> g_seen;

intptr_t recordingProc(WindowHandle w, uint32_t msg, uintptr_t wp, intptr_t lp) {
  g_seen.push_back(Message{w, msg, wp, lp, 0, {}});
  if (msg == WM_CLOSE) return 0;  // the close button only asks
  return defWindowProc(w, msg, wp, lp);
}

class WindowLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(initVideo());
    registerWindowClass("Test Window", &recordingProc);
    g_seen.clear();
  }
  void TearDown() override {
    shutdownVideo();
    overrideMonitorForTest(std::nullopt);
  }
  WindowHandle make(uint32_t style = WS_CAPTION | WS_SYSMENU, bool gl = false) {
    WindowDesc d;
    d.className = "Test Window";
    d.title = "テスト";
    d.style = style;
    d.x = 10;
    d.y = 20;
    d.width = 326;
    d.height = 269;
    d.openGL = gl;
    return createWindow(d);
  }
  // Pumps everything pending and dispatches it; returns the messages taken.
  std::vector<Message> pumpAll() {
    std::vector<Message> out;
    Message m;
    while (peekMessage(m, true)) {
      out.push_back(m);
      if (m.hwnd) dispatchMessage(m);
    }
    return out;
  }
};

TEST_F(WindowLayer, CreatesWithShiftJisTitleAndGlContext) {
  WindowHandle w = make(WS_CAPTION | WS_SYSMENU, true);
  ASSERT_NE(w, nullptr);
  ASSERT_FALSE(g_seen.empty());
  EXPECT_EQ(g_seen.front().message, WM_CREATE);
  EXPECT_EQ(getWindowTitle(w), "テスト");
  EXPECT_STREQ(SDL_GetWindowTitle(getSdlWindow(w)), "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88");  // UTF-8
  GLContextHandle gl = createGLContext(w);
  ASSERT_NE(gl, nullptr);
  EXPECT_TRUE(makeGLCurrent(w, gl));
  deleteGLContext(gl);
  EXPECT_FALSE(registerWindowClass("Test Window", &recordingProc));  // a class registers once
}

}  // namespace
