// Text-sprite command bodies. Sprite numbers outside the 1000 slots are refused with the sprite
// commands' own message instead of indexing past the table.
#include "commands/text_sprite_commands.h"

#include <cstring>
#include <string>

#include "core/error_report.h"
#include "core/sjis.h"
#include "display/engine_hooks.h"
#include "display/screen_modes.h"
#include "savedata/save_state.h"
#include "sprite/sprite_slots.h"
#include "sprite/text_object.h"
#include "sprite/text_sprite.h"

namespace {

// n is written before the check, so after a false return it still holds the refused number and
// must not be used as an index.
bool spriteNumber(ScriptContext c, int& n) {
  n = argInt(c, 1);
  if (n >= 0 && n < kSpriteCount) return true;
  reportError(std::to_string(n) + " スプライト番号が不正です", 1);
  return false;
}

}  // namespace

// Arguments 1 to 6 are face, size, style and three colours. A null face is stored as an empty one,
// and the new style is put to use at once.
void bodySspSet(ScriptContext c) {
  setErrorCmd("ssp_set");
  TextSpriteStyle& style = g_textSpriteStyle;
  const char* face = g_scriptBinding.getString(c, 1);
  copySlotText(style.face, sizeof style.face, face ? face : "");
  style.size = argInt(c, 2);
  style.style = argInt(c, 3);
  for (int i = 0; i < 3; ++i) style.color[i] = uint32_t(argInt(c, 4 + i));
  applyTextSpriteStyle();
}

void applyTextSpriteStyle() { useTextStyle(g_textSpriteStyle); }

void bodySsp(ScriptContext c) {
  setErrorCmd("ssp");
  int n = 0;
  if (!spriteNumber(c, n)) return;
  SpriteSlot* slot = &g_aSpriteSlot[n];
  // A slot still waiting for its deletion is deleted now, before the number is used again, so the
  // pending delete can't hit the new text.
  if (slot->deleteAtEnd) {
    slot->changeFlags = kChangeDelete;
    applySpriteChangeNow(&n, slot);
  }
  int length = 0;
  const char* got = g_scriptBinding.getStringLen(c, 2, &length);
  const std::string text = got ? std::string(got, size_t(length > 0 ? length : 0)) : "";
  const int kind = argInt(c, 3);
  Sprite** back = backSprite(n);
  // While replaying, a 1 by 1 placeholder takes the place of the drawn text; the slot still
  // records the text below. If no image can be made, nothing is recorded.
  const int made = g_nRestoreMode != 0
                       ? allocSprite(back, 1, 1, 0)
                       : createStringSprite(back, slot, text.c_str(), int(text.size()), g_strSpriteText.fontSize);
  if (!made) return;
  setSpriteImage(back, frontSprite(n), slot, &n, kind);
  setTextSpriteSlot(slot, text.c_str());
}

void bodySspReset(ScriptContext c) {
  setErrorCmd("ssp_reset");
  int n = 0;
  if (!spriteNumber(c, n) || g_nRestoreMode != 0) return;
  redrawStringSprite(n);
}

void bodySspDraw(ScriptContext c) {
  setErrorCmd("ssp_draw");
  int n = 0;
  if (!spriteNumber(c, n)) return;
  const char* got = g_scriptBinding.getString(c, 2);
  const std::string text = got ? got : "";
  const int x = argInt(c, 3), y = argInt(c, 4);
  // Replaying records the text over a placeholder without drawing it. In normal running the text
  // is recorded only when the drawing succeeded.
  if (g_nRestoreMode != 0) {
    allocSprite(backSprite(n), 1, 1, 0);
    recordDrawnText(n, text.c_str(), x, y);
    return;
  }
  if (drawStringOnSprite(n, text.c_str(), x, y)) recordDrawnText(n, text.c_str(), x, y);
}
