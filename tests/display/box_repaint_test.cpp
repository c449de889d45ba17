// The game window repainted while a message box waits: its last frame shows again, and no frame is
// drawn meanwhile, so no sprite moves on (the box may have come in the middle of a frame or a command).
#include <SDL.h>
#include <gtest/gtest.h>

#include "display/display_settings.h"
#include "display/frame.h"
#include "display/main_window.h"
#include "display/renderer_hooks.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"
#include "platform/window/window.h"
#include "platform/window/window_sdl.h"
#include "scene_fixture.h"
#include "support/window_pixels.h"

namespace {

int g_spriteUpdates = 0;
void countSpriteUpdate() { ++g_spriteUpdates; }

// Tapping Enter on a box of ours.
void tapEnter(platform::WindowHandle box) {
  for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = SDL_GetWindowID(platform::getSdlWindow(box));
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = SDLK_RETURN;
    e.key.keysym.scancode = SDL_SCANCODE_RETURN;
    SDL_PushEvent(&e);
  }
}

}  // namespace

TEST_F(SceneTest, UnderAMessageBoxTheGameWindowRepaintsItsLastFrameAndNothingMovesOn) {
  startScreen();
  makeScenes(scene::solid(0xFF3060A0u), scene::solid(0xFFA06030u));
  void (*const savedUpdate)() = g_pfnUpdateSpriteFrame;
  g_pfnUpdateSpriteFrame = &countSpriteUpdate;
  g_spriteUpdates = 0;
  ASSERT_EQ(g_pfnDrawFrame(0, 0, 0, 0), 1);
  ASSERT_EQ(g_spriteUpdates, 1);
  const int h = g_nWindowHeight, x = g_nWindowWidth / 2, y = h / 2;
  const uint32_t frame = readWindowPixel(x, y, h);
  ASSERT_NE(frame, kOverwrittenPixel);
  overwriteWindow();  // a window over the game left its marks

  int updatesInTheBox = -1;
  platform::setUiInputHook([&](platform::UiHost* host) {
    platform::WindowHandle box = platform::uiWindow(host);
    if (platform::getClassName(box) != "#32770" || updatesInTheBox >= 0) return;
    ASSERT_TRUE(platform::messageBoxOpen());
    mainWndProc(nullptr, WM_PAINT, 0, 0);
    updatesInTheBox = g_spriteUpdates;
    tapEnter(box);
  });
  platform::MessageBoxRequest report;
  report.title = "Error";
  report.text = "未対応の命令です";
  report.icon = platform::BoxIcon::Error;
  EXPECT_EQ(platform::showDesktopMessageBox(report), platform::kBoxOk);
  platform::setUiInputHook(nullptr);
  EXPECT_FALSE(platform::messageBoxOpen());
  EXPECT_EQ(updatesInTheBox, 1) << "the repaint under the box drew a frame";
  EXPECT_EQ(readWindowPixel(x, y, h), frame) << "the repaint under the box did not show the last frame";

  // With no box up, a repaint draws a frame as before.
  mainWndProc(nullptr, WM_PAINT, 0, 0);
  EXPECT_EQ(g_spriteUpdates, 2);
  g_pfnUpdateSpriteFrame = savedUpdate;
}
