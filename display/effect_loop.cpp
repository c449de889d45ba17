// The effect tables and the effect loop: frames drawn by elapsed time, window messages pumped
// between them, and the early ends the player may ask for.
#include "display/effect_loop.h"

#include "display/engine_hooks.h"
#include "display/frame.h"
#include "display/input.h"
#include "display/main_window.h"
#include "display/renderer_device.h"
#include "display/screen_effects.h"
#include "display/stage_effect.h"
#include "display/transitions.h"
#include "platform/ui/message_box.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/win_ids.h"
#include "savedata/settings_store.h"
#include "script_runtime/script_state.h"
#include "sprite/sprite_slots.h"

namespace {

int startAlways(const char*) { return 1; }

int endWithCommit() {
  commitSprite();
  return 0;
}

// What the early-end test keeps over the loop: a press seen, and the wheel turned so far.
struct CancelState {
  bool buttonDown = false;
  int wheel = 0;
};

enum class CancelStep { Go, EndClearing, EndKeeping };

CancelStep testCancel(const MSG& m, CancelState& s) {
  switch (m.message) {
    case WM_KEYDOWN:
      if (m.wParam == static_cast<uintptr_t>(VK_RETURN) || m.wParam == static_cast<uintptr_t>(VK_CONTROL))
        return CancelStep::EndClearing;
      break;
    case WM_LBUTTONDOWN:
      s.buttonDown = true;
      break;
    case WM_LBUTTONUP:
      if (s.buttonDown) return CancelStep::EndClearing;
      break;
    case WM_MOUSEWHEEL:
      if (g_nWheelDelta != 0) {
        s.wheel += platform::signedHighWord(m.wParam);
        if (s.wheel <= -g_nWheelDelta) return CancelStep::EndKeeping;
        if (s.wheel >= g_nWheelDelta) s.wheel = 0;
      }
      break;
    default:
      break;
  }
  return CancelStep::Go;
}

}  // namespace

EffectStartFn g_pfnEffectStart[kEffectSlots] = {startAlways, startAlways, selectTransition, StageStart, startAlways};
EffectEndFn g_pfnEffectEnd[kEffectSlots] = {endWithCommit, endEffectFade, endEffectQuads, endWithCommit,
                                            endEffectQuads};

void runEffectLoop(int effect, unsigned duration, int param) {
  MSG local;
  MSG& m = g_pMsg ? *g_pMsg : local;
  // Before `screen` there is no frame to draw: waiting out the duration would only spin a core.
  if (!g_pfnDrawFrame) {
    m.message = 0;
    return;
  }
  CancelState cancel;
  // Input given before the effect began is no request to end it: it stays queued for the event wait
  // (a click held back by a sleep loop would otherwise cut the next effect short).
  const uint64_t begun = platform::markMessageQueue();
  auto givenBefore = [begun](const MSG& q) { return q.serial < begun && isPlayerInput(q); };
  const uint32_t start = getTime();
  unsigned elapsed = 0;
  while (elapsed < duration) {
    // Only a message taken in this pass counts: the record keeps the last one between passes.
    const bool taken = takeMessageHolding(m, givenBefore);
    if (taken) {
      if (m.message == WM_QUIT) {
        g_bEndScript = 1;
        return;
      }
      platform::translateMessage(m);
      platform::dispatchMessage(m);
    }
    platform::showQueuedMessageBoxes();
    if (g_nCloseRequest) {
      m.message = 0;
      return;
    }
    if (taken && g_nEffectCancel) {
      CancelStep step = testCancel(m, cancel);
      if (step == CancelStep::EndClearing) m.message = 0;
      if (step != CancelStep::Go) return;
    }
    if (g_pfnDrawFrame) g_pfnDrawFrame(effect, elapsed, duration, param);
    elapsed = getTime() - start;
  }
  m.message = 0;
}

void resetEffectTables() {
  g_pfnEffectStart[0] = g_pfnEffectStart[1] = g_pfnEffectStart[4] = startAlways;
  g_pfnEffectStart[2] = selectTransition;
  g_pfnEffectStart[3] = StageStart;
  g_pfnEffectEnd[0] = g_pfnEffectEnd[3] = endWithCommit;
  g_pfnEffectEnd[1] = endEffectFade;
  g_pfnEffectEnd[2] = g_pfnEffectEnd[4] = endEffectQuads;
  g_pfnEffectDraw[0] = drawPlainScene;
  g_pfnEffectDraw[1] = Fade;
  g_pfnEffectDraw[2] = runNamedTransition;
  g_pfnEffectDraw[3] = StageTransition;
  g_pfnEffectDraw[4] = MosaicTransition;
}

void selectStageEffect() { g_pfnEffectDraw[3] = g_bStageShader ? Shader : StageTransition; }
