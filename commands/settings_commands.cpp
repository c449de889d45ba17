// Settings command bodies. They read their arguments and return their results through the active
// script binding, so every language calls the same body.
#include "commands/settings_commands.h"

#include <cstdio>
#include <string>

#include "core/error_report.h"
#include "core/exports.h"
#include "core/file_access.h"
#include "core/game_title.h"
#include "core/paths.h"
#include "core/script_position.h"
#include "display/display_settings.h"
#include "display/input.h"
#include "display/main_window.h"
#include "display/renderer_device.h"
#include "display/screen_modes.h"
#include "platform/os/file_system.h"
#include "platform/window/end_signals.h"
#include "savedata/neighbour_stand_ins.h"
#include "savedata/read_flags.h"
#include "savedata/save_files.h"
#include "savedata/settings_file.h"
#include "savedata/settings_store.h"
#include "script_runtime/script_state.h"
#include "sound/sound_channel.h"

// Gives scripts access to the stored settings and ties those settings to the files on disk.
// Getters copy a global into an output argument; setters store into the globals, often reduced to
// 0 or 1, and some go on to update the sound channels, the screen or the cursor. bodyLoadSetting
// picks the base folder, derives g_szSaveFolder and g_szSettingPath from it, and then reads the
// settings and the read-text data. While g_szSettingPath is empty, bodySaveSetting reports an
// error instead of writing, and bodyLoadSetting relies on this by clearing the path when it is
// interrupted.
void bodyGetGameName(ScriptContext c) {
  setErrorCmd("getGameName");
  g_scriptBinding.setString(c, 1, kGameTitle);
}

void bodyGetScreenWidth(ScriptContext c) {
  setErrorCmd("getScreenWidth");
  g_scriptBinding.setInt(c, 1, getScreenWidth());
}

void bodyGetScreenHeight(ScriptContext c) {
  setErrorCmd("getScreenHeight");
  g_scriptBinding.setInt(c, 1, getScreenHeight());
}

// saveSetting and saveAlready leave the name of the command before them in the error context.
void bodySaveSetting(ScriptContext) {
  // Before loadSetting the game has no settings file to write (its end writes none either).
  if (g_szSettingPath.empty()) {
    // The name is changed only in this copy, so the message names saveSetting while the shared
    // error context keeps the earlier command.
    ScriptPosition at = currentScriptPosition();
    at.command = "saveSetting";
    errorcAt(at, "設定ファイルがないため、設定を保存できません (loadSetting が実行されていません)", 1);
    return;
  }
  saveSettingData();
}
void bodySaveAlready(ScriptContext) { saveAlreadyData(); }

namespace {

// The base folder from the flag file: "save.dat" in the program folder, else "save/save.dat";
// content means the Documents folder, no content the program folder. False when there is none.
bool chooseBaseFromFlagFile(const std::string& folder1, const std::string& folder2) {
  // Only kind 0 counts as found, and the first hit wins: a "save.dat" in the program folder hides
  // the one under "save/".
  std::string flag = g_szBaseDir + "save.dat";
  if (getPathKind(flag.c_str()) != 0) {
    flag = g_szBaseDir + "save/save.dat";
    if (getPathKind(flag.c_str()) != 0) return false;
  }
  FilePtr f(platform::openStream(flag, "rb"));
  // A flag file that cannot be opened counts as none, and the caller goes on to chooseSaveFolder.
  if (!f) return false;
  std::fseek(f.get(), 0, SEEK_END);
  // Only the size matters, the bytes are not read: 1 byte selects Documents, 0 bytes the program
  // folder. A failed ftell gives -1 and so also selects the program folder.
  long length = std::ftell(f.get());
  if (length > 0) getDocumentsSaveFolder(folder1.c_str(), folder2.c_str());
  else g_szSaveDir = g_szBaseDir;  // the program folder, written out
  return true;
}

}  // namespace

// The steps depend on each other: the folder must be settled before the paths are built, the paths
// before the take-over test, and the settings read before the sound settings are applied.
void bodyLoadSetting(ScriptContext c) {
  setErrorCmd("loadSetting");
  const std::string folder1 = g_scriptBinding.getString(c, 1);
  const std::string folder2 = g_scriptBinding.getString(c, 2);
  if (!chooseBaseFromFlagFile(folder1, folder2)) {
    chooseSaveFolder(folder1.c_str(), folder2.c_str());
    // Leaves before the paths are touched, so g_szSettingPath and g_szSaveFolder keep the values
    // they had.
    if (g_bEndScript) return;
  }
  // Stays raised over the dialog and all the reading; every way out below this line has to lower
  // it again.
  g_bReadingSettings = true;
  // "save/" is appended directly, so g_szSaveDir has to end with a separator.
  g_szSaveFolder = g_szSaveDir + "save/";
  g_szSettingPath = g_szSaveDir + "save/setting.dat";
  bool inherited = false;
  // The take-over is offered only when the base folder is known, is not the program folder and
  // holds no setting.dat yet, as on a first start.
  if (g_szSaveDir != g_szBaseDir && !g_szSaveDir.empty() && getPathKind(g_szSettingPath.c_str()) != 0) {
    // The parent is the base folder without "<folder2>\": the Documents folder of the maker.
    const size_t cut = folder2.size() + 1;
    // With folder2 "Game", cut is 5, and "C:\Docs\Maker\Game\" (19 characters) becomes
    // "C:\Docs\Maker\" (14). The size test keeps the unsigned subtraction from wrapping; a folder
    // no longer than cut gives an empty parent.
    const std::string parent = g_szSaveDir.size() > cut ? g_szSaveDir.substr(0, g_szSaveDir.size() - cut) : "";
    char choice[256] = "";
    // choice starts empty and is still empty when nothing was picked; the ordinary load further
    // down then runs.
    showInheritDialog(choice, parent.c_str());
    if (g_bEndScript) {
      // Stopped in the dialog: nothing was loaded, so the run's end must not write a file of
      // defaults, which would also keep the take-over from being offered at the next start.
      g_szSettingPath.clear();
      g_szSaveFolder.clear();
      g_bReadingSettings = false;
      return;
    }
    if (choice[0] != 0) {
      const std::string other = parent + choice + "\\save\\setting.dat";
      loadSettingData(other.c_str());
      // Saving right after the take-over gives this game its own setting.dat, so the test above
      // does not offer the dialog again. With an end signal up nothing is written, as the reading
      // may have been cut short.
      if (platform::endSignal() == 0) saveSettingData();
      inherited = true;
    }
  }
  // Skipped after a take-over, so that a second read cannot replace the values just taken from the
  // other game.
  if (!inherited) loadSettingData(nullptr);
  loadAlreadyData();
  // Has to follow the load, since it is the loaded values that are to reach the sound side.
  applySoundSettings();
  removeStaleSaveTemporaries();
  if (platform::endSignal() != 0) {
    // Asked to end while the file was read (a box of the reading was up): the run's end must leave
    // it as it is on disk rather than write what was taken of it.
    g_szSettingPath.clear();
    g_szSaveFolder.clear();
  }
  g_bReadingSettings = false;
}

void bodyGetWallPaper(ScriptContext c) {
  setErrorCmd("getWallPaper");
  g_scriptBinding.setString(c, 1, g_szWallPaper);
}

void bodyGetCursor(ScriptContext c) {
  setErrorCmd("getCursor");
  g_scriptBinding.setString(c, 1, g_szCursorFile);
}

// The value comes first and the dialog number second, while getConfirmDialog takes the number
// first and answers in its second argument.
void bodySetConfirmDialog(ScriptContext c) {
  setErrorCmd("setConfirmDialog");
  // Read as a double, so a fraction such as 0.5 counts as on.
  const int value = g_scriptBinding.getDouble(c, 1) != 0.0 ? 1 : 0;
  // The mask keeps the index in 0..15: 16 lands on entry 0 and -1 on entry 15.
  // bodyGetConfirmDialog uses the same mask, so both reach the same entry for the same number.
  g_anConfirmDialog[g_scriptBinding.getInt(c, 2) & 15] = value;
}

void bodyGetConfirmDialog(ScriptContext c) {
  setErrorCmd("getConfirmDialog");
  g_scriptBinding.setInt(c, 2, g_anConfirmDialog[g_scriptBinding.getInt(c, 1) & 15]);
}

// Stores the number as given, unlike setEffectCancel, which keeps only 0 or 1.
void bodySetEffectSkip(ScriptContext c) {
  setErrorCmd("setEffectSkip");
  g_nEffectSkip = g_scriptBinding.getInt(c, 1);
}

void bodySetEffectCancel(ScriptContext c) {
  setErrorCmd("setEffectCancel");
  g_nEffectCancel = g_scriptBinding.getInt(c, 1) != 0 ? 1 : 0;
}

void bodySetPointWait(ScriptContext c) {
  setErrorCmd("setPointWait");
  // Only the low eight bits are kept: 300 is stored as 44 and -1 as 255.
  g_nPointWait = g_scriptBinding.getInt(c, 1) & 255;
}

// No clamping or masking here; getWindowAlpha hands back the same number.
void bodySetWindowAlpha(ScriptContext c) {
  setErrorCmd("setWindowAlpha");
  g_nWindowAlpha = g_scriptBinding.getInt(c, 1);
}

void bodySetMessageClick(ScriptContext c) {
  setErrorCmd("setMessageClick");
  // Any non-zero argument is stored as 1, so after setMessageClick(5) the getter answers 1. The
  // on/off setters below follow the same rule.
  g_nMessageClick = g_scriptBinding.getInt(c, 1) != 0 ? 1 : 0;
}

void bodySetMessageFade(ScriptContext c) {
  setErrorCmd("setMessageFade");
  g_nMessageFade = g_scriptBinding.getInt(c, 1) != 0 ? 1 : 0;
}

void bodySetAlreadyReadSkip(ScriptContext c) {
  setErrorCmd("setAlreadyReadSkip");
  g_nAlreadyReadSkip = g_scriptBinding.getInt(c, 1) != 0 ? 1 : 0;
}

void bodySetAlreadyReadAutoSkip(ScriptContext c) {
  setErrorCmd("setAlreadyReadAutoSkip");
  g_nAlreadyReadAutoSkip = g_scriptBinding.getInt(c, 1) != 0 ? 1 : 0;
}

void bodySetAlreadyReadMoment(ScriptContext c) {
  setErrorCmd("setAlreadyReadMoment");
  g_nAlreadyReadMoment = g_scriptBinding.getInt(c, 1) != 0 ? 1 : 0;
}

void bodySetSelectAutoMode(ScriptContext c) {
  setErrorCmd("setSelectAutoMode");
  g_nSelectAutoMode = g_scriptBinding.getInt(c, 1) != 0 ? 1 : 0;
}

void bodySetSelectSkipMode(ScriptContext c) {
  setErrorCmd("setSelectSkipMode");
  g_nSelectSkipMode = g_scriptBinding.getInt(c, 1) != 0 ? 1 : 0;
}

// This and the three setters after it read a double, as setConfirmDialog does, so a fraction also
// switches them on.
void bodySetVoiceCancel(ScriptContext c) {
  setErrorCmd("setVoiceCancel");
  g_nVoiceCancel = g_scriptBinding.getDouble(c, 1) != 0.0 ? 1 : 0;
}

void bodySetVoiceWait(ScriptContext c) {
  setErrorCmd("setVoiceWait");
  g_nVoiceWait = g_scriptBinding.getDouble(c, 1) != 0.0 ? 1 : 0;
}

void bodySetBgmVolDown(ScriptContext c) {
  setErrorCmd("setBgmVolDown");
  g_nBgmVolDown = g_scriptBinding.getDouble(c, 1) != 0.0 ? 1 : 0;
}

void bodySetSeVolDown(ScriptContext c) {
  setErrorCmd("setSeVolDown");
  g_nSeVolDown = g_scriptBinding.getDouble(c, 1) != 0.0 ? 1 : 0;
}

void bodyGetEffectSkip(ScriptContext c) {
  setErrorCmd("getEffectSkip");
  g_scriptBinding.setInt(c, 1, g_nEffectSkip);
}

void bodyGetEffectCancel(ScriptContext c) {
  setErrorCmd("EffectCancel");
  g_scriptBinding.setInt(c, 1, g_nEffectCancel);
}

void bodyGetPointWait(ScriptContext c) {
  setErrorCmd("getPointWait");
  g_scriptBinding.setInt(c, 1, g_nPointWait);
}

void bodyGetWindowAlpha(ScriptContext c) {
  setErrorCmd("getWindowAlpha");
  g_scriptBinding.setInt(c, 1, g_nWindowAlpha);
}

void bodyGetMessageClick(ScriptContext c) {
  setErrorCmd("getMessageClick");
  g_scriptBinding.setInt(c, 1, g_nMessageClick);
}

void bodyGetMessageFade(ScriptContext c) {
  setErrorCmd("getMessageFade");
  g_scriptBinding.setInt(c, 1, g_nMessageFade);
}

void bodyGetAlreadyReadSkip(ScriptContext c) {
  setErrorCmd("getAlreadyReadSkip");
  g_scriptBinding.setInt(c, 1, g_nAlreadyReadSkip);
}

void bodyGetAlreadyReadAutoSkip(ScriptContext c) {
  setErrorCmd("getAlreadyReadAutoSkip");
  g_scriptBinding.setInt(c, 1, g_nAlreadyReadAutoSkip);
}

void bodyGetAlreadyReadMoment(ScriptContext c) {
  setErrorCmd("getAlreadyReadMoment");
  g_scriptBinding.setInt(c, 1, g_nAlreadyReadMoment);
}

void bodyGetSelectAutoMode(ScriptContext c) {
  setErrorCmd("getSelectAutoMode");
  g_scriptBinding.setInt(c, 1, g_nSelectAutoMode);
}

void bodyGetSelectSkipMode(ScriptContext c) {
  setErrorCmd("getSelectSkipMode");
  g_scriptBinding.setInt(c, 1, g_nSelectSkipMode);
}

// The volume getters answer the stored word alone. Mute is a separate word that the setters here
// change without touching the volume, so a muted group still reports its volume.
void bodyGetMasterVolume(ScriptContext c) {
  setErrorCmd("getMasterVolume");
  g_scriptBinding.setInt(c, 1, g_nMasterVolume);
}

void bodyGetMasterMute(ScriptContext c) {
  setErrorCmd("getMasterMute");
  g_scriptBinding.setInt(c, 1, g_nMasterMute);
}

void bodyGetBgmVolume(ScriptContext c) {
  setErrorCmd("getBgmVolume");
  g_scriptBinding.setInt(c, 1, g_nBgmVolume);
}

void bodyGetBgmMute(ScriptContext c) {
  setErrorCmd("getBgmMute");
  g_scriptBinding.setInt(c, 1, g_nBgmMute);
}

void bodyGetSeVolume(ScriptContext c) {
  setErrorCmd("getSeVolume");
  g_scriptBinding.setInt(c, 1, g_nSeVolume);
}

void bodyGetSeMute(ScriptContext c) {
  setErrorCmd("getSeMute");
  g_scriptBinding.setInt(c, 1, g_nSeMute);
}

void bodyGetSysSeVolume(ScriptContext c) {
  setErrorCmd("getSysSeVolume");
  g_scriptBinding.setInt(c, 1, g_nSysSeVolume);
}

void bodyGetSysSeMute(ScriptContext c) {
  setErrorCmd("getSysSeMute");
  g_scriptBinding.setInt(c, 1, g_nSysSeMute);
}

void bodyGetVoVolume(ScriptContext c) {
  setErrorCmd("getVoVolume");
  g_scriptBinding.setInt(c, 1, g_nVoVolume);
}

void bodyGetVoMute(ScriptContext c) {
  setErrorCmd("getVoMute");
  g_scriptBinding.setInt(c, 1, g_nVoMute);
}

void bodyGetSysVoVolume(ScriptContext c) {
  setErrorCmd("getSysVoVolume");
  g_scriptBinding.setInt(c, 1, g_nSysVoVolume);
}

void bodyGetSysVoMute(ScriptContext c) {
  setErrorCmd("getSysVoMute");
  g_scriptBinding.setInt(c, 1, g_nSysVoMute);
}

void bodyGetVoiceCancel(ScriptContext c) {
  setErrorCmd("getVoiceCancel");
  g_scriptBinding.setInt(c, 1, g_nVoiceCancel);
}

void bodyGetVoiceWait(ScriptContext c) {
  setErrorCmd("getVoiceWait");
  g_scriptBinding.setInt(c, 1, g_nVoiceWait);
}

void bodyGetBgmVolDown(ScriptContext c) {
  setErrorCmd("getBgmVolDown");
  g_scriptBinding.setInt(c, 1, g_nBgmVolDown);
}

void bodyGetSeVolDown(ScriptContext c) {
  setErrorCmd("getSeVolDown");
  g_scriptBinding.setInt(c, 1, g_nSeVolDown);
}

void bodyGetFullScreen(ScriptContext c) {
  setErrorCmd("getFullScreen");
  g_scriptBinding.setInt(c, 1, g_nFullScreen);
}

void bodyGetScreenAspect(ScriptContext c) {
  setErrorCmd("getScreenAspect");
  g_scriptBinding.setInt(c, 1, g_nScreenAspect);
}

namespace {

// A volume or mute setter of one channel group: the stored word, then the channels it governs.
void setGroupVolume(ScriptContext c, const char* name, SoundSetting& word, int first, int last) {
  setErrorCmd(name);
  word = g_scriptBinding.getInt(c, 1);
  // last is included: a call with 3 and 9 updates seven channels.
  for (int n = first; n <= last; ++n) g_aSoundChannel[n].setGroupVolume(word);
}
void setGroupMute(ScriptContext c, const char* name, SoundSetting& word, int first, int last) {
  setErrorCmd(name);
  // Stored as 0 or 1 first, so the channels and the getter see the same value whatever non-zero
  // number the script passed.
  word = g_scriptBinding.getInt(c, 1) != 0 ? 1 : 0;
  for (int n = first; n <= last; ++n) g_aSoundChannel[n].setGroupMute(word);
}
// The master words change every channel's group factor.
void setMaster(const char* name, SoundSetting& word, int value) {
  setErrorCmd(name);
  // Must come before the loop: updateVolume takes no argument, so a channel can learn the new
  // master value only from the stored word.
  word = value;
  for (SoundChannel& ch : g_aSoundChannel) ch.updateVolume();
}

int flagArg(ScriptContext c) { return g_scriptBinding.getInt(c, 1) != 0 ? 1 : 0; }

// Tells bodySetWallPaper whether the wallpaper is in use right now: full screen, and in one of the
// two modes named here.
bool letterboxShown() {
  return g_nFullScreen != 0 && (g_nFullMode == FULLMODE_ORIGINAL || g_nFullMode == FULLMODE_NORMAL);
}

}  // namespace

void bodySetMasterVolume(ScriptContext c) { setMaster("setMasterVolume", g_nMasterVolume, g_scriptBinding.getInt(c, 1)); }
void bodySetMasterMute(ScriptContext c) { setMaster("setMasterMute", g_nMasterMute, flagArg(c)); }
// The ranges from here to setVoMute split channels 1 to 29 without gap or overlap. Channel 0 is in
// no group, so of these setters only the master ones reach it. The volume and mute setters of a
// group must name the same range, or some channels would follow only one of them.
void bodySetBgmVolume(ScriptContext c) { setGroupVolume(c, "setBgmVolume", g_nBgmVolume, 1, 2); }
void bodySetBgmMute(ScriptContext c) { setGroupMute(c, "setBgmMute", g_nBgmMute, 1, 2); }
void bodySetSeVolume(ScriptContext c) { setGroupVolume(c, "setSeVolume", g_nSeVolume, 3, 9); }
void bodySetSeMute(ScriptContext c) { setGroupMute(c, "setSeMute", g_nSeMute, 3, 9); }
void bodySetSysSeVolume(ScriptContext c) { setGroupVolume(c, "setSysSeVolume", g_nSysSeVolume, 10, 14); }
void bodySetSysSeMute(ScriptContext c) { setGroupMute(c, "setSysSeMute", g_nSysSeMute, 10, 14); }
void bodySetSysVoVolume(ScriptContext c) { setGroupVolume(c, "setSysVoVolume", g_nSysVoVolume, 15, 19); }
void bodySetSysVoMute(ScriptContext c) { setGroupMute(c, "setSysVoMute", g_nSysVoMute, 15, 19); }
void bodySetVoVolume(ScriptContext c) { setGroupVolume(c, "setVoVolume", g_nVoVolume, 20, 29); }
void bodySetVoMute(ScriptContext c) { setGroupMute(c, "setVoMute", g_nVoMute, 20, 29); }

void bodySetFullScreen(ScriptContext c) {
  setErrorCmd("setFullScreen");
  // Nothing is stored here; applyFullScreen receives the 0 or 1 and does the rest.
  // bodySetScreenAspect works the same way with applyScreenAspect.
  applyFullScreen(flagArg(c));
}

void bodySetScreenAspect(ScriptContext c) {
  setErrorCmd("setScreenAspect");
  applyScreenAspect(flagArg(c));
}

// Answers g_bAspectSwitch, a different variable from the g_nScreenAspect that getScreenAspect
// reports.
void bodyGetScreenAspect2(ScriptContext c) {
  setErrorCmd("getScreenAspect2");
  g_scriptBinding.setInt(c, 1, g_bAspectSwitch);
}

void bodyGetScreenRate(ScriptContext c) {
  setErrorCmd("getScreenRate");
  // The scale as a percentage: 1.5 gives 150.
  const double rate = static_cast<double>(g_fResolutionScale) * 100.0;
  // rate == rate is false only for NaN. Together with the two bounds it keeps the cast within int,
  // where it is defined; anything else answers 0. The cast cuts toward zero, so a float scale of
  // 0.29, held slightly below that value, answers 28.
  g_scriptBinding.setInt(c, 1, rate == rate && rate < 2147483647.0 && rate > -2147483648.0 ? static_cast<int>(rate) : 0);
}

void bodySetWallPaper(ScriptContext c) {
  setErrorCmd("setWallPaper");
  const char* text = g_scriptBinding.getString(c, 1);
  // A null argument becomes the empty string, and a name too long for the buffer is cut but still
  // terminated. Going through "%s" keeps percent signs in the name literal.
  std::snprintf(g_szWallPaper, sizeof g_szWallPaper, "%s", text ? text : "");
  // Outside the letterbox modes the name is only stored and no brush is made here.
  if (letterboxShown()) createWallPaperBrush();
}

void bodySetCursor(ScriptContext c) {
  setErrorCmd("setCursor");
  const char* text = g_scriptBinding.getString(c, 1);
  std::snprintf(g_szCursorFile, sizeof g_szCursorFile, "%s", text ? text : "");
  // Loads from the stored copy, so the name used is the one getCursor reports, even when it was
  // cut to fit. An empty name is passed on as well.
  loadCursorFile(g_szCursorFile);
}

void bodySetMultiSample(ScriptContext c) {
  setErrorCmd("setMultiSample");
  applyMultiSample(g_scriptBinding.getInt(c, 1));
}

// Reads the type from the Direct3D present parameters, not from a setting word of its own, so the
// answer need not be the number last given to setMultiSample.
void bodyGetMultiSample(ScriptContext c) {
  setErrorCmd("getMultiSample");
  g_scriptBinding.setInt(c, 1, static_cast<int>(g_d3dpp.multiSampleType));
}
