// Bodies of the settings commands built so far: the stored settings read and changed by the game
// script, writing the settings and read-text files, and loadSetting, which chooses the base folder
// and reads them. Setters store the value only (the file is written by saveSetting and at exit).
#pragma once
#include "script_runtime/script_binding.h"

void bodyGetGameName(ScriptContext c);
// The game screen's width, and its height at that width (0 both before `screen`).
void bodyGetScreenWidth(ScriptContext c);
void bodyGetScreenHeight(ScriptContext c);
void bodySaveSetting(ScriptContext c);
void bodySaveAlready(ScriptContext c);
void bodyLoadSetting(ScriptContext c);
void bodyGetWallPaper(ScriptContext c);
void bodyGetCursor(ScriptContext c);
void bodySetConfirmDialog(ScriptContext c);
void bodyGetConfirmDialog(ScriptContext c);
void bodySetEffectSkip(ScriptContext c);
void bodySetEffectCancel(ScriptContext c);
void bodySetPointWait(ScriptContext c);
void bodySetWindowAlpha(ScriptContext c);
void bodySetMessageClick(ScriptContext c);
void bodySetMessageFade(ScriptContext c);
void bodySetAlreadyReadSkip(ScriptContext c);
void bodySetAlreadyReadAutoSkip(ScriptContext c);
void bodySetAlreadyReadMoment(ScriptContext c);
void bodySetSelectAutoMode(ScriptContext c);
void bodySetSelectSkipMode(ScriptContext c);
void bodySetVoiceCancel(ScriptContext c);
void bodySetVoiceWait(ScriptContext c);
void bodySetBgmVolDown(ScriptContext c);
void bodySetSeVolDown(ScriptContext c);
void bodyGetEffectSkip(ScriptContext c);
void bodyGetEffectCancel(ScriptContext c);
void bodyGetPointWait(ScriptContext c);
void bodyGetWindowAlpha(ScriptContext c);
void bodyGetMessageClick(ScriptContext c);
void bodyGetMessageFade(ScriptContext c);
void bodyGetAlreadyReadSkip(ScriptContext c);
void bodyGetAlreadyReadAutoSkip(ScriptContext c);
void bodyGetAlreadyReadMoment(ScriptContext c);
void bodyGetSelectAutoMode(ScriptContext c);
void bodyGetSelectSkipMode(ScriptContext c);
void bodyGetMasterVolume(ScriptContext c);
void bodyGetMasterMute(ScriptContext c);
void bodyGetBgmVolume(ScriptContext c);
void bodyGetBgmMute(ScriptContext c);
void bodyGetSeVolume(ScriptContext c);
void bodyGetSeMute(ScriptContext c);
void bodyGetSysSeVolume(ScriptContext c);
void bodyGetSysSeMute(ScriptContext c);
void bodyGetVoVolume(ScriptContext c);
void bodyGetVoMute(ScriptContext c);
void bodyGetSysVoVolume(ScriptContext c);
void bodyGetSysVoMute(ScriptContext c);
void bodyGetVoiceCancel(ScriptContext c);
void bodyGetVoiceWait(ScriptContext c);
void bodyGetBgmVolDown(ScriptContext c);
void bodyGetSeVolDown(ScriptContext c);
void bodyGetFullScreen(ScriptContext c);
void bodyGetScreenAspect(ScriptContext c);
// Setters with a further effect: the sound groups, the screen mode and aspect, the wallpaper,
// the cursor and multisampling.
void bodySetMasterVolume(ScriptContext c);
void bodySetMasterMute(ScriptContext c);
void bodySetBgmVolume(ScriptContext c);
void bodySetBgmMute(ScriptContext c);
void bodySetSeVolume(ScriptContext c);
void bodySetSeMute(ScriptContext c);
void bodySetSysSeVolume(ScriptContext c);
void bodySetSysSeMute(ScriptContext c);
void bodySetSysVoVolume(ScriptContext c);
void bodySetSysVoMute(ScriptContext c);
void bodySetVoVolume(ScriptContext c);
void bodySetVoMute(ScriptContext c);
void bodySetFullScreen(ScriptContext c);
void bodySetScreenAspect(ScriptContext c);
void bodyGetScreenAspect2(ScriptContext c);
void bodyGetScreenRate(ScriptContext c);
void bodySetWallPaper(ScriptContext c);
void bodySetCursor(ScriptContext c);
void bodySetMultiSample(ScriptContext c);
void bodyGetMultiSample(ScriptContext c);
