// The engine's command table: every script command in registration order, block by block, with
// its entry points. A family whose bodies are not built yet appears as PENDING: its commands are
// registered under their names and report "未実装" until the family lands (grep PENDING to see
// what is left).
#include "commands/command_registry.h"

#include "commands/command_entry.h"
#include "commands/frame_commands.h"
#include "commands/screen_commands.h"
#include "commands/script_loading_commands.h"
#include "commands/settings_commands.h"
#include "commands/window_commands.h"
#include "core/crc.h"
#include "script_runtime/base_library.h"
#include "script_runtime/squirrel/squirrel_exports.h"

namespace {

#define COMMAND(name, body, results) \
  CommandEntry { #name, ownScriptEntry<body>, luaEntry<body, results>, squirrelEntry<body>, results, true }
#define PENDING(name, results)                                                                     \
  CommandEntry {                                                                                   \
    #name, ownScriptEntry<pendingBody<#name>>, luaEntry<pendingBody<#name>, results>,            \
        squirrelEntry<pendingBody<#name>>, results, false                                          \
  }
#define OWN_ONLY_PENDING(name) \
  CommandEntry { #name, ownScriptEntry<pendingBody<#name>>, nullptr, nullptr, 0, false }

const CommandEntry kCommands[] = {
    // Message commands
    OWN_ONLY_PENDING(getTag),
    PENDING(n, 0),
    PENDING(i, 0),
    PENDING(setMessCreate, 0),
    PENDING(setMessLine, 0),
    PENDING(setMessIndent, 0),
    PENDING(setMessXY, 0),
    PENDING(setMessSXY, 0),
    PENDING(setMessWH, 0),
    PENDING(setMessLog, 0),
    PENDING(setMessSpeed, 0),
    PENDING(getMessSpeed, 1),
    PENDING(getMessLast, 2),
    PENDING(setAutoWait, 0),
    PENDING(getAutoWait, 1),
    PENDING(formatMess, 0),
    PENDING(clearMess, 0),
    PENDING(clearMess2, 0),
    PENDING(resetMess, 0),
    PENDING(addFontFile, 0),
    PENDING(setFontFile, 0),
    PENDING(getFontFile, 1),
    PENDING(setFontStyle, 0),
    PENDING(getFontStyle, 1),
    PENDING(setFontColor, 0),
    PENDING(setFontColor2, 0),
    PENDING(setFontColor3, 0),
    PENDING(getFontListNum, 1),
    PENDING(getFontListStr, 1),
    PENDING(preMessGosub, 0),
    PENDING(sufMessGosub, 0),
    PENDING(formatMessDraw, 0),
    PENDING(setMessDraw, 1),
    PENDING(endMessDraw, 0),
    PENDING(getAlreadyReadFlag, 2),
    PENDING(getAlreadyRead, 1),
    PENDING(getPage, 1),
    PENDING(setWindowVisible, 0),
    PENDING(getWindowVisible, 1),
    // Play-mode commands
    PENDING(setAuto, 0),
    PENDING(setSkip, 0),
    PENDING(setJump, 0),
    PENDING(stopMode, 0),
    PENDING(getMode, 1),
    PENDING(getSkip, 1),
    // Backlog commands
    PENDING(setLog, 0),
    PENDING(getLog, 1),
    PENDING(getLogLine, 1),
    PENDING(getSaveLog, 1),
    PENDING(setSaveFlag, 0),
    PENDING(setTagLog, 0),
    PENDING(getTagLog, 1),
    PENDING(getImgLog, 1),
    PENDING(getLogCount, 1),
    // Settings commands
    COMMAND(getGameName, bodyGetGameName, 1),
    COMMAND(setWindowText, bodySetWindowText, 0),
    PENDING(getScreenRate, 1),
    PENDING(getScreenWidth, 1),
    PENDING(getScreenHeight, 1),
    PENDING(setWallPaper, 0),
    COMMAND(getWallPaper, bodyGetWallPaper, 1),
    PENDING(setCursor, 0),
    COMMAND(getCursor, bodyGetCursor, 1),
    COMMAND(setConfirmDialog, bodySetConfirmDialog, 0),
    COMMAND(getConfirmDialog, bodyGetConfirmDialog, 1),
    PENDING(setMultiSample, 0),
    PENDING(getMultiSample, 1),
    PENDING(setFullScreen, 0),
    COMMAND(getFullScreen, bodyGetFullScreen, 1),
    PENDING(setScreenAspect, 0),
    COMMAND(getScreenAspect, bodyGetScreenAspect, 1),
    PENDING(getScreenAspect2, 1),
    COMMAND(setEffectSkip, bodySetEffectSkip, 0),
    COMMAND(getEffectSkip, bodyGetEffectSkip, 1),
    COMMAND(setEffectCancel, bodySetEffectCancel, 0),
    COMMAND(getEffectCancel, bodyGetEffectCancel, 1),
    COMMAND(setPointWait, bodySetPointWait, 0),
    COMMAND(getPointWait, bodyGetPointWait, 1),
    COMMAND(setWindowAlpha, bodySetWindowAlpha, 0),
    COMMAND(getWindowAlpha, bodyGetWindowAlpha, 1),
    COMMAND(setMessageClick, bodySetMessageClick, 0),
    COMMAND(getMessageClick, bodyGetMessageClick, 1),
    COMMAND(setMessageFade, bodySetMessageFade, 0),
    COMMAND(getMessageFade, bodyGetMessageFade, 1),
    COMMAND(setAlreadyReadSkip, bodySetAlreadyReadSkip, 0),
    COMMAND(getAlreadyReadSkip, bodyGetAlreadyReadSkip, 1),
    COMMAND(setAlreadyReadAutoSkip, bodySetAlreadyReadAutoSkip, 0),
    COMMAND(getAlreadyReadAutoSkip, bodyGetAlreadyReadAutoSkip, 1),
    COMMAND(setAlreadyReadMoment, bodySetAlreadyReadMoment, 0),
    COMMAND(getAlreadyReadMoment, bodyGetAlreadyReadMoment, 1),
    COMMAND(setSelectAutoMode, bodySetSelectAutoMode, 0),
    COMMAND(getSelectAutoMode, bodyGetSelectAutoMode, 1),
    COMMAND(setSelectSkipMode, bodySetSelectSkipMode, 0),
    COMMAND(getSelectSkipMode, bodyGetSelectSkipMode, 1),
    PENDING(setMasterVolume, 0),
    COMMAND(getMasterVolume, bodyGetMasterVolume, 1),
    PENDING(setMasterMute, 0),
    COMMAND(getMasterMute, bodyGetMasterMute, 1),
    PENDING(setBgmVolume, 0),
    COMMAND(getBgmVolume, bodyGetBgmVolume, 1),
    PENDING(setBgmMute, 0),
    COMMAND(getBgmMute, bodyGetBgmMute, 1),
    PENDING(setSeVolume, 0),
    COMMAND(getSeVolume, bodyGetSeVolume, 1),
    PENDING(setSeMute, 0),
    COMMAND(getSeMute, bodyGetSeMute, 1),
    PENDING(setSysSeVolume, 0),
    COMMAND(getSysSeVolume, bodyGetSysSeVolume, 1),
    PENDING(setSysSeMute, 0),
    COMMAND(getSysSeMute, bodyGetSysSeMute, 1),
    PENDING(setVoVolume, 0),
    COMMAND(getVoVolume, bodyGetVoVolume, 1),
    PENDING(setVoMute, 0),
    COMMAND(getVoMute, bodyGetVoMute, 1),
    PENDING(setSysVoVolume, 0),
    COMMAND(getSysVoVolume, bodyGetSysVoVolume, 1),
    PENDING(setSysVoMute, 0),
    COMMAND(getSysVoMute, bodyGetSysVoMute, 1),
    COMMAND(setVoiceCancel, bodySetVoiceCancel, 0),
    COMMAND(getVoiceCancel, bodyGetVoiceCancel, 1),
    COMMAND(setVoiceWait, bodySetVoiceWait, 0),
    COMMAND(getVoiceWait, bodyGetVoiceWait, 1),
    COMMAND(setBgmVolDown, bodySetBgmVolDown, 0),
    COMMAND(getBgmVolDown, bodyGetBgmVolDown, 1),
    COMMAND(setSeVolDown, bodySetSeVolDown, 0),
    COMMAND(getSeVolDown, bodyGetSeVolDown, 1),
    COMMAND(saveSetting, bodySaveSetting, 0),
    COMMAND(saveAlready, bodySaveAlready, 0),
    // Save-slot commands
    PENDING(makeSave, 0),
    PENDING(clearSave, 0),
    PENDING(pushSave, 0),
    PENDING(saveSave, 0),
    PENDING(loadSave, 0),
    PENDING(popSave, 0),
    PENDING(setSaveText, 0),
    PENDING(getSaveText, 1),
    PENDING(loadSaveText, 1),
    PENDING(existSave, 1),
    PENDING(deleteSave, 1),
    PENDING(getSaveTime, 1),
    PENDING(getSaveNew, 1),
    PENDING(setSaveProtect, 0),
    PENDING(getSaveProtect, 1),
    PENDING(setScreenShot, 0),
    PENDING(saveScreenShot, 0),
    // System and input commands
    PENDING(getCurrentDirectory, 1),
    // Settings commands
    COMMAND(loadSetting, bodyLoadSetting, 0),
    // System and input commands
    COMMAND(screen, bodyScreen, 0),
    PENDING(shellExecute, 1),
    PENDING(setClipboard, 0),
    PENDING(findText, 0),
    PENDING(setCursorPos, 0),
    PENDING(getCursorPos, 2),
    PENDING(getPushKey, 1),
    PENDING(getStartTime, 1),
    PENDING(getTotalTime, 1),
    PENDING(getTimer, 1),
    PENDING(timeGetTime, 1),
    COMMAND(sleep, bodySleep, 0),
    // Lookahead commands
    PENDING(lookahead_set, 0),
    PENDING(lookahead_stop, 0),
    PENDING(lookahead, 0),
    PENDING(lookahead2, 0),
    // System and input commands, then the lookahead family's effect
    PENDING(fresh, 0),
    COMMAND(draw, bodyDraw, 0),
    PENDING(draw2, 0),
    PENDING(draw3, 0),
    PENDING(effect, 0),
    // Button commands
    PENDING(existStretch, 1),
    PENDING(setBtn, 0),
    PENDING(setBtnRect, 0),
    PENDING(getBtn, 1),
    PENDING(setBtnTool, 0),
    PENDING(eraseBtn, 0),
    PENDING(clearBtn, 0),
    PENDING(getBtnNow, 1),
    PENDING(setBtnNow, 0),
    // System and input commands
    PENDING(eventWait, 3),
    PENDING(eventWaitPT, 3),
    PENDING(eventWaitDD, 4),
    PENDING(eventWaitPD, 4),
    // Sprite and screen commands
    PENDING(setPosition, 0),
    PENDING(sp, 0),
    PENDING(sp_cut, 0),
    PENDING(sp_st, 0),
    PENDING(sp_mask, 0),
    PENDING(spg, 0),
    PENDING(sp_g, 0),
    PENDING(sp_d, 0),
    PENDING(sp_dx, 0),
    PENDING(ssp_set, 0),
    PENDING(ssp, 0),
    PENDING(ssp_reset, 0),
    PENDING(ssp_draw, 0),
    PENDING(logsp, 0),
    PENDING(logsp_reset, 0),
    PENDING(sp_b, 0),
    PENDING(sp_o, 0),
    PENDING(sp_cxy, 0),
    PENDING(sp_x, 0),
    PENDING(sp_y, 0),
    PENDING(sp_xy, 0),
    PENDING(sp_a, 0),
    PENDING(sp_w, 0),
    PENDING(sp_h, 0),
    PENDING(sp_wh, 0),
    PENDING(sp_rx, 0),
    PENDING(sp_ry, 0),
    PENDING(sp_rz, 0),
    PENDING(sp_rxyz, 0),
    PENDING(sp_l, 0),
    PENDING(sp_c, 0),
    PENDING(sp_ref, 0),
    PENDING(sp_exist, 1),
    PENDING(sp_gixy, 2),
    PENDING(sp_giwh, 2),
    PENDING(sp_gsz, 2),
    PENDING(sp_gxy, 2),
    PENDING(sp_ga, 1),
    PENDING(sp_gwh, 2),
    PENDING(sp_go, 1),
    PENDING(sp_gcl, 1),
    PENDING(sp_gn, 1),
    PENDING(sp_neg, 0),
    PENDING(sp_gray, 0),
    PENDING(sp_rot, 0),
    PENDING(sp_bc, 0),
    PENDING(sp_color, 0),
    PENDING(sp_hsl, 0),
    PENDING(sp_blur, 0),
    PENDING(sp_mosaic, 0),
    PENDING(sp_reload, 0),
    PENDING(theora_create, 0),
    PENDING(sp_ani, 0),
    PENDING(sp_ax, 0),
    PENDING(sp_ay, 0),
    PENDING(sp_axy, 0),
    PENDING(sp_aa, 0),
    PENDING(sp_axya, 0),
    PENDING(sp_aw, 0),
    PENDING(sp_ah, 0),
    PENDING(sp_awh, 0),
    PENDING(sp_arx, 0),
    PENDING(sp_ary, 0),
    PENDING(sp_arz, 0),
    PENDING(sp_arxyz, 0),
    PENDING(sp_al, 0),
    PENDING(sp_ac, 0),
    PENDING(sp_am, 0),
    PENDING(sp_ae, 0),
    PENDING(sp_aex, 0),
    PENDING(sp_aey, 0),
    PENDING(sp_aexy, 0),
    PENDING(sp_aew, 0),
    PENDING(sp_aeh, 0),
    PENDING(sp_aewh, 0),
    PENDING(sp_aerx, 0),
    PENDING(sp_aery, 0),
    PENDING(sp_aerz, 0),
    PENDING(sp_aerxyz, 0),
    PENDING(sp_aea, 0),
    PENDING(sp_ael, 0),
    PENDING(sp_aec, 0),
    PENDING(sp_aem, 0),
    PENDING(sp_aes, 0),
    PENDING(sp_alv, 1),
    PENDING(sp_qx, 0),
    PENDING(sp_qy, 0),
    PENDING(sc_qx, 0),
    PENDING(sc_qy, 0),
    PENDING(sc_x, 0),
    PENDING(sc_y, 0),
    PENDING(sc_xy, 0),
    PENDING(sc_w, 0),
    PENDING(sc_h, 0),
    PENDING(sc_wh, 0),
    COMMAND(sc_mb, bodyScMb, 0),
    // Sound commands
    PENDING(sd_create, 0),
    PENDING(sd, 0),
    PENDING(sd_load, 0),
    PENDING(sd_play, 0),
    PENDING(sd_pause, 0),
    PENDING(sd_stop, 0),
    PENDING(sd_volume, 0),
    PENDING(sd_volume2, 0),
    PENDING(sd_panpot, 0),
    PENDING(sd_status, 1),
    PENDING(sd_getFile, 1),
    PENDING(sd_seekTime, 0),
    PENDING(sd_nowTime, 1),
    PENDING(sd_totalTime, 1),
    PENDING(sd_loopTime, 0),
    PENDING(sd_seekSample, 0),
    PENDING(sd_nowSample, 1),
    PENDING(sd_totalSample, 1),
    PENDING(sd_loopSample, 0),
    // System and input commands
    PENDING(existFile2, 1),
    // Script-language loading commands
    COMMAND(loadLua, bodyLoadLua, 0),
    COMMAND(loadSqu, bodyLoadSqu, 0),
    // System and input commands
    OWN_ONLY_PENDING(systemMessage),
};

#undef COMMAND
#undef PENDING
#undef OWN_ONLY_PENDING

}  // namespace

const CommandEntry* commandTable(size_t* count) {
  *count = sizeof kCommands / sizeof kCommands[0];
  return kCommands;
}

void registerCommands(std::unordered_map<uint32_t, CommandHandler>& map) {
  registerBaseCommands(map);
  for (const CommandEntry& c : kCommands) map[crc32_hash(c.name)] = c.ownEntry;
}

void registerSquirrelCommands(HSQUIRRELVM v) {
  for (const CommandEntry& c : kCommands)
    if (c.squirrelEntry) sq_register_func(v, c.name, c.squirrelEntry);
}

void registerLuaCommands(lua_State* L) {
  for (const CommandEntry& c : kCommands) {
    if (!c.luaEntry) continue;
    lua_pushcclosure(L, c.luaEntry, 0);
    lua_setglobal(L, c.name);
  }
}
