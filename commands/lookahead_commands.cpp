// The lookahead commands and effect: the configuration maps, the two prefetches, and the screen
// effect with the lookahead's driver thread beside its loop.
#include "commands/lookahead_commands.h"

#include <algorithm>
#include <string>

#include "commands/backlog_state.h"
#include "core/cpu_dispatch.h"
#include "core/crc.h"
#include "core/error_report.h"
#include "core/paths.h"
#include "display/effect_loop.h"
#include "display/engine_hooks.h"
#include "display/frame.h"
#include "display/screen_effects.h"
#include "savedata/save_state.h"
#include "savedata/settings_store.h"
#include "sprite/lookahead.h"
#include "sprite/sprite_slots.h"

namespace {

bool lookaheadAllowed() { return g_nRestoreMode == 0 && g_bLookaHead != 0; }

bool moreThanOneProcessor() { return std::max(1, g_nCpuCount) > 1; }

}  // namespace

void bodyLookaheadSet(ScriptContext c) {
  setErrorCmd("lookahead_set");
  const uint32_t key = crc32_hash(g_scriptBinding.getString(c, 1));
  LookaheadMap& map = g_scriptBinding.getInt(c, 3) ? g_mapLookaheadCharacter : g_mapLookaheadImage;
  map[key] = g_scriptBinding.getString(c, 2);
}

void bodyLookaheadStop(ScriptContext c) {
  setErrorCmd("lookahead_stop");
  const char* path = g_scriptBinding.getString(c, 1);
  g_mapLookaheadStop[crc32_hash(path)] = path;
}

void bodyLookahead(ScriptContext) {
  setErrorCmd("lookahead");
  if (lookaheadAllowed()) lookahead(0);
}

void bodyLookahead2(ScriptContext) {
  setErrorCmd("lookahead2");
  if (g_bLookaHead) prefetchSpeakerVoices();
}

void bodyEffect(ScriptContext c) {
  setErrorCmd("effect");
  const int slot = g_scriptBinding.getInt(c, 1);
  // A negative duration would become a wait of weeks in the unsigned loop: it runs as the shortest.
  const int duration = std::max(0, g_scriptBinding.getInt(c, 2));
  const int param = g_scriptBinding.getInt(c, 3);
  std::string name = g_scriptBinding.getString(c, 4);
  const int edge = g_scriptBinding.getInt(c, 5);
  const int withLookahead = g_scriptBinding.getInt(c, 6);
  // Skip, instant display and jump mode show the new state at once.
  if (g_aModeState[1] || g_aModeState[0] || g_nRestoreMode) {
    commitSprite();
    return;
  }
  if (slot < 0 || slot >= kEffectSlots) {
    reportError(std::to_string(slot) + " エフェクト番号が不正です", 1);
    commitSprite();
    return;
  }
  toSlashPath(name);
  // A driver that cannot be started leaves the lookahead to the end, as on one processor.
  bool refused = false;
  if (g_pfnEffectStart[slot](name.c_str())) {
    g_nEffectParam = (edge - 1) & 0x1FF;
    if (withLookahead && moreThanOneProcessor() && lookaheadAllowed())
      refused = !startLookaheadDriver(getTime() + static_cast<uint32_t>(duration));
    runEffectLoop(slot, static_cast<unsigned>(duration) | 2u, param);
  }
  g_pfnEffectEnd[slot]();
  g_nEffectParam = 0;
  if (g_pfnDrawFrame) g_pfnDrawFrame(0, 0, 0, 0);
  if (!withLookahead) return;
  if (!moreThanOneProcessor() || refused) {
    if (lookaheadAllowed()) lookahead(0);
  } else {
    waitLookaheadDriver();
  }
}
