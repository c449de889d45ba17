// A started renderer on a bare GL window: settings reset, report folder in a scratch folder.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_window.h"
#include "support/temp_dir.h"

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Opens the window and sets the settings; start() then runs the device start-up.
  void openWindow(int clientW, int clientH);
  int start();  // initDirect3D and createRenderTargets, 1 when both succeeded
  std::vector<uint32_t> readSurface(gfx::Surface* s);
  std::string information() const;
  bool sawMessage(const std::string& text) const;
  void dump(const std::string& name, const std::vector<uint32_t>& px, int w, int h);

  std::unique_ptr<TempDir> dir_;
  gfx::GfxWindow* window_ = nullptr;
};

// An effect draw function that fills the current target with one colour.
extern uint32_t g_testFillColour;
int fillEffect(unsigned elapsed, unsigned duration, int param);
