// Bodies of the message commands: the message text objects and their style, the layout words,
// speeds and auto wait, the character reveal, the labels called around each message, the
// already-read state, the page and the message-window visibility.
#pragma once
#include <string>
#include <vector>

#include "script_runtime/script_binding.h"

// The face names getFontListNum filled (emptied with the interpreter state).
extern std::vector<std::string> g_vecFontList;

// The message text and ruby take the current font (the ruby at half size) and colours.
void applyMessageFont();
void applyMessageColours();

// getTag exists in the own script only and reads its argument text itself.
void cmdGetTag(const char* args, int length);

void bodyN(ScriptContext c);
void bodyI(ScriptContext c);
void bodySetMessCreate(ScriptContext c);
void bodySetMessLine(ScriptContext c);
void bodySetMessIndent(ScriptContext c);
void bodySetMessXY(ScriptContext c);
void bodySetMessSXY(ScriptContext c);
void bodySetMessWH(ScriptContext c);
void bodySetMessLog(ScriptContext c);
void bodySetMessSpeed(ScriptContext c);
void bodyGetMessSpeed(ScriptContext c);
void bodyGetMessLast(ScriptContext c);
void bodySetAutoWait(ScriptContext c);
void bodyGetAutoWait(ScriptContext c);
void bodyFormatMess(ScriptContext c);
void bodyClearMess(ScriptContext c);
void bodyClearMess2(ScriptContext c);
void bodyResetMess(ScriptContext c);
void bodyAddFontFile(ScriptContext c);
void bodySetFontFile(ScriptContext c);
void bodyGetFontFile(ScriptContext c);
void bodySetFontStyle(ScriptContext c);
void bodyGetFontStyle(ScriptContext c);
void bodySetFontColor(ScriptContext c);
void bodySetFontColor2(ScriptContext c);
void bodySetFontColor3(ScriptContext c);
void bodyGetFontListNum(ScriptContext c);
void bodyGetFontListStr(ScriptContext c);
void bodyPreMessGosub(ScriptContext c);
void bodySufMessGosub(ScriptContext c);
void bodyFormatMessDraw(ScriptContext c);
void bodySetMessDraw(ScriptContext c);
void bodyEndMessDraw(ScriptContext c);
void bodyGetAlreadyReadFlag(ScriptContext c);
void bodyGetAlreadyRead(ScriptContext c);
void bodyGetPage(ScriptContext c);
void bodySetWindowVisible(ScriptContext c);
void bodyGetWindowVisible(ScriptContext c);
