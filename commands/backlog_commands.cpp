// Backlog command bodies: the page texts, tags, line counts and save flags read n pages back, the
// page text and return point a script writes itself, the page's rebuilt picture, and the log-text
// sprites that show old pages.
#include "commands/backlog_commands.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "commands/backlog_state.h"
#include "commands/log_image.h"
#include "commands/log_sprites.h"
#include "commands/sprite_args.h"
#include "core/convert.h"
#include "core/error_report.h"
#include "display/screen_modes.h"
#include "display/textures.h"
#include "image/image.h"
#include "savedata/save_state.h"
#include "script_runtime/control_flow.h"
#include "script_runtime/script_state.h"
#include "sprite/image_cache.h"
#include "sprite/image_loading.h"
#include "sprite/message_layout.h"
#include "sprite/sprite_slots.h"
#include "sprite/text_object.h"
#include "sprite/text_sprite.h"

namespace {

// The page named by the first argument, n pages back.
int pageArg(ScriptContext c) { return backlogPageBack(argInt(c, 1)); }

// What of a log text falls outside its box is not drawn: each cause is reported at the command's
// line, with the setMessLog value to change.
void reportLogTextFit(const char* text, int lines) {
  int gapX = 0, gapY = 0;
  logTextGaps(&gapX, &gapY);
  const CString& t = g_strSpriteText;
  const TextBoxExtent e = t.measureTextBox(text, gapX, gapY);
  if (std::max(e.right, e.rubyRight) > (t.fontSize + gapX) * g_nLogWidth)
    errorc("行が枠の幅 (" + itos10(g_nLogWidth) + " 文字) を超えています", 1);
  if (e.lines > lines) errorc("行数 " + itos10(e.lines) + " が枠の行数 " + itos10(lines) + " を超えています", 1);
  if (e.rubyTop < 0) {
    const int rubyHeight = int(std::ceil(float(t.fontSize / 2) / g_fResolutionScale));
    errorc("一行目のルビが枠に収まりません (setMessLog の行間 " + itos10(g_nLogLineGap) + " がルビの高さ " +
               itos10(rubyHeight) + " より小さい)",
           1);
  }
}

// The page picture becomes sprite n's new image, as a loaded image would.
void showLogPicture(int n, int page) {
  Image* picture = renderLogPageAt(page);
  if (!picture) return;
  SpriteSlot* slot = &g_aSpriteSlot[n];
  retireSprite(n, slot);
  Sprite** back = backSprite(n);
  if (!buildLogPicture(back, &picture)) return;
  setSpriteImage(back, frontSprite(n), slot, &n, 0);
  slot->name[0] = 0;
  slot->name[1] = char(page);
  setSourceKind(*slot, kSourceLog);
}

}  // namespace

void setLogReturnPoint() {
  const int page = g_nBacklogPos;
  const ResumePoint at = resumePoint();
  g_aBacklogScript[page] = at.script;
  g_aBacklogScriptLine[page] = uint16_t(at.line);
  g_aBacklogSaveDepth[page] = uint16_t(g_nSaveStackDepth);
  g_abBacklogSave[page] = uint8_t(g_nSaveFlag);
  g_idReplayScript = 0;
}

void bodySetLog(ScriptContext c) {
  setErrorCmd("setLog");
  const std::string text = argText(c, 1);
  const int lines = argInt(c, 2);
  std::string& log = currentPageLog();
  // The page text grows as needed: no fixed buffer to cut it.
  if (argInt(c, 3) != 0) {
    log.resize(size_t(std::min<size_t>(size_t(std::max(g_nLogWritePos, 0)), log.size())));
    log += text;
  } else {
    log = text;
  }
  g_nLogWritePos = int(log.size());
  g_abBacklogLine[g_nBacklogPos] = uint8_t(lines);
  setLogReturnPoint();
}

void bodyGetLog(ScriptContext c) {
  setErrorCmd("getLog");
  const std::string& text = g_aBacklogText[pageArg(c)];
  g_scriptBinding.setStringLen(c, 2, text.data(), int(text.size()));
}

void bodyGetLogLine(ScriptContext c) {
  setErrorCmd("getLogLine");
  g_scriptBinding.setInt(c, 2, g_abBacklogLine[pageArg(c)]);
}

void bodyGetSaveLog(ScriptContext c) {
  setErrorCmd("getSaveLog");
  g_scriptBinding.setInt(c, 2, g_abBacklogSave[pageArg(c)]);
}

void bodySetSaveFlag(ScriptContext c) {
  setErrorCmd("setSaveFlag");
  g_nSaveFlag = argInt(c, 1);
}

void bodySetTagLog(ScriptContext c) {
  setErrorCmd("setTagLog");
  const std::string tag = argText(c, 1);
  copySlotText(g_aBacklogTag[g_nBacklogPos], sizeof g_aBacklogTag[g_nBacklogPos], tag);
}

void bodyGetTagLog(ScriptContext c) {
  setErrorCmd("getTagLog");
  g_scriptBinding.setString(c, 2, g_aBacklogTag[pageArg(c)]);
}

void bodyGetImgLog(ScriptContext c) {
  setErrorCmd("getImgLog");
  int n = 0;
  if (!spriteArg(c, 1, &n)) return;
  showLogPicture(n, backlogPageBack(argInt(c, 2)));
}

void bodyGetLogCount(ScriptContext c) {
  setErrorCmd("getLogCount");
  g_scriptBinding.setInt(c, 1, g_nLogCount);
}

void bodyLogsp(ScriptContext c) {
  setErrorCmd("logsp");
  int n = 0;
  if (!spriteArg(c, 1, &n)) return;
  SpriteSlot* slot = &g_aSpriteSlot[n];
  if (slot->deleteAtEnd) {
    slot->changeFlags = kChangeDelete;
    applySpriteChangeNow(&n, slot);
  }
  const std::string text = argText(c, 2);
  const int kind = argInt(c, 3), lines = argInt(c, 4);
  Sprite** back = backSprite(n);
  const int made = g_nRestoreMode != 0 ? allocSprite(back, 1, 1, 0) : createLogTextSprite(back, text.c_str(), lines);
  if (!made) return;
  if (g_nRestoreMode == 0) reportLogTextFit(text.c_str(), lines);
  setSpriteImage(back, frontSprite(n), slot, &n, kind);
  setTextSpriteSlot(slot, text.c_str(), kTextSpriteLog, lines);
}

void bodyLogspReset(ScriptContext c) {
  setErrorCmd("logsp_reset");
  int n = 0;
  if (!spriteArg(c, 1, &n) || g_nRestoreMode != 0) return;
  Sprite* s = *frontSprite(n);
  if (!s || !s->tileTexture[0]) {
    reportSpriteNotLoaded(n);
    return;
  }
  if (!ownSpritePixels(frontSprite(n))) return;  // the text is not written over a shared picture
  int gapX = 0, gapY = 0;
  logTextGaps(&gapX, &gapY);
  const std::string text = spriteText(&g_aSpriteSlot[n]);
  spStrSetString2(s->tileTexture[0], text.c_str(), s->textureWidth, &s->textureHeight, &gapX, &gapY);
}
