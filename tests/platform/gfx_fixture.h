// A GL window and device shared by the device tests, plus small picture helpers.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_window.h"

class GfxTest : public ::testing::Test {
 protected:
  static constexpr int kWindowW = 320, kWindowH = 240;
  void SetUp() override;
  void TearDown() override;

  // A managed texture filled from 0xAARRGGBB pixels (rows top-down).
  gfx::Texture* makeTexture(int w, int h, const std::vector<uint32_t>& pixels,
                            uint32_t format = gfx::FMT_A8R8G8B8);
  gfx::Texture* makeTarget(int w, int h, uint32_t format = gfx::FMT_A8R8G8B8);
  // Reads a render-target surface back as 0xAARRGGBB.
  std::vector<uint32_t> readBack(gfx::Surface* s);
  // Writes a picture as NAME.png beside the test log, for a person to look at.
  void dump(const std::string& name, const std::vector<uint32_t>& px, int w, int h);

  gfx::GfxWindow* window_ = nullptr;
  gfx::Direct* direct_ = nullptr;
  gfx::Device* device_ = nullptr;
};

// A pre-transformed quad with one texture set, covering [x0,x1) x [y0,y1) with the -0.5 offset.
struct TexturedVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  float u, v;
};
void drawQuad(gfx::Device* d, float x0, float y0, float x1, float y1, uint32_t diffuse = 0xFFFFFFFF);
