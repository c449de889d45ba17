// Render-target read-back through a system-memory copy.
#include "support/surface_readback.h"

#include <cstring>

#include "core/math_kernels.h"
#include "display/renderer_device.h"

using namespace gfx;

std::vector<uint32_t> readRenderSurface(Surface* s) {
  std::vector<uint32_t> out;
  Surface* mem = nullptr;
  if (failed(g_pD3DDevice->createOffscreenPlainSurface(s->width(), s->height(), s->format(), POOL_SYSTEMMEM, &mem,
                                                       nullptr)))
    return out;
  if (!failed(g_pD3DDevice->getRenderTargetData(s, mem))) {
    LockedRect lr{};
    mem->lockRect(&lr, nullptr, 0);
    out.resize(static_cast<size_t>(s->width()) * s->height());
    for (uint32_t y = 0; y < s->height(); ++y) {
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
