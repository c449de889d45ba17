// The last presented frame for the running-program tests, read back from the back buffer.
#include "display/frame_dump.h"

#include <cstring>
#include <vector>

#include "core/math_kernels.h"
#include "display/renderer_device.h"
#include "image/image.h"
#include "image/png.h"

using namespace gfx;

namespace {

// Keeps a copy of the back buffer in one function-static record and turns it into a PNG on
// request. Setting a path switches the copying on; presentFrame then has the finished frame kept
// just before Present, and writeFrameDump saves the newest one. A readback that fails leaves the
// earlier frame in place.
struct KeptFrame {
  std::string path;
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;  // A8R8G8B8, rows top-down
};

KeptFrame& keptFrame() {
  static KeptFrame frame;
  return frame;
}

void readRows(const LockedRect& lr, uint32_t format, KeptFrame& frame) {
  for (uint32_t y = 0; y < frame.height; ++y) {
    // Source rows are stepped by the surface's pitch, which can exceed the bytes of their pixels,
    // while the output rows are packed.
    const uint8_t* row = static_cast<const uint8_t*>(lr.bits) + static_cast<size_t>(y) * lr.pitch;
    uint32_t* out = &frame.pixels[static_cast<size_t>(y) * frame.width];
    if (format == FMT_R5G6B5)
      convert565ToArgb(out, row, frame.width * 4);
    else
      std::memcpy(out, row, frame.width * 4);
  }
}

}  // namespace

void setFrameDumpPath(const std::string& path) { keptFrame().path = path; }

void keepPresentedFrame() {
  KeptFrame& frame = keptFrame();
  // Without a path this returns before the costly readback from the GPU.
  if (frame.path.empty() || !g_pD3DDevice || !g_pBackBuffer) return;
  Surface* back = g_pBackBuffer;
  Surface* mem = nullptr;
  // getRenderTargetData needs a system-memory surface of the back buffer's own size and format, so
  // 16-bit pixels are widened only afterwards, in readRows.
  if (failed(g_pD3DDevice->createOffscreenPlainSurface(back->width(), back->height(), back->format(), POOL_SYSTEMMEM,
                                                       &mem, nullptr)))
    return;
  LockedRect lr{};
  if (!failed(g_pD3DDevice->getRenderTargetData(back, mem)) && !failed(mem->lockRect(&lr, nullptr, 0))) {
    frame.width = back->width();
    frame.height = back->height();
    frame.pixels.resize(static_cast<size_t>(frame.width) * frame.height);
    readRows(lr, back->format(), frame);
    mem->unlockRect();
  }
  mem->release();
}

void writeFrameDump() {
  KeptFrame& frame = keptFrame();
  if (frame.path.empty() || frame.pixels.empty()) return;
  Image* image = createImage(static_cast<int>(frame.width), static_cast<int>(frame.height), 24);
  if (!image) return;
  // The back buffer's fourth byte is undefined: the frame is opaque.
  for (size_t i = 0; i < frame.pixels.size(); ++i) image->pixels[i] = frame.pixels[i] | 0xFF000000u;
  savePngImage(frame.path.c_str(), image, 24, 1, 0);
  freeImage(&image);
}
