// Save-slot command bodies: the rollback stack and slot files (savedata/save_files), slot queries
// by file, the protection flags of the settings store and the save thumbnail.
#include "commands/save_commands.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/error_report.h"
#include "core/paths.h"
#include "display/screen_modes.h"
#include "image/image_files.h"
#include "platform/os/system_facts.h"
#include "savedata/save_files.h"
#include "savedata/save_state.h"
#include "savedata/settings_store.h"
#include "sprite/sprite_slots.h"

namespace {

bool isProtectSlot(int slot) { return slot >= 0 && slot < kSaveSlotCount; }

// "%04d/%02d/%02d %02d:%02d:%02d" of a time in seconds since 1970, in the machine's local time.
std::string localTimeText(uint64_t seconds) {
  int t[6] = {1970, 1, 1, 0, 0, 0};
  platform::localTimeOf(int64_t(seconds), t);
  char text[64];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", t[0], t[1], t[2], t[3], t[4], t[5]);
  return text;
}

// A parameter outside what the writers take is reported and replaced; the command goes on.
int checkedParam(int value, int low, int high, int replacement, const char* message) {
  if (value >= low && value <= high) return value;
  errorc(message, 1);
  return replacement;
}

}  // namespace

void bodyPushSave(ScriptContext c) {
  setErrorCmd("pushSave");
  pushSave(argInt(c, 1), argText(c, 2).c_str());
}

void bodySaveSave(ScriptContext c) {
  setErrorCmd("saveSave");
  saveSave(argInt(c, 1), argInt(c, 2));
}

void bodyLoadSave(ScriptContext c) {
  setErrorCmd("loadSave");
  loadSave(argInt(c, 1), argInt(c, 2));
}

void bodyPopSave(ScriptContext c) {
  setErrorCmd("popSave");
  popSave(argInt(c, 1));
}

void bodySetSaveText(ScriptContext c) {
  setErrorCmd("setSaveText");
  g_strSaveComment = argText(c, 1);
}

void bodyGetSaveText(ScriptContext c) {
  setErrorCmd("getSaveText");
  g_scriptBinding.setStringLen(c, 1, g_strSaveComment.data(), int(g_strSaveComment.size()));
}

void bodyLoadSaveText(ScriptContext c) {
  setErrorCmd("loadSaveText");
  std::string comment;
  if (loadSaveText(argInt(c, 1), argInt(c, 2), &comment))
    g_scriptBinding.setStringLen(c, 3, comment.data(), int(comment.size()));
}

void bodyExistSave(ScriptContext c) {
  setErrorCmd("existSave");
  const std::string path = saveSlotPath(argInt(c, 1), argInt(c, 2));
  g_scriptBinding.setInt(c, 3, !path.empty() && getPathKind(path.c_str()) == 0 ? 1 : 0);
}

void bodyDeleteSave(ScriptContext c) {
  setErrorCmd("deleteSave");
  const std::string path = saveSlotPath(argInt(c, 1), argInt(c, 2));
  g_scriptBinding.setInt(c, 3, !path.empty() && fileRemove(path.c_str()) ? 1 : 0);
}

void bodyGetSaveTime(ScriptContext c) {
  setErrorCmd("getSaveTime");
  const std::string path = saveSlotPath(argInt(c, 1), argInt(c, 2));
  const std::string text = localTimeText(path.empty() ? 0 : getFileTimeSec(path.c_str()));
  g_scriptBinding.setString(c, 3, text.c_str());
}

void bodyGetSaveNew(ScriptContext c) {
  setErrorCmd("getSaveNew");
  const int first = argInt(c, 1), last = argInt(c, 2), compressed = argInt(c, 3);
  int best = -1;
  uint64_t bestTime = 0;
  // 64-bit count: a last slot of INT_MAX still ends the loop.
  for (int64_t slot = first; slot <= last; ++slot) {
    const std::string path = saveSlotPath(int(slot), compressed);
    if (path.empty()) break;
    const uint64_t time = getFileTimeMs(path.c_str());
    if (time != 0 && time > bestTime) {
      best = int(slot);
      bestTime = time;
    }
  }
  g_scriptBinding.setInt(c, 4, best);
}

void bodySetSaveProtect(ScriptContext c) {
  setErrorCmd("setSaveProtect");
  const int slot = argInt(c, 1), mode = argInt(c, 2);
  if (!isProtectSlot(slot)) return;
  int8_t& flag = g_abySaveProtect[slot];
  if (mode == 0) flag = 0;
  else if (mode == 1) flag = 1;
  else flag = int8_t(flag ^ 1);
}

void bodyGetSaveProtect(ScriptContext c) {
  setErrorCmd("getSaveProtect");
  const int slot = argInt(c, 1);
  g_scriptBinding.setInt(c, 2, isProtectSlot(slot) ? g_abySaveProtect[slot] : 0);
}

void bodySetScreenShot(ScriptContext c) {
  setErrorCmd("setScreenShot");
  // The 16:9 cut is for a game wider than 4:3 shown on a 4:3 screen, its picture at the top. A game
  // whose own screen is 4:3 fills the screen: a cut would drop its bottom and stretch the rest.
  const bool widerThanFourByThree = int64_t(g_nGameScreenWidth) * 3 > int64_t(g_nGameScreenHeight) * 4;
  const int crop = g_bAspectSwitch == 1 && g_nScreenAspect != 0 && widerThanFourByThree ? 1 : 0;
  makeScreenShot(argInt(c, 1), argInt(c, 2), crop);
}

void bodySaveScreenShot(ScriptContext c) {
  setErrorCmd("saveScreenShot");
  const int format = argInt(c, 2);
  int depth = argInt(c, 3), level = argInt(c, 4), option = argInt(c, 5);
  if (depth != 0 && depth != 8 && depth != 24 && depth != 32) {
    errorc("対応していない深度です", 1);
    depth = 0;
  }
  if (format == IMAGE_FILE_PNG) {
    level = checkedParam(level, 0, 9, 9, "対応していない圧縮値です");
    option = checkedParam(option, 0, 1, 0, "対応していないPNG-OPです");
  } else if (format == IMAGE_FILE_JPEG) {
    level = checkedParam(level, 0, 100, 100, "対応していない品質値です");
    option = checkedParam(option, 0, 2, 1, "-FMT: 対応していないJPEG-OPです");
  }
  // There are four writers and there may be no picture: such a call writes nothing.
  if (format < IMAGE_FILE_BMP || format > IMAGE_FILE_TLG) {
    errorc(std::to_string(format) + " 対応していない画像形式です", 1);
    return;
  }
  if (!g_pScreenShot) {
    errorc("スクリーンショットがありません", 1);
    return;
  }
  saveImage(argText(c, 1).c_str(), g_pScreenShot, format, depth, level, option);
}
