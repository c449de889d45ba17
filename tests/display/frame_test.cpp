// Frame order, software pacing with a fake clock and raster, and lost-device recovery.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "display/engine_hooks.h"
#include "display/frame.h"
#include "display/interpolation.h"
#include "display/render_settings.h"
#include "display/renderer_device.h"
#include "renderer_fixture.h"

using namespace gfx;

TEST(FramePeriod, RatioFromTheRate) {
  struct Case {
    uint32_t rate, period, frames;
  } cases[] = {{60, 50, 3}, {30, 100, 3}, {75, 40, 3}, {144, 125, 18}, {1000, 1, 1}, {0, 0, 0}};
  for (const Case& c : cases) {
    setFramePeriod(c.rate);
    EXPECT_EQ(g_nFramePeriodMs, c.period) << c.rate;
    EXPECT_EQ(g_nFrameRate, c.frames) << c.rate;
  }
}

class PacingTest : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    deviceClock().now = [this] { return now_; };
    deviceClock().sleep = [this](uint32_t ms) {
      now_ += ms;
      slept_ += ms;
    };
  }
  // Frame that takes `work` ms before presenting; returns the milliseconds slept.
  uint32_t frame(uint32_t work) {
    now_ += work;
    slept_ = 0;
    EXPECT_EQ(g_pfnDrawFrame(0, 0, 0, 0), 1);
    return slept_;
  }
  uint32_t now_ = 100000, slept_ = 0;
};

TEST_F(PacingTest, VSyncSettingsChooseIntervalAndSoftwareWait) {
  struct Case {
    int vsync;
    uint32_t interval;
    bool waits;
  } cases[] = {{0, PRESENT_INTERVAL_IMMEDIATE, false},
               {1, PRESENT_INTERVAL_ONE, false},
               {2, PRESENT_INTERVAL_IMMEDIATE, true},
               {3, PRESENT_INTERVAL_ONE, true}};
  openWindow(128, 96);
  for (const Case& c : cases) {
    g_nVSyncWait = c.vsync;
    ASSERT_EQ(start(), 1);
    EXPECT_EQ(g_d3dpp.presentationInterval, c.interval) << c.vsync;
    // A raster that never reaches the blank: the wait ends when the period is complete.
    g_pD3DDevice->setRasterSource([](RasterStatus* rs) {
      rs->inVBlank = 0;
      rs->scanLine = 100;
      return kOk;
    });
    setFramePeriod(60);
    g_dwLastFrame = 0;
    g_nFrameCarry = 0;
    EXPECT_EQ(frame(0), 0u) << "the first frame never waits";
    EXPECT_EQ(frame(0), c.waits ? 17u : 0u) << c.vsync;
    shutdownRenderer();
  }
}

TEST_F(PacingTest, OverrunShortensTheNextWaitAndLargeCarryIsDropped) {
  g_nVSyncWait = 2;
  openWindow(128, 96);
  ASSERT_EQ(start(), 1);
  g_pD3DDevice->setRasterSource([](RasterStatus* rs) {
    rs->inVBlank = 0;
    rs->scanLine = 100;
    return kOk;
  });
  setFramePeriod(60);  // P 50, N 3
  EXPECT_EQ(frame(0), 0u);
  EXPECT_EQ(frame(0), 17u);  // 17 × 3 = 51 ≥ 50; carry 1
  EXPECT_EQ(g_nFrameCarry, 1u);
  EXPECT_EQ(frame(30), 0u);  // overran: 90 + 1 - 50 = 41 carried
  EXPECT_EQ(g_nFrameCarry, 41u);
  EXPECT_EQ(frame(0), 3u);   // 3 × 3 + 41 ≥ 50
  EXPECT_EQ(frame(100), 0u); // carry = 3 + 300 - 50 = 253 > P
  EXPECT_EQ(frame(0), 17u);  // dropped: a full period again

  // LimitFPS 30: P 100, N 3 → 34 ms.
  setFramePeriod(30);
  frame(0);
  EXPECT_EQ(frame(0), 34u);
}

TEST_F(PacingTest, WaitEndsAtTheNextVerticalBlank) {
  g_nVSyncWait = 2;
  openWindow(128, 96);
  ASSERT_EQ(start(), 1);
  // Blank when now % 20 == 0 (a 50 Hz display), frames limited to 10 per second.
  g_pD3DDevice->setRasterSource([this](RasterStatus* rs) {
    bool blank = now_ % 20 == 0;
    rs->inVBlank = blank;
    rs->scanLine = blank ? 0 : 300;
    return kOk;
  });
  setFramePeriod(10);  // P 100, N 1
  now_ = 100000;       // in a blank: the first wait passes it, but the first frame never waits
  EXPECT_EQ(frame(0), 0u);
  now_ += 5;  // 100005: not in a blank; the next one begins at 100020
  EXPECT_EQ(frame(0), 15u);
  EXPECT_EQ(frame(0), 20u);  // at 100020, in the blank: wait for its end, then for the next blank
}

TEST_F(PacingTest, DevicesOwnRasterPacesAtTheRefreshRate) {
  g_nVSyncWait = 2;
  openWindow(128, 96);
  ASSERT_EQ(start(), 1);
  struct Case {
    uint32_t rate, work;
  } cases[] = {{60, 0}, {60, 1}, {60, 5}, {50, 0}, {75, 2}, {144, 0}, {144, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.work) + " ms a frame");
    g_pD3DDevice->setRefreshRate(c.rate);
    setFramePeriod(c.rate);
    g_dwLastFrame = 0;
    g_nFrameCarry = 0;
    // The first frame is not paced and the second ends at the next blank, however near.
    frame(0);
    frame(0);
    const uint32_t first = now_;
    int shortIntervals = 0;
    for (int i = 0; i < 300; ++i) {
      const uint32_t before = now_;
      frame(c.work);
      // Under half a period: a second present in the same blank.
      if ((now_ - before) * 2 * c.rate < 1000) ++shortIntervals;
    }
    EXPECT_EQ(shortIntervals, 0);
    // 300 frames take 300 periods, to within one.
    EXPECT_NEAR(static_cast<double>(now_ - first), 300000.0 / c.rate, 1000.0 / c.rate);
  }
}

// The device's raster on the real clock, as a game runs: at least 120 frames at the refresh rate
// and none presented in the blank of the one before. Judged so that a busy machine passes: the
// rate from the median of three-frame spans, and a short interval allowed right after a late frame
// (the carry shortens the next wait on purpose, and the late frame missed its blank). A thread
// descheduled around a present can still make one or two more; a raster that passes for the blank
// when it is not gives one every few frames (50 of 300 before it was mended).
TEST_F(RendererTest, PacingOnTheDevicesRasterAndTheRealClock) {
  g_nVSyncWait = 2;
  openWindow(128, 96);
  ASSERT_EQ(start(), 1);
  constexpr uint32_t kRate = 60;
  g_pD3DDevice->setRefreshRate(kRate);
  setFramePeriod(kRate);
  g_dwLastFrame = 0;
  g_nFrameCarry = 0;
  // The first frame is not paced and the second ends at the next blank, however near.
  ASSERT_EQ(g_pfnDrawFrame(0, 0, 0, 0), 1);
  ASSERT_EQ(g_pfnDrawFrame(0, 0, 0, 0), 1);
  std::vector<uint32_t> presented{g_dwLastFrame};
  for (int i = 0; i < 150; ++i) {
    ASSERT_EQ(g_pfnDrawFrame(0, 0, 0, 0), 1);
    presented.push_back(g_dwLastFrame);
  }
  std::vector<uint32_t> intervals;
  for (size_t i = 1; i < presented.size(); ++i) intervals.push_back(presented[i] - presented[i - 1]);
  std::vector<uint32_t> spans;
  for (size_t i = 2; i < intervals.size(); ++i) spans.push_back(intervals[i - 2] + intervals[i - 1] + intervals[i]);
  std::nth_element(spans.begin(), spans.begin() + spans.size() / 2, spans.end());
  const double rate = 3000.0 / spans[spans.size() / 2];
  EXPECT_NEAR(rate, kRate, 1.0);
  int unexplained = 0;
  for (size_t i = 1; i < intervals.size(); ++i) {
    const bool isShort = intervals[i] * 2 * kRate < 1000;
    const bool afterLate = intervals[i - 1] * kRate > 1000 + kRate;  // over a period and a millisecond
    if (isShort && !afterLate) ++unexplained;
  }
  std::string all;
  for (uint32_t v : intervals) all += std::to_string(v) + " ";
  EXPECT_LE(unexplained, 3) << all;
}

TEST_F(RendererTest, LostDeviceRecoversAndTheNextFrameDraws) {
  static int lost = 0, reset = 0;
  lost = reset = 0;
  g_vecPluginLibrary.push_back({nullptr, [] { ++reset; }, [] { ++lost; }});
  openWindow(128, 96);
  ASSERT_EQ(start(), 1);
  Texture* oldBack = g_pBackTexture;
  g_pD3DDevice->provokeLost();
  g_pD3DDevice->setResetPossible(false);
  EXPECT_EQ(g_pfnDrawFrame(0, 0, 0, 0), 1);  // still lost: tried again next frame
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(g_pBackTexture, oldBack);
  g_pD3DDevice->setResetPossible(true);
  EXPECT_EQ(g_pfnDrawFrame(0, 0, 0, 0), 1);
  EXPECT_EQ(lost, 1);
  EXPECT_EQ(reset, 2);
  EXPECT_FALSE(g_pD3DDevice->isLost());
  for (const void* p : {static_cast<const void*>(g_pBackBuffer), static_cast<const void*>(g_pBackTexture),
                        static_cast<const void*>(g_pBackSurface), static_cast<const void*>(g_pRenderTexture),
                        static_cast<const void*>(g_pRenderSurface), static_cast<const void*>(g_pMaskTexture)})
    EXPECT_NE(p, nullptr);
  g_testFillColour = 0xFF10E020u;
  EXPECT_EQ(g_pfnDrawFrame(0, 0, 0, 0), 1);
  std::vector<uint32_t> px = readSurface(g_pBackBuffer);
  ASSERT_FALSE(px.empty());
  EXPECT_EQ(px[0], 0xFF10E020u);
  EXPECT_EQ(g_bEndScript, 0);
  g_testFillColour = 0xFF336699u;
}

TEST_F(RendererTest, FailedResetOrTestEndsTheRun) {
  openWindow(128, 96);
  ASSERT_EQ(start(), 1);
  g_pD3DDevice->provokeLost();
  g_pD3DDevice->failNextReset(kErrDriverInternalError);
  EXPECT_EQ(g_pfnDrawFrame(0, 0, 0, 0), 0);
  EXPECT_TRUE(sawMessage("DeviceReset D3DERR_DRIVERINTERNALERROR"));
  EXPECT_EQ(g_bEndScript, 1);
}

TEST_F(RendererTest, RenderTargetsFailingAfterAGoodResetEndTheRun) {
  openWindow(128, 96);
  ASSERT_EQ(start(), 1);
  g_pD3DDevice->provokeLost();
  g_nScreenWidth = 1 << 20;  // no texture can be that wide
  EXPECT_EQ(g_pfnDrawFrame(0, 0, 0, 0), 0);
  EXPECT_TRUE(sawMessage("CreateTexture g_pBackTexture D3DERR_INVALIDCALL"));
  EXPECT_EQ(g_bEndScript, 1);
  g_nScreenWidth = 64;
}

TEST_F(RendererTest, ScalingFrameWithAFailedTargetEndsItsScene) {
  g_nInterpolation = 2;
  openWindow(128, 96);
  ASSERT_EQ(start(), 1);
  ASSERT_EQ(g_pfnDrawFrame, drawFrameStretch);
  Surface* saved = g_pBackSurface;
  g_pBackSurface = nullptr;  // SetRenderTarget refuses a null surface
  EXPECT_EQ(g_pfnDrawFrame(0, 0, 0, 0), 0);
  EXPECT_TRUE(sawMessage("SetRenderTarget g_pBackSurface D3DERR_INVALIDCALL"));
  g_pBackSurface = saved;
  // The next frame is drawn, not skipped by a scene left open.
  g_testFillColour = 0xFFE01020u;
  EXPECT_EQ(g_pfnDrawFrame(0, 0, 0, 0), 1);
  std::vector<uint32_t> px = readSurface(g_pBackBuffer);
  ASSERT_FALSE(px.empty());
  EXPECT_EQ(px[5 * 128 + 5], 0xFFE01020u);
  g_testFillColour = 0xFF336699u;
}
