// Frame order, software frame pacing and lost-device recovery.
#include "display/frame.h"

#include <numeric>

#include "display/frame_dump.h"
#include "display/render_settings.h"
#include "display/renderer_device.h"
#include "display/screen_effects.h"
#include "display/stage_effect.h"
#include "display/transitions.h"
#include "platform/gfx/gfx_device.h"
#include "sprite/sprite_slots.h"

using namespace gfx;

DrawFrameFn g_pfnDrawFrame;
// sc_mb swaps effect 0 for the motion blur; the device start may give slot 3 its shader form.
EffectDrawFn g_pfnEffectDraw[5] = {drawPlainScene, Fade, runNamedTransition, StageTransition, MosaicTransition};
void (*g_pfnUpdateSpriteFrame)();
uint32_t g_dwLastFrame;
uint32_t g_nFrameCarry;

void setFramePeriod(uint32_t rate) {
  if (rate == 0) {
    g_nFramePeriodMs = g_nFrameRate = 0;
    return;
  }
  uint32_t g = std::gcd(1000u, rate);
  g_nFramePeriodMs = 1000 / g;
  g_nFrameRate = rate / g;
}

int beginFrame() {
  if (failed(g_pD3DDevice->beginScene())) return 0;
  if (g_pfnUpdateSpriteFrame) g_pfnUpdateSpriteFrame();
  return 1;
}

int drawEffect(int effect, unsigned elapsed, unsigned duration, int param) {
  if (effect < 0 || effect > 4 || !g_pfnEffectDraw[effect]) return 1;
  return g_pfnEffectDraw[effect](elapsed, duration, param);
}

int drawFrameDirect(int effect, unsigned elapsed, unsigned duration, int param) {
  if (!beginFrame()) return 1;  // a scene that cannot begin skips the frame
  drawEffect(effect, elapsed, duration, param);
  g_pD3DDevice->setTexture(0, nullptr);
  g_pD3DDevice->setTexture(1, nullptr);
  return presentFrame() ? 1 : 0;
}

namespace {

// (now - last) × N in 64 bits: a long gap (the first frame after start) never wraps into a wait.
uint64_t elapsedUnits(uint32_t now) {
  return static_cast<uint64_t>(now - g_dwLastFrame) * g_nFrameRate;
}

bool periodOpen() {
  return elapsedUnits(clockNow()) + g_nFrameCarry < g_nFramePeriodMs;
}

void paceFrame() {
  if (g_nFrameCarry > g_nFramePeriodMs) g_nFrameCarry = 0;
  RasterStatus rs{};
  // Wait for the end of the vertical blank we may be in.
  while (periodOpen()) {
    if (failed(g_pD3DDevice->getRasterStatus(0, &rs)) || !rs.inVBlank || rs.scanLine != 0) break;
    clockSleep(1);
  }
  // Then for the start of the next one.
  while (periodOpen()) {
    if (failed(g_pD3DDevice->getRasterStatus(0, &rs)) || rs.inVBlank || rs.scanLine == 0) break;
    clockSleep(1);
  }
  uint32_t now = clockNow();
  // Unsigned on purpose: a frame that ended early wraps the carry, and the next frame drops it.
  g_nFrameCarry = g_nFrameCarry + static_cast<uint32_t>(elapsedUnits(now)) - g_nFramePeriodMs;
  g_dwLastFrame = now;
}

std::string lowByteDecimal(Result r) { return std::to_string(static_cast<uint32_t>(r) & 0xFF); }

}  // namespace

int presentFrame() {
  Device* d = g_pD3DDevice;
  d->endScene();
  if (g_nVSyncWait & 2) paceFrame();
  keepPresentedFrame();
  Result r = d->present(g_pPresentSrc, g_pPresentDest, nullptr, nullptr);
  if (!failed(r)) return 1;
  if (r != kErrDeviceLost) {
    reportRendererError("DeviceReset2 " + d3dErrorName(r));
    requestRendererEnd();
    return 0;
  }
  Result coop = d->testCooperativeLevel();
  if (coop == kErrDeviceLost || coop == kOk) return 1;  // still lost: the next frame tries again
  if (coop != kErrDeviceNotReset) {
    reportRendererError("TestCooperativeLevel " + lowByteDecimal(coop));
    requestRendererEnd();
    return 0;
  }
  releaseDeviceObjects();
  Result reset = d->reset(&g_d3dpp);
  if (reset == kErrDeviceLost) return 1;
  if (reset == kOk) {
    if (createRenderTargets()) return 1;
    // Without its render targets every later frame would fail again and box again: end the run.
    requestRendererEnd();
    return 0;
  }
  if (!failed(reset)) return 1;
  reportRendererError("DeviceReset " + d3dErrorName(reset));
  requestRendererEnd();
  return 0;
}
