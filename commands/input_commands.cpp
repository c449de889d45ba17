// Input and time commands over the window layer's event reader, cursor, key state and clipboard.
#include "commands/input_commands.h"

#include <climits>
#include <cstring>
#include <string>
#include <string_view>

#include "core/error_report.h"
#include "display/engine_hooks.h"
#include "display/input.h"
#include "display/main_window.h"
#include "platform/os/clock.h"
#include "platform/window/clipboard.h"
#include "savedata/save_state.h"
#include "savedata/settings_store.h"
#include "script_runtime/script_state.h"

platform::FindReplace g_findRecord;

namespace {

// One step of the event reader; the results are written only when it gave some (the quit message
// leaves the script's variables as they were).
void eventWait(ScriptContext c, const char* name, int extended, bool withText) {
  setErrorCmd(name);
  int button = INT_MIN, code = 0, kind = 0;
  std::string text;
  pollEventInput(&button, &code, &kind, extended, withText ? &text : nullptr);
  if (button == INT_MIN) return;
  g_scriptBinding.newList(c);
  appendInt(c, 1, button);
  appendInt(c, 2, code);
  appendInt(c, 3, kind);
  if (withText) appendStringLen(c, 4, text.data(), static_cast<int>(text.size()));
}

// The clocks are 32-bit words; scripts see them as the same bits in an int.
int32_t asInt(uint32_t v) { return static_cast<int32_t>(v); }

}  // namespace

void bodyEventWait(ScriptContext c) { eventWait(c, "eventWait", 0, false); }
void bodyEventWaitPT(ScriptContext c) { eventWait(c, "eventWaitPT", 1, false); }
void bodyEventWaitDD(ScriptContext c) { eventWait(c, "eventWaitDD", 0, true); }
void bodyEventWaitPD(ScriptContext c) { eventWait(c, "eventWaitPD", 1, true); }

void bodyGetPushKey(ScriptContext c) {
  setErrorCmd("getPushKey");
  g_scriptBinding.setInt(c, 2, getPushKey(g_scriptBinding.getInt(c, 1) & 0xFF));
}

void bodyGetCursorPos(ScriptContext c) {
  setErrorCmd("getCursorPos");
  int x = 0, y = 0;
  getCursorPos(&x, &y);
  g_scriptBinding.newList(c);
  appendInt(c, 1, x);
  appendInt(c, 2, y);
}

// With CursorMove off the player keeps the pointer: nothing happens, not even the name is noted.
void bodySetCursorPos(ScriptContext c) {
  if (g_nCursorMove == 0) return;
  setErrorCmd("setCursorPos");
  setCursorPos(g_scriptBinding.getInt(c, 1), g_scriptBinding.getInt(c, 2), g_scriptBinding.getInt(c, 3), 1);
}

void bodySetClipboard(ScriptContext c) {
  setErrorCmd("setClipboard");
  int length = 0;
  const char* text = g_scriptBinding.getStringLen(c, 1, &length);
  if (!text || length < 0) return;
  // The clipboard's text ends at the first zero byte, as a CF_TEXT reader sees it.
  const std::string_view bytes(text, strnlen(text, static_cast<size_t>(length)));
  platform::setClipboardText(bytes);
}

// The find command leaves the error context as the command before it left it.
void bodyFindText(ScriptContext) {
  g_nFindMsg = platform::findReplaceMessage();
  g_findRecord.owner = g_hWnd;
  g_findRecord.flags = platform::FR_DOWN | platform::FR_HIDEWHOLEWORD;
  g_findRecord.findWhatLength = 80;
  if (platform::findText(&g_findRecord)) g_bFindDialogOpen = 1;
}

void bodyTimeGetTime(ScriptContext c) {
  setErrorCmd("timeGetTime");
  g_scriptBinding.setInt(c, 1, asInt(platform::timeMs()));
}

void bodyGetTimer(ScriptContext c) {
  setErrorCmd("getTimer");
  g_scriptBinding.setInt(c, 1, asInt(platform::timeMs() - g_dwStartTime));
}

void bodyGetStartTime(ScriptContext c) {
  setErrorCmd("getStartTime");
  g_scriptBinding.setInt(c, 1, asInt(g_dwStartTime));
}

void bodyGetTotalTime(ScriptContext c) {
  setErrorCmd("getTotalTime");
  g_scriptBinding.setInt(c, 1, asInt((platform::timeMs() - g_dwStartTime) / 1000u + g_nTotalTime));
}
