// The device probe on the software GL: its flags, the settings it corrects, what a device without
// a capability gives, and the aspect of the game's screen.
#include <gtest/gtest.h>

#include "platform/gfx/gfx_device.h"
#include "savedata/settings_store.h"
#include "setting_fixture.h"
#include "settings_tool/device_probe.h"
#include "settings_tool/setting_state.h"

namespace {

using namespace setting;

// The adapter hooks are global, so they are put back to their defaults before and after each test;
// otherwise a capability one test takes away would be missing in the next.
class DeviceProbeTest : public SettingTest {
 protected:
  void SetUp() override {
    SettingTest::SetUp();
    gfx::adapterHooks() = gfx::AdapterHooks{};
  }
  void TearDown() override {
    gfx::adapterHooks() = gfx::AdapterHooks{};
    SettingTest::TearDown();
  }
};

TEST_F(DeviceProbeTest, SoftwareGLOffersEverything) {
  g_nColorBlend = 1;
  // These two asserts hold the starting point: only from an unread HardwareVertex and a TextureMax
  // of -1 do the values checked below show that the probe chose them.
  ASSERT_EQ(g_nHardwareVertex, kHardwareVertexUnread);
  ASSERT_EQ(g_nTextureMax, -1);
  EXPECT_EQ(probeDeviceCaps(1280, 720), 1);
  EXPECT_TRUE(boxes.empty()) << boxes[0];
  EXPECT_EQ(g_bWideGame, 1);
  EXPECT_EQ(g_bColor32Ok, 1);
  EXPECT_EQ(g_bColor16Ok, 1);
  EXPECT_EQ(g_bBlendFactor, 1);
  // This flag and the next are restrictions, so 0 is the good answer here, unlike the flags above.
  EXPECT_EQ(g_bStrictPow2, 0);
  EXPECT_EQ(g_bSquareOnly, 0);
  EXPECT_EQ(g_nVertexShaderMajor, 3);
  EXPECT_EQ(g_nPixelShaderMajor, 3);
  EXPECT_EQ(g_bHardwareVertexOk, 1);
  // A HardwareVertex the file did not hold takes the test's result; TextureMax chooses itself.
  EXPECT_EQ(g_nHardwareVertex, 1);
  EXPECT_EQ(g_nTextureMax, 0);
  EXPECT_EQ(g_nColorBlend, 1);
  EXPECT_EQ(g_nPixelShader, 1);
}

TEST_F(DeviceProbeTest, MissingCapabilitiesCorrectTheSettings) {
  // Rows are filled by position: three settings before the probe, four wanted after it, five
  // flags, then the report. A field added in the middle shifts the values of every row.
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*hook)(gfx::AdapterHooks&);
    int colorMode, hardwareVertex, textureMax;  // before the probe
    int wantColorMode, wantHardwareVertex, wantTextureMax, wantPixelShader;
    int color32, color16, pow2, square, hardwareOk;
    const char* report;
  };
  // A TextureMax of -1 becomes 256 on a strict power-of-two device and 0 without that limit, while
  // a stored 512 stays. Colour mode 0 goes with 32-bit and 1 with 16-bit: a refused mode changes
  // to the other one, and when both are refused the setting stays and a box reports it.
  const Case cases[] = {
      {"no pixel shaders", [](gfx::AdapterHooks& h) { h.pixelShaderMajor = 0; }, 0, 1, -1, 0, 1, 0, 0, 1, 1, 0, 0, 1,
       nullptr},
      {"power-of-two textures", [](gfx::AdapterHooks& h) { h.textureCapsAdd = gfx::PTEXTURECAPS_POW2; }, 0, 1, -1, 0, 1,
       256, 1, 1, 1, 1, 0, 1, nullptr},
      {"conditional non-power-of-two",
       [](gfx::AdapterHooks& h) { h.textureCapsAdd = gfx::PTEXTURECAPS_POW2 | gfx::PTEXTURECAPS_NONPOW2CONDITIONAL; }, 0,
       1, 512, 0, 1, 512, 1, 1, 1, 0, 0, 1, nullptr},
      {"square only", [](gfx::AdapterHooks& h) { h.textureCapsAdd = gfx::PTEXTURECAPS_SQUAREONLY; }, 0, 1, 0, 0, 1, 0, 1,
       1, 1, 0, 1, 1, nullptr},
      {"no 32-bit", [](gfx::AdapterHooks& h) { h.refuseX8R8G8B8 = true; }, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 0, 1, nullptr},
      {"no 16-bit", [](gfx::AdapterHooks& h) { h.refuseR5G6B5 = true; }, 1, 1, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1, nullptr},
      {"neither", [](gfx::AdapterHooks& h) { h.refuseX8R8G8B8 = h.refuseR5G6B5 = true; }, 1, 1, 0, 1, 1, 0, 1, 0, 0, 0,
       0, 1, "正常なカラーモードが取得出来ません"},
      // A device that cannot be made: no hardware vertex processing; a file's 1 stays, an unread one follows.
      {"no device, file says 1", [](gfx::AdapterHooks& h) { h.failCreateDeviceAttempts = 1; }, 0, 1, 0, 0, 1, 0, 1, 1, 1,
       0, 0, 0, nullptr},
      {"no device, unread", [](gfx::AdapterHooks& h) { h.failCreateDeviceAttempts = 1; }, 0, kHardwareVertexUnread, 0,
       0, 0, 0, 1, 1, 1, 0, 0, 0, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    resetToolState();
    boxes.clear();
    // A hook sets only its own fields, so the defaults must return first; otherwise the refused
    // 32-bit format of one row would still hold in the next.
    gfx::adapterHooks() = gfx::AdapterHooks{};
    k.hook(gfx::adapterHooks());
    // The row's settings go in after resetToolState, so that the reset cannot undo them.
    g_nColorMode = k.colorMode;
    g_nHardwareVertex = k.hardwareVertex;
    g_nTextureMax = k.textureMax;
    // The probe counts as run even when no device can be made or no colour mode is left; the flags
    // carry the bad news.
    EXPECT_EQ(probeDeviceCaps(800, 600), 1);
    EXPECT_EQ(g_bWideGame, 0);
    EXPECT_EQ(g_nColorMode, k.wantColorMode);
    EXPECT_EQ(g_nHardwareVertex, k.wantHardwareVertex);
    EXPECT_EQ(g_nTextureMax, k.wantTextureMax);
    EXPECT_EQ(g_nPixelShader, k.wantPixelShader);
    EXPECT_EQ(g_bColor32Ok, k.color32);
    EXPECT_EQ(g_bColor16Ok, k.color16);
    EXPECT_EQ(g_bStrictPow2, k.pow2);
    EXPECT_EQ(g_bSquareOnly, k.square);
    EXPECT_EQ(g_bHardwareVertexOk, k.hardwareOk);
    EXPECT_EQ(boxes.size(), k.report ? 1u : 0u);
    // The count above is only an EXPECT, which does not stop the test, so an empty list has to be
    // kept from boxes[0].
    if (k.report && !boxes.empty()) {
      EXPECT_EQ(boxes[0], k.report);
    }
  }
}

// A probe that cannot run leaves every capability closed but the two colour modes.
TEST_F(DeviceProbeTest, AProbeThatCannotRunReportsAndKeepsItsResults) {
  EXPECT_EQ(probeDeviceCaps(0, 0), 0);
  EXPECT_EQ(boxes, std::vector<std::string>{"Direct3DCreate9"});
  EXPECT_EQ(g_bWideGame, 0);
  // Each flag is 0 or 1, so a sum of 2 means that both are set.
  EXPECT_EQ(g_bColor32Ok + g_bColor16Ok, 2);
  EXPECT_EQ(g_bBlendFactor + g_bHardwareVertexOk + g_nPixelShaderMajor + g_nVertexShaderMajor, 0);
  // With no test result to take over, the setting stays unread, whereas a probe that ran but got
  // no device turns it into 0.
  EXPECT_EQ(g_nHardwareVertex, kHardwareVertexUnread);
}

TEST(ScreenAspect, SixteenToNineOnlyWhenTheSizeReducesToIt) {
  struct Case {
    int width, height, wide;
  };
  // 1280x720 divided by 80 is 16:9, but 1366x768 reduces only to 683x384 and is refused, close as
  // it is. Zero sizes must not end in a division by zero, and -1280x-720 is refused although its
  // ratio is the same.
  for (const Case& k : {Case{1280, 720, 1}, Case{1920, 1080, 1}, Case{16, 9, 1}, Case{1366, 768, 0}, Case{800, 600, 0},
                        Case{0, 0, 0}, Case{1280, 0, 0}, Case{-1280, -720, 0}, Case{720, 1280, 0}})
    EXPECT_EQ(isWideScreen(k.width, k.height), k.wide) << k.width << "x" << k.height;
}

}  // namespace
