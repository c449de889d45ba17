// Render-target read-back through a system-memory copy.
#include "support/surface_readback.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/math_kernels.h"
#include "display/renderer_device.h"

using namespace gfx;

// Copies drawn pixels into system memory, where they can be locked, and packs them into rows
// without padding. One function reads a render target, the other what the window shows; both
// release their temporary surface before returning, and give an empty result when the copy fails.
std::vector<uint32_t> readRenderSurface(Surface* s) {
  std::vector<uint32_t> out;
  Surface* mem = nullptr;
  if (failed(g_pD3DDevice->createOffscreenPlainSurface(s->width(), s->height(), s->format(), POOL_SYSTEMMEM, &mem,
                                                       nullptr)))
    return out;
  if (!failed(g_pD3DDevice->getRenderTargetData(s, mem))) {
    LockedRect lr{};
    mem->lockRect(&lr, nullptr, 0);
    // Sized only once the copy has succeeded, so that a failure leaves it empty.
    out.resize(static_cast<size_t>(s->width()) * s->height());
    for (uint32_t y = 0; y < s->height(); ++y) {
      // Rows are stepped by the pitch, which may be more than the row's pixels take.
      const uint8_t* row = static_cast<const uint8_t*>(lr.bits) + static_cast<size_t>(y) * lr.pitch;
      if (s->format() == FMT_R5G6B5)
        convert565ToArgb(&out[y * s->width()], row, s->width() * 4);
      else
        std::memcpy(&out[y * s->width()], row, s->width() * 4);
    }
    mem->unlockRect();
  }
  mem->release();
  return out;
}

std::vector<uint32_t> readShownWindow(Device* device, int width, int height) {
  Surface* front = nullptr;
  if (failed(device->createOffscreenPlainSurface(width, height, FMT_A8R8G8B8, POOL_SYSTEMMEM, &front, nullptr)) ||
      !front) {
    // Unlike a fatal assertion, this can be used in a function that returns a value.
    ADD_FAILURE() << "no surface to read the window into";
    return {};
  }
  std::vector<uint32_t> px;
  LockedRect lr{};
  // The lock is tried only after the copy worked, and the unlock below is reached only when the
  // lock was taken.
  if (failed(device->getFrontBufferData(0, front)) || failed(front->lockRect(&lr, nullptr, 0))) {
    ADD_FAILURE() << "the window cannot be read";
  } else {
    px.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
      std::memcpy(&px[static_cast<size_t>(y) * width], static_cast<uint8_t*>(lr.bits) + y * lr.pitch, width * 4);
    front->unlockRect();
  }
  front->release();
  return px;
}
