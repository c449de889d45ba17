// The engine's command table: every script command in registration order, block by block, with
// its entry points.
#include "commands/command_registry.h"

#include "commands/backlog_commands.h"
#include "commands/button_commands.h"
#include "commands/anim_commands.h"
#include "commands/command_entry.h"
#include "commands/frame_commands.h"
#include "commands/input_commands.h"
#include "commands/lookahead_commands.h"
#include "commands/play_mode_commands.h"
#include "commands/save_commands.h"
#include "commands/save_snapshot_commands.h"
#include "commands/message_commands.h"
#include "commands/screen_commands.h"
#include "commands/script_loading_commands.h"
#include "commands/settings_commands.h"
#include "commands/shell_commands.h"
#include "commands/sound_commands.h"
#include "commands/sprite_commands.h"
#include "commands/sprite_property_commands.h"
#include "commands/sprite_tween_commands.h"
#include "commands/text_sprite_commands.h"
#include "commands/window_commands.h"
#include "core/crc.h"
#include "script_runtime/base_library.h"
#include "script_runtime/file_commands.h"
#include "script_runtime/squirrel/squirrel_exports.h"

namespace {

// One table of rows feeds three script languages: each row pairs a command name with its entry
// points, and the register functions below walk the rows to fill the own script's hash map, the
// Squirrel VM and the Lua globals. COMMAND builds a row for all three. The body is a template
// argument, so each command gets entry functions of its own and no lookup is needed at call time.
// COMMAND(sp_gxy, bodySpGxy, 2) gives the name "sp_gxy", ownScriptEntry<bodySpGxy>,
// luaEntry<bodySpGxy, 2>, squirrelEntry<bodySpGxy, 2> and the count 2.
#define COMMAND(name, body, results) \
  CommandEntry { #name, ownScriptEntry<body>, luaEntry<body, results>, squirrelEntry<body, results>, results }
// Here the handler goes into the row as it stands, so it must already have the CommandHandler
// type; a body taking a ScriptContext needs the next macro instead. The two null pointers keep the
// command out of Squirrel and Lua, because both register functions test for them. The result count
// of 0 has no Lua or Squirrel entry to serve.
#define OWN_ONLY(name, handler) \
  CommandEntry { #name, handler, nullptr, nullptr, 0 }
// Differs from OWN_ONLY in wrapping the body with ownScriptEntry, as COMMAND does. A command can
// therefore be written as an ordinary body and still be kept from the other two languages. Turning
// such a row into a COMMAND row would make the command callable from Lua and Squirrel as well,
// with a result count to choose.
#define OWN_ONLY_BODY(name, body) \
  CommandEntry { #name, ownScriptEntry<body>, nullptr, nullptr, 0 }

// To add a command, add a row here: the three register functions and commandTable take their
// bounds from the array, so no count has to be kept in step. The name is what scripts call, while
// the body is found by the compiler, so renaming a body is harmless but renaming a row breaks
// scripts that use the old name. The last argument counts results, not arguments: getBtn reads its
// button from position 1, writes one value to position 2 and is listed with 1. Block headings
// recur because rows stand in registration order rather than being grouped by topic.
const CommandEntry kCommands[] = {
    // Message commands
    OWN_ONLY(getTag, cmdGetTag),
    COMMAND(n, bodyN, 0),
    COMMAND(i, bodyI, 0),
    COMMAND(setMessCreate, bodySetMessCreate, 0),
    COMMAND(setMessLine, bodySetMessLine, 0),
    COMMAND(setMessIndent, bodySetMessIndent, 0),
    COMMAND(setMessXY, bodySetMessXY, 0),
    COMMAND(setMessSXY, bodySetMessSXY, 0),
    COMMAND(setMessWH, bodySetMessWH, 0),
    COMMAND(setMessLog, bodySetMessLog, 0),
    COMMAND(setMessSpeed, bodySetMessSpeed, 0),
    COMMAND(getMessSpeed, bodyGetMessSpeed, 1),
    COMMAND(getMessLast, bodyGetMessLast, 2),
    COMMAND(setAutoWait, bodySetAutoWait, 0),
    COMMAND(getAutoWait, bodyGetAutoWait, 1),
    COMMAND(formatMess, bodyFormatMess, 0),
    COMMAND(clearMess, bodyClearMess, 0),
    COMMAND(clearMess2, bodyClearMess2, 0),
    COMMAND(resetMess, bodyResetMess, 0),
    COMMAND(addFontFile, bodyAddFontFile, 0),
    COMMAND(setFontFile, bodySetFontFile, 0),
    COMMAND(getFontFile, bodyGetFontFile, 1),
    COMMAND(setFontStyle, bodySetFontStyle, 0),
    COMMAND(getFontStyle, bodyGetFontStyle, 1),
    COMMAND(setFontColor, bodySetFontColor, 0),
    COMMAND(setFontColor2, bodySetFontColor2, 0),
    COMMAND(setFontColor3, bodySetFontColor3, 0),
    COMMAND(getFontListNum, bodyGetFontListNum, 1),
    COMMAND(getFontListStr, bodyGetFontListStr, 1),
    COMMAND(preMessGosub, bodyPreMessGosub, 0),
    COMMAND(sufMessGosub, bodySufMessGosub, 0),
    COMMAND(formatMessDraw, bodyFormatMessDraw, 0),
    COMMAND(setMessDraw, bodySetMessDraw, 1),
    COMMAND(endMessDraw, bodyEndMessDraw, 0),
    COMMAND(getAlreadyReadFlag, bodyGetAlreadyReadFlag, 2),
    COMMAND(getAlreadyRead, bodyGetAlreadyRead, 1),
    COMMAND(getPage, bodyGetPage, 1),
    COMMAND(setWindowVisible, bodySetWindowVisible, 0),
    COMMAND(getWindowVisible, bodyGetWindowVisible, 1),
    // Play-mode commands
    COMMAND(setAuto, bodySetAuto, 0),
    COMMAND(setSkip, bodySetSkip, 0),
    COMMAND(setJump, bodySetJump, 0),
    COMMAND(stopMode, bodyStopMode, 0),
    COMMAND(getMode, bodyGetMode, 1),
    COMMAND(getSkip, bodyGetSkip, 1),
    // Backlog commands
    COMMAND(setLog, bodySetLog, 0),
    COMMAND(getLog, bodyGetLog, 1),
    COMMAND(getLogLine, bodyGetLogLine, 1),
    COMMAND(getSaveLog, bodyGetSaveLog, 1),
    COMMAND(setSaveFlag, bodySetSaveFlag, 0),
    COMMAND(setTagLog, bodySetTagLog, 0),
    COMMAND(getTagLog, bodyGetTagLog, 1),
    COMMAND(getImgLog, bodyGetImgLog, 1),
    COMMAND(getLogCount, bodyGetLogCount, 1),
    // Settings commands
    COMMAND(getGameName, bodyGetGameName, 1),
    COMMAND(setWindowText, bodySetWindowText, 0),
    COMMAND(getScreenRate, bodyGetScreenRate, 1),
    COMMAND(getScreenWidth, bodyGetScreenWidth, 1),
    COMMAND(getScreenHeight, bodyGetScreenHeight, 1),
    COMMAND(setWallPaper, bodySetWallPaper, 0),
    COMMAND(getWallPaper, bodyGetWallPaper, 1),
    COMMAND(setCursor, bodySetCursor, 0),
    COMMAND(getCursor, bodyGetCursor, 1),
    COMMAND(setConfirmDialog, bodySetConfirmDialog, 0),
    COMMAND(getConfirmDialog, bodyGetConfirmDialog, 1),
    COMMAND(setMultiSample, bodySetMultiSample, 0),
    COMMAND(getMultiSample, bodyGetMultiSample, 1),
    COMMAND(setFullScreen, bodySetFullScreen, 0),
    COMMAND(getFullScreen, bodyGetFullScreen, 1),
    COMMAND(setScreenAspect, bodySetScreenAspect, 0),
    COMMAND(getScreenAspect, bodyGetScreenAspect, 1),
    COMMAND(getScreenAspect2, bodyGetScreenAspect2, 1),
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
    COMMAND(setMasterVolume, bodySetMasterVolume, 0),
    COMMAND(getMasterVolume, bodyGetMasterVolume, 1),
    COMMAND(setMasterMute, bodySetMasterMute, 0),
    COMMAND(getMasterMute, bodyGetMasterMute, 1),
    COMMAND(setBgmVolume, bodySetBgmVolume, 0),
    COMMAND(getBgmVolume, bodyGetBgmVolume, 1),
    COMMAND(setBgmMute, bodySetBgmMute, 0),
    COMMAND(getBgmMute, bodyGetBgmMute, 1),
    COMMAND(setSeVolume, bodySetSeVolume, 0),
    COMMAND(getSeVolume, bodyGetSeVolume, 1),
    COMMAND(setSeMute, bodySetSeMute, 0),
    COMMAND(getSeMute, bodyGetSeMute, 1),
    COMMAND(setSysSeVolume, bodySetSysSeVolume, 0),
    COMMAND(getSysSeVolume, bodyGetSysSeVolume, 1),
    COMMAND(setSysSeMute, bodySetSysSeMute, 0),
    COMMAND(getSysSeMute, bodyGetSysSeMute, 1),
    COMMAND(setVoVolume, bodySetVoVolume, 0),
    COMMAND(getVoVolume, bodyGetVoVolume, 1),
    COMMAND(setVoMute, bodySetVoMute, 0),
    COMMAND(getVoMute, bodyGetVoMute, 1),
    COMMAND(setSysVoVolume, bodySetSysVoVolume, 0),
    COMMAND(getSysVoVolume, bodyGetSysVoVolume, 1),
    COMMAND(setSysVoMute, bodySetSysVoMute, 0),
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
    COMMAND(makeSave, bodyMakeSave, 0),
    COMMAND(clearSave, bodyClearSave, 0),
    COMMAND(pushSave, bodyPushSave, 0),
    COMMAND(saveSave, bodySaveSave, 0),
    COMMAND(loadSave, bodyLoadSave, 0),
    COMMAND(popSave, bodyPopSave, 0),
    COMMAND(setSaveText, bodySetSaveText, 0),
    COMMAND(getSaveText, bodyGetSaveText, 1),
    COMMAND(loadSaveText, bodyLoadSaveText, 1),
    COMMAND(existSave, bodyExistSave, 1),
    COMMAND(deleteSave, bodyDeleteSave, 1),
    COMMAND(getSaveTime, bodyGetSaveTime, 1),
    COMMAND(getSaveNew, bodyGetSaveNew, 1),
    COMMAND(setSaveProtect, bodySetSaveProtect, 0),
    COMMAND(getSaveProtect, bodyGetSaveProtect, 1),
    COMMAND(setScreenShot, bodySetScreenShot, 0),
    COMMAND(saveScreenShot, bodySaveScreenShot, 0),
    // System and input commands
    COMMAND(getCurrentDirectory, bodyGetCurrentDirectory, 1),
    // Settings commands
    COMMAND(loadSetting, bodyLoadSetting, 0),
    // System and input commands
    COMMAND(screen, bodyScreen, 0),
    COMMAND(shellExecute, bodyShellExecute, 1),
    COMMAND(setClipboard, bodySetClipboard, 0),
    COMMAND(findText, bodyFindText, 0),
    COMMAND(setCursorPos, bodySetCursorPos, 0),
    COMMAND(getCursorPos, bodyGetCursorPos, 2),
    COMMAND(getPushKey, bodyGetPushKey, 1),
    COMMAND(getStartTime, bodyGetStartTime, 1),
    COMMAND(getTotalTime, bodyGetTotalTime, 1),
    COMMAND(getTimer, bodyGetTimer, 1),
    COMMAND(timeGetTime, bodyTimeGetTime, 1),
    COMMAND(sleep, bodySleep, 0),
    // Lookahead commands
    COMMAND(lookahead_set, bodyLookaheadSet, 0),
    COMMAND(lookahead_stop, bodyLookaheadStop, 0),
    COMMAND(lookahead, bodyLookahead, 0),
    COMMAND(lookahead2, bodyLookahead2, 0),
    // System and input commands, then the lookahead family's effect
    COMMAND(fresh, bodyFresh, 0),
    COMMAND(draw, bodyDraw, 0),
    COMMAND(draw2, bodyDraw2, 0),
    COMMAND(draw3, bodyDraw3, 0),
    COMMAND(effect, bodyEffect, 0),
    // Button commands
    COMMAND(existStretch, bodyExistStretch, 1),
    COMMAND(setBtn, bodySetBtn, 0),
    COMMAND(setBtnRect, bodySetBtnRect, 0),
    COMMAND(getBtn, bodyGetBtn, 1),
    COMMAND(setBtnTool, bodySetBtnTool, 0),
    COMMAND(eraseBtn, bodyEraseBtn, 0),
    COMMAND(clearBtn, bodyClearBtn, 0),
    COMMAND(getBtnNow, bodyGetBtnNow, 1),
    COMMAND(setBtnNow, bodySetBtnNow, 0),
    // System and input commands
    COMMAND(eventWait, bodyEventWait, 3),
    COMMAND(eventWaitPT, bodyEventWaitPT, 3),
    COMMAND(eventWaitDD, bodyEventWaitDD, 4),
    COMMAND(eventWaitPD, bodyEventWaitPD, 4),
    // Sprite and screen commands
    COMMAND(setPosition, bodySetPosition, 0),
    COMMAND(sp, bodySp, 0),
    COMMAND(sp_cut, bodySpCut, 0),
    COMMAND(sp_st, bodySpSt, 0),
    COMMAND(sp_mask, bodySpMask, 0),
    COMMAND(spg, bodySpg, 0),
    COMMAND(sp_g, bodySpG, 0),
    COMMAND(sp_d, bodySpD, 0),
    COMMAND(sp_dx, bodySpDx, 0),
    COMMAND(ssp_set, bodySspSet, 0),
    COMMAND(ssp, bodySsp, 0),
    COMMAND(ssp_reset, bodySspReset, 0),
    COMMAND(ssp_draw, bodySspDraw, 0),
    COMMAND(logsp, bodyLogsp, 0),
    COMMAND(logsp_reset, bodyLogspReset, 0),
    COMMAND(sp_b, bodySpB, 0),
    COMMAND(sp_o, bodySpO, 0),
    COMMAND(sp_cxy, bodySpCxy, 0),
    COMMAND(sp_x, bodySpX, 0),
    COMMAND(sp_y, bodySpY, 0),
    COMMAND(sp_xy, bodySpXy, 0),
    COMMAND(sp_a, bodySpA, 0),
    COMMAND(sp_w, bodySpW, 0),
    COMMAND(sp_h, bodySpH, 0),
    COMMAND(sp_wh, bodySpWh, 0),
    COMMAND(sp_rx, bodySpRx, 0),
    COMMAND(sp_ry, bodySpRy, 0),
    COMMAND(sp_rz, bodySpRz, 0),
    COMMAND(sp_rxyz, bodySpRxyz, 0),
    COMMAND(sp_l, bodySpL, 0),
    COMMAND(sp_c, bodySpC, 0),
    COMMAND(sp_ref, bodySpRef, 0),
    COMMAND(sp_exist, bodySpExist, 1),
    COMMAND(sp_gixy, bodySpGixy, 2),
    COMMAND(sp_giwh, bodySpGiwh, 2),
    COMMAND(sp_gsz, bodySpGsz, 2),
    COMMAND(sp_gxy, bodySpGxy, 2),
    COMMAND(sp_ga, bodySpGa, 1),
    COMMAND(sp_gwh, bodySpGwh, 2),
    COMMAND(sp_go, bodySpGo, 1),
    COMMAND(sp_gcl, bodySpGcl, 1),
    COMMAND(sp_gn, bodySpGn, 1),
    COMMAND(sp_neg, bodySpNeg, 0),
    COMMAND(sp_gray, bodySpGray, 0),
    COMMAND(sp_rot, bodySpRot, 0),
    COMMAND(sp_bc, bodySpBc, 0),
    COMMAND(sp_color, bodySpColor, 0),
    COMMAND(sp_hsl, bodySpHsl, 0),
    COMMAND(sp_blur, bodySpBlur, 0),
    COMMAND(sp_mosaic, bodySpMosaic, 0),
    COMMAND(sp_reload, bodySpReload, 0),
    COMMAND(theora_create, bodyTheoraCreate, 0),
    COMMAND(sp_ani, bodySpAni, 0),
    COMMAND(sp_ax, bodySpAx, 0),
    COMMAND(sp_ay, bodySpAy, 0),
    COMMAND(sp_axy, bodySpAxy, 0),
    COMMAND(sp_aa, bodySpAa, 0),
    COMMAND(sp_axya, bodySpAxya, 0),
    COMMAND(sp_aw, bodySpAw, 0),
    COMMAND(sp_ah, bodySpAh, 0),
    COMMAND(sp_awh, bodySpAwh, 0),
    COMMAND(sp_arx, bodySpArx, 0),
    COMMAND(sp_ary, bodySpAry, 0),
    COMMAND(sp_arz, bodySpArz, 0),
    COMMAND(sp_arxyz, bodySpArxyz, 0),
    COMMAND(sp_al, bodySpAl, 0),
    COMMAND(sp_ac, bodySpAc, 0),
    COMMAND(sp_am, bodySpAm, 0),
    COMMAND(sp_ae, bodySpAe, 0),
    COMMAND(sp_aex, bodySpAex, 0),
    COMMAND(sp_aey, bodySpAey, 0),
    COMMAND(sp_aexy, bodySpAexy, 0),
    COMMAND(sp_aew, bodySpAew, 0),
    COMMAND(sp_aeh, bodySpAeh, 0),
    COMMAND(sp_aewh, bodySpAewh, 0),
    COMMAND(sp_aerx, bodySpAerx, 0),
    COMMAND(sp_aery, bodySpAery, 0),
    COMMAND(sp_aerz, bodySpAerz, 0),
    COMMAND(sp_aerxyz, bodySpAerxyz, 0),
    COMMAND(sp_aea, bodySpAea, 0),
    COMMAND(sp_ael, bodySpAel, 0),
    COMMAND(sp_aec, bodySpAec, 0),
    COMMAND(sp_aem, bodySpAem, 0),
    COMMAND(sp_aes, bodySpAes, 0),
    COMMAND(sp_alv, bodySpAlv, 1),
    COMMAND(sp_qx, bodySpQx, 0),
    COMMAND(sp_qy, bodySpQy, 0),
    COMMAND(sc_qx, bodyScQx, 0),
    COMMAND(sc_qy, bodyScQy, 0),
    COMMAND(sc_x, bodyScX, 0),
    COMMAND(sc_y, bodyScY, 0),
    COMMAND(sc_xy, bodyScXy, 0),
    COMMAND(sc_w, bodyScW, 0),
    COMMAND(sc_h, bodyScH, 0),
    COMMAND(sc_wh, bodyScWh, 0),
    COMMAND(sc_mb, bodyScMb, 0),
    // Sound commands
    COMMAND(sd_create, bodySdCreate, 0),
    COMMAND(sd, bodySd, 0),
    COMMAND(sd_load, bodySdLoad, 0),
    COMMAND(sd_play, bodySdPlay, 0),
    COMMAND(sd_pause, bodySdPause, 0),
    COMMAND(sd_stop, bodySdStop, 0),
    COMMAND(sd_volume, bodySdVolume, 0),
    COMMAND(sd_volume2, bodySdVolume2, 0),
    COMMAND(sd_panpot, bodySdPanpot, 0),
    COMMAND(sd_status, bodySdStatus, 1),
    COMMAND(sd_getFile, bodySdGetFile, 1),
    COMMAND(sd_seekTime, bodySdSeekTime, 0),
    COMMAND(sd_nowTime, bodySdNowTime, 1),
    COMMAND(sd_totalTime, bodySdTotalTime, 1),
    COMMAND(sd_loopTime, bodySdLoopTime, 0),
    COMMAND(sd_seekSample, bodySdSeekSample, 0),
    COMMAND(sd_nowSample, bodySdNowSample, 1),
    COMMAND(sd_totalSample, bodySdTotalSample, 1),
    COMMAND(sd_loopSample, bodySdLoopSample, 0),
    // System and input commands
    COMMAND(existFile2, bodyExistFile2, 1),
    // Script-language loading commands
    COMMAND(loadLua, bodyLoadLua, 0),
    COMMAND(loadSqu, bodyLoadSqu, 0),
    // System and input commands
    OWN_ONLY_BODY(systemMessage, bodySystemMessage),
};

#undef COMMAND
#undef OWN_ONLY
#undef OWN_ONLY_BODY

}  // namespace

// Gives other code the same rows that the register functions use. The count is written without a
// test, so the caller must pass a valid pointer. Whoever walks the rows has to check luaEntry and
// squirrelEntry for null before using them, as getTag and systemMessage have neither; ownEntry is
// filled in by all three row macros.
const CommandEntry* commandTable(size_t* count) {
  *count = sizeof kCommands / sizeof kCommands[0];
  // The array has static storage, so the pointer stays valid for the whole run and the caller must
  // not free it. The rows are const and shared, not a copy.
  return kCommands;
}

// Fills the own script's dispatch map, whose keys are 32-bit hashes of the names and not the names
// themselves. A lookup must therefore hash the command word with the same crc32_hash. The map is
// not emptied here, so entries it already holds under other keys remain. Each row is entered
// without a test, since none of the row macros leaves ownEntry null.
void registerCommands(std::unordered_map<uint32_t, CommandHandler>& map) {
  // Has to come first: the loop below assigns over existing keys, so where a base command and an
  // engine command share a name the engine's handler is the one that stays. With the two steps
  // swapped, the outcome would depend on how the base library inserts its entries.
  registerBaseCommands(map);
  // operator[] adds a missing key and overwrites one that exists, without any report. Two rows
  // with the same name, or two different names with the same hash, would therefore leave just the
  // later row reachable from the own script. Lua and Squirrel are registered by the name itself,
  // so a hash collision would not show there. Check a new name against both cases.
  for (const CommandEntry& c : kCommands) map[crc32_hash(c.name)] = c.ownEntry;
}

// Offers the commands to the Squirrel VM by name. The result count is not passed along, because it
// is already compiled into squirrelEntry<body, results>; changing it in a row changes the entry
// function itself. The base library is not registered here, unlike in registerCommands.
void registerSquirrelCommands(HSQUIRRELVM v) {
  // Rows made by the own-script macros hold null here and are passed over, so this loop gives
  // Squirrel no getTag or systemMessage.
  for (const CommandEntry& c : kCommands)
    if (c.squirrelEntry) sq_register_func(v, c.name, c.squirrelEntry);
}

// Makes each command a global function of the Lua state. Globals are ordinary variables, so a
// script that assigns to a name such as draw or screen replaces the command for all code sharing
// those globals. For the same reason, a global that already has a command's name when this runs is
// overwritten. As in the Squirrel case, base commands are not added here.
void registerLuaCommands(lua_State* L) {
  // Every pass leaves the Lua stack at the height it found: one value is pushed and then popped,
  // so the length of the table does not matter and a single free slot is enough.
  for (const CommandEntry& c : kCommands) {
    // The test must stand before the push. A null function pointer would still become a callable
    // Lua value, and the first script to call it would jump to address zero. Skipping the row
    // means this loop defines no global for it.
    if (!c.luaEntry) continue;
    // The 0 means no upvalues: the entry needs no data attached to tell it which command it
    // serves, since its body and result count are fixed as template arguments.
    lua_pushcclosure(L, c.luaEntry, 0);
    // Pops the function just pushed and stores it under the command's name, so the two calls must
    // stay paired and in this order. Lua can raise an error here, for instance when memory runs
    // out; control then leaves the loop through Lua's own error handling and the remaining rows
    // stay unregistered.
    lua_setglobal(L, c.name);
  }
}
