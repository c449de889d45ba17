// Shared set-up of the device tests.
#include "gfx_fixture.h"

#include <png.h>

#include <cstdio>
#include <cstring>

using namespace gfx;

// Gives each test a GL window and a device of the same size, and the helpers that turn 32-bit
// pixel arrays into textures and back. Pictures go in by locking a managed texture and come out of
// a render target through a system-memory surface, so tests compare plain 0xAARRGGBB values
// whatever the stored format. The adapter hooks and the clock are reset both before and after a
// test, which keeps one test's settings out of the next.
void GfxTest::SetUp() {
  adapterHooks() = AdapterHooks{};
  resetClock();
  window_ = openGfxWindow(kWindowW, kWindowH);
  ASSERT_NE(window_, nullptr);
  direct_ = createDirect(32);
  ASSERT_NE(direct_, nullptr);
  PresentParameters pp{};
  pp.backBufferWidth = kWindowW;
  pp.backBufferHeight = kWindowH;
  pp.backBufferFormat = FMT_X8R8G8B8;
  pp.backBufferCount = 1;
  pp.swapEffect = SWAPEFFECT_DISCARD;
  pp.windowed = 1;
  pp.presentationInterval = PRESENT_INTERVAL_IMMEDIATE;
  ASSERT_EQ(direct_->createDevice(0, DEVTYPE_HAL, window_->window,
                                  CREATE_HARDWARE_VERTEXPROCESSING | CREATE_MULTITHREADED, &pp,
                                  &device_),
            kOk);
  // With culling off, a quad shows whichever way its vertices wind.
  device_->setRenderState(RS_CULLMODE, CULL_NONE);
}

// GoogleTest runs this even after a failed ASSERT in SetUp, so the device and the direct object
// may still be null here. They go in reverse order of creation, the window last.
void GfxTest::TearDown() {
  if (device_) device_->release();
  if (direct_) direct_->release();
  closeGfxWindow(window_);
  adapterHooks() = AdapterHooks{};
  resetClock();
}

// The caller releases the result and must pass at least w * h pixels.
Texture* GfxTest::makeTexture(int w, int h, const std::vector<uint32_t>& pixels, uint32_t format) {
  Texture* t = nullptr;
  EXPECT_EQ(device_->createTexture(w, h, 1, 0, format, POOL_MANAGED, &t, nullptr), kOk);
  if (!t) return nullptr;
  LockedRect lr{};
  EXPECT_EQ(t->lockRect(0, &lr, nullptr, 0), kOk);
  for (int y = 0; y < h; ++y) {
    // Rows are stepped by the lock's pitch, which may be larger than the packed row.
    uint8_t* row = static_cast<uint8_t*>(lr.bits) + static_cast<size_t>(y) * lr.pitch;
    for (int x = 0; x < w; ++x) {
      uint32_t p = pixels[static_cast<size_t>(y) * w + x];
      if (format == FMT_A4R4G4B4) {
        // Keeps the top four bits of each channel: 0xFF3366CC becomes 0xF36C.
        uint16_t q = static_cast<uint16_t>(((p >> 28) << 12) | (((p >> 20) & 0xF) << 8) |
                                           (((p >> 12) & 0xF) << 4) | ((p >> 4) & 0xF));
        std::memcpy(row + x * 2, &q, 2);
      } else if (format == FMT_R5G6B5) {
        // Alpha is dropped and the channels keep 5, 6 and 5 bits: 0xFF3366CC becomes 0x3339.
        uint16_t q = static_cast<uint16_t>((((p >> 19) & 0x1F) << 11) | (((p >> 10) & 0x3F) << 5) |
                                           ((p >> 3) & 0x1F));
        std::memcpy(row + x * 2, &q, 2);
      } else {
        std::memcpy(row + x * 4, &p, 4);
      }
    }
  }
  EXPECT_EQ(t->unlockRect(0), kOk);
  return t;
}

Texture* GfxTest::makeTarget(int w, int h, uint32_t format) {
  Texture* t = nullptr;
  EXPECT_EQ(device_->createTexture(w, h, 1, USAGE_RENDERTARGET, format, POOL_DEFAULT, &t, nullptr), kOk);
  return t;
}

// Returns an empty vector when the system-memory surface cannot be created.
std::vector<uint32_t> GfxTest::readBack(Surface* s) {
  Surface* mem = nullptr;
  std::vector<uint32_t> out;
  if (device_->createOffscreenPlainSurface(s->width(), s->height(), s->format(), POOL_SYSTEMMEM,
                                           &mem, nullptr) != kOk)
    return out;
  EXPECT_EQ(device_->getRenderTargetData(s, mem), kOk);
  LockedRect lr{};
  EXPECT_EQ(mem->lockRect(&lr, nullptr, 0), kOk);
  out.resize(static_cast<size_t>(s->width()) * s->height());
  for (uint32_t y = 0; y < s->height(); ++y) {
    const uint8_t* row = static_cast<const uint8_t*>(lr.bits) + static_cast<size_t>(y) * lr.pitch;
    for (uint32_t x = 0; x < s->width(); ++x) {
      uint32_t p;
      if (s->format() == FMT_R5G6B5) {
        uint16_t q;
        std::memcpy(&q, row + x * 2, 2);
        uint32_t r = (q >> 11) & 0x1F, g = (q >> 5) & 0x3F, b = q & 0x1F;
        // The top bits are repeated in the low ones so that full scale stays 255; a red of 0x33,
        // stored as 6, reads back as 0x31.
        p = 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
      } else if (s->format() == FMT_A4R4G4B4) {
        uint16_t q;
        std::memcpy(&q, row + x * 2, 2);
        p = (((q >> 12) & 0xF) * 0x11u) << 24 | (((q >> 8) & 0xF) * 0x11u) << 16 |
            (((q >> 4) & 0xF) * 0x11u) << 8 | ((q & 0xF) * 0x11u);
      } else {
        std::memcpy(&p, row + x * 4, 4);
      }
      out[static_cast<size_t>(y) * s->width() + x] = p;
    }
  }
  mem->unlockRect();
  mem->release();
  return out;
}

void GfxTest::dump(const std::string& name, const std::vector<uint32_t>& px, int w, int h) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(w);
  img.height = static_cast<png_uint_32>(h);
  // On a little-endian machine 0xAARRGGBB lies in memory as B, G, R, A.
  img.format = PNG_FORMAT_BGRA;
  std::string path = name + ".png";
  png_image_write_to_file(&img, path.c_str(), 0, px.data(), w * 4, nullptr);
}

void drawQuad(Device* d, float x0, float y0, float x1, float y1, uint32_t diffuse) {
  // Pixel centres sit at whole coordinates here, so the half-pixel shift puts texel centres on
  // them: in an 8-pixel quad at 0, pixel 0 samples u = 0.5 / 8.
  TexturedVertex v[4] = {
      {x0 - 0.5f, y0 - 0.5f, 0, 1, diffuse, 0, 0},
      {x1 - 0.5f, y0 - 0.5f, 0, 1, diffuse, 1, 0},
      {x0 - 0.5f, y1 - 0.5f, 0, 1, diffuse, 0, 1},
      {x1 - 0.5f, y1 - 0.5f, 0, 1, diffuse, 1, 1},
  };
  d->setFVF(FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1);
  d->drawPrimitiveUP(PT_TRIANGLESTRIP, 2, v, sizeof(TexturedVertex));
}
