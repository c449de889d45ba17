// Showing the last presented picture again, as a window repaints while its program cannot draw a
// frame: the picture as it was presented, nothing once a frame is being drawn into the back buffer,
// and the GL context of the caller kept current.
#include <SDL.h>

#include <functional>

#include "gfx_fixture.h"
#include "support/window_pixels.h"

using namespace gfx;

namespace {

constexpr uint32_t kTop = 0xFFC02010u, kBottom = 0xFF1040E0u;

}  // namespace

TEST_F(GfxTest, PresentAgainShowsTheLastPresentedPictureUntilANewFrameIsDrawnIntoTheBackBuffer) {
  Surface* back = nullptr;
  ASSERT_EQ(device_->getBackBuffer(0, 0, 0, &back), kOk);
  Texture* other = makeTarget(16, 16);
  Surface* otherSurface = nullptr;
  ASSERT_EQ(other->getSurfaceLevel(0, &otherSurface), kOk);
  // Nothing was presented yet: nothing to show.
  EXPECT_EQ(device_->presentAgain(), kErrInvalidCall);

  struct Case {
    const char* what;  // between the present and the repaint
    std::function<void()> between;
    bool shown;
  };
  const Case cases[] = {
      {"nothing", [] {}, true},
      {"a picture drawn into another target",
       [&] {
         device_->setRenderTarget(0, otherSurface);
         device_->clear(0, nullptr, CLEAR_TARGET, 0xFF808080u, 1.0f, 0);
         drawQuad(device_, 0, 0, 8, 8);
         device_->setRenderTarget(0, back);
       },
       true},
      {"the back buffer cleared for the next frame",
       [&] { device_->clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0); }, false},
      {"a quad waiting to be drawn into the back buffer", [&] { drawQuad(device_, 0, 0, 8, 8); }, false},
      {"the back buffer given another size",
       [&] {
         device_->setBackBufferSize(kWindowW / 2, kWindowH / 2);
         device_->setBackBufferSize(kWindowW, kWindowH);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    device_->setRenderTarget(0, back);
    const Rect top{0, 0, kWindowW, kWindowH / 2}, bottom{0, kWindowH / 2, kWindowW, kWindowH};
    device_->clear(1, &top, CLEAR_TARGET, kTop, 1.0f, 0);
    device_->clear(1, &bottom, CLEAR_TARGET, kBottom, 1.0f, 0);
    ASSERT_EQ(device_->present(nullptr, nullptr, nullptr, nullptr), kOk);
    c.between();
    overwriteWindow();
    EXPECT_EQ(device_->presentAgain(), c.shown ? kOk : kErrInvalidCall);
    EXPECT_EQ(readWindowPixel(kWindowW / 2, 10, kWindowH), c.shown ? kTop : kOverwrittenPixel);
    EXPECT_EQ(readWindowPixel(kWindowW / 2, kWindowH - 10, kWindowH), c.shown ? kBottom : kOverwrittenPixel);
  }

  // Asked with another GL context current (a message box's), the device draws with its own and
  // leaves the other current.
  device_->setRenderTarget(0, back);
  device_->clear(0, nullptr, CLEAR_TARGET, kTop, 1.0f, 0);
  ASSERT_EQ(device_->present(nullptr, nullptr, nullptr, nullptr), kOk);
  SDL_Window* window = static_cast<SDL_Window*>(window_->window);
  SDL_GLContext box = SDL_GL_CreateContext(window);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(device_->presentAgain(), kOk);
  EXPECT_EQ(SDL_GL_GetCurrentContext(), box);
  SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(window_->context));
  SDL_GL_DeleteContext(box);
  EXPECT_EQ(readWindowPixel(kWindowW / 2, kWindowH / 2, kWindowH), kTop);

  // A lost device shows nothing.
  device_->provokeLost();
  EXPECT_EQ(device_->presentAgain(), kErrDeviceLost);
  otherSurface->release();
  other->release();
  back->release();
}
