// Message command bodies. Settings with a current value take (current, default): a negative
// current (an empty face) takes the stored setting, a default of 0 or more (a face) replaces it;
// the getters return the stored setting.
#include "commands/message_commands.h"

#include <cstring>
#include <string>

#include "commands/backlog_state.h"
#include "core/crc.h"
#include "core/error_report.h"
#include "core/sjis.h"
#include "display/engine_hooks.h"
#include "display/input.h"
#include "display/main_window.h"
#include "display/screen_modes.h"
#include "display/sprite_drawing.h"
#include "savedata/settings_store.h"
#include "script_runtime/control_flow.h"
#include "script_runtime/script_state.h"
#include "sprite/font_list.h"
#include "sprite/message_layout.h"
#include "sprite/message_reveal.h"
#include "sprite/sprite_slots.h"
#include "sprite/text_object.h"

// Runs the script commands that set up, style, page and reveal the message text. Most commands
// store their arguments in shared globals first and then push those globals to the two message
// objects, text and ruby, which are kept in step by loops or paired calls. Because setMessCreate
// builds its objects from the same globals, values set before it are picked up when it runs. Some
// commands only hand work on to the backlog or to the character reveal, and the getters write
// their answer back through the script binding.
std::vector<std::string> g_vecFontList;

namespace {

constexpr int kRubyStyleMask = ~kStyleAntialias;  // ruby is always drawn without anti-aliasing

// The message font size at the rendering resolution; the ruby gets half of it.
int messageSize() { return int(float(g_nMessFontSize) * g_fResolutionScale + 0.5f); }

// The order matters: the current value is taken from the stored one before the default replaces
// it. With 3 stored, arguments (-1, 5) leave 3 current and 5 stored, so the new default first
// shows at the next call with a negative current.
template <typename T>
void setCurrentAndDefault(ScriptContext c, T& current, T& stored) {
  const int now = argInt(c, 1), fallback = argInt(c, 2);
  current = now < 0 ? stored : T(now);
  if (fallback >= 0) stored = T(fallback);
}

void resetBothPositions() {
  for (CString* t : {&g_strMessText, &g_strMessRuby}) t->setTextPosition(0, 0);
}

// The key of "*label" when that label exists; 0 after "ラベルが存在しません".
uint32_t labelKey(ScriptContext c) {
  // The first character is dropped whatever it is, so "*start" is looked up by the key of "start".
  // Empty text is hashed as it stands, since substr(1) on an empty string would throw.
  std::string text(trimBlanks(argText(c, 1)));
  const uint32_t key = crc32Key(text.empty() ? text : text.substr(1));
  if (g_mapLabel.count(key)) return key;
  errorc(text + "ラベルが存在しません", 1);
  return 0;
}

void pageEnd() {
  endBacklogPage();
  g_nMessLine = 0;
  g_strMessText.clearTextChars();
  g_strMessRuby.clearTextChars();
}

}  // namespace

// Recomputes the size from the globals on every call. A font size of 25 at scale 1.5 gives 38 for
// the text and 38 >> 1 = 19 for the ruby.
void applyMessageFont() {
  const int size = messageSize();
  g_strMessText.setFont(g_szCurFontFile, size, g_nCurFontStyle);
  g_strMessRuby.setFont(g_szCurFontFile, size >> 1, g_nCurFontStyle & kRubyStyleMask);
}

// setTextColor takes all three colours together, so a command that changes one of them resends the
// other two unchanged.
void applyMessageColours() {
  for (CString* t : {&g_strMessText, &g_strMessRuby})
    t->setTextColor(g_nCurFontColor1, g_nCurFontColor2, g_nCurFontColor3);
}

void cmdGetTag(const char* args, int length) {
  setErrorCmd("getTag");
  const char* tag = g_aBacklogTag[g_nBacklogPos];
  assignParams(args, length, tag, int(std::strlen(tag)), ',');
}

void bodyN(ScriptContext) { breakMessLine(); }

void bodyI(ScriptContext c) {
  setErrorCmd("i");
  g_nMessColumn = argInt(c, 1);
}

void bodySetMessCreate(ScriptContext c) {
  setErrorCmd("setMessCreate");
  const int textSlots = argInt(c, 1), rubySlots = argInt(c, 2);
  const int size = messageSize();
  const int use16 = g_nColorMode != 0;
  g_strMessText.Create(g_szCurFontFile, size, g_nCurFontStyle, textSlots, use16);
  g_strMessRuby.Create(g_szCurFontFile, size >> 1, g_nCurFontStyle, rubySlots, use16);
  g_strSpriteText.Create(g_szCurFontFile, size, g_nCurFontStyle, 0, use16);
  g_strSpriteRuby.Create(g_szCurFontFile, size >> 1, g_nCurFontStyle, 0, use16);
  // Newly created objects take the position kept in the globals, so a setMessXY made earlier still
  // counts.
  for (CString* t : {&g_strMessText, &g_strMessRuby}) {
    t->baseX = g_nMessX;
    t->baseY = g_nMessY;
  }
  // Must follow the Create calls: they give the message ruby the full style, and this takes the
  // anti-aliasing bit out again.
  applyMessageFont();
  applyMessageColours();
}

void bodySetMessLine(ScriptContext c) {
  setErrorCmd("setMessLine");
  g_nMessLineEnd = argInt(c, 1);
  // Bit 4 of this word decides whether clearMess2 may end a page while leaving its text on screen.
  g_nMessBlankLineEnd = argInt(c, 2);
}

void bodySetMessIndent(ScriptContext c) {
  setErrorCmd("setMessIndent");
  g_nMessBracketIndent = argInt(c, 1);
  g_nMessIndent = argInt(c, 2);
}

void bodySetMessXY(ScriptContext c) {
  setErrorCmd("setMessXY");
  g_nMessX = argInt(c, 1);
  g_nMessY = argInt(c, 2);
  for (CString* t : {&g_strMessText, &g_strMessRuby}) {
    t->baseX = g_nMessX;
    t->baseY = g_nMessY;
  }
  resetBothPositions();
}

void bodySetMessSXY(ScriptContext c) {
  setErrorCmd("setMessSXY");
  const int shift = argInt(c, 2);
  // The vertical shift is argument 2, and text and ruby share it so that they move together.
  g_strMessText.shiftY = g_strMessRuby.shiftY = shift;
  resetBothPositions();
}

void bodySetMessWH(ScriptContext c) {
  setErrorCmd("setMessWH");
  g_nMessWidth = argInt(c, 1);
  g_nMessHeight = argInt(c, 2);
  g_nMessFontSize = argInt(c, 3);
  g_nMessLineHeight = argInt(c, 4);
  g_nMessCharGap = argInt(c, 5);
  g_nMessLineGap = argInt(c, 6);
  // Only the font size has to reach the objects here, and it must be stored first because
  // messageSize() reads the global. The other words are just kept.
  applyMessageFont();
}

void bodySetMessLog(ScriptContext c) {
  setErrorCmd("setMessLog");
  // The stored width is 2 more than the argument: 600 is kept as 602.
  g_nLogWidth = argInt(c, 1) + 2;
  g_nLogHeight = argInt(c, 2);
  g_nLogFontSize = argInt(c, 3);
  g_nLogLineHeight = argInt(c, 4);
  g_nLogCharGap = argInt(c, 5);
  g_nLogLineGap = argInt(c, 6);
}

void bodySetMessSpeed(ScriptContext c) {
  setErrorCmd("setMessSpeed");
  setCurrentAndDefault(c, g_nCurTextSpeed, g_nTextSpeed);
}

void bodyGetMessSpeed(ScriptContext c) {
  setErrorCmd("getMessSpeed");
  g_scriptBinding.setInt(c, 1, g_nTextSpeed);
}

void bodyGetMessLast(ScriptContext c) {
  setErrorCmd("getMessLast");
  int x = 0, y = 0;
  g_strMessText.getTextEnd(&x, &y);
  // The list has to be started before the two appends, which fill it as x, then y.
  g_scriptBinding.newList(c);
  appendInt(c, 1, x);
  appendInt(c, 2, y);
}

void bodySetAutoWait(ScriptContext c) {
  setErrorCmd("setAutoWait");
  setCurrentAndDefault(c, g_nCurAutoWait, g_nAutoWait);
}

void bodyGetAutoWait(ScriptContext c) {
  setErrorCmd("getAutoWait");
  g_scriptBinding.setInt(c, 1, g_nAutoWait);
}

void bodyFormatMess(ScriptContext) {
  setErrorCmd("formatMess");
  formatBacklog();
}

void bodyClearMess(ScriptContext) {
  setErrorCmd("clearMess");
  pageEnd();
}

// Three cases. With bit 2 of the page state set, the page ends and its text is cleared. Otherwise,
// with bit 4 of g_nMessBlankLineEnd set (6 has it, 3 does not) and g_nPageCount not 0, only the
// backlog page ends. In the remaining case no page ends and just the auto-advance time is zeroed.
void bodyClearMess2(ScriptContext) {
  setErrorCmd("clearMess2");
  if (g_nPageState & 2) {
    pageEnd();
  } else if ((g_nMessBlankLineEnd & 4) && g_nPageCount != 0) {
    endBacklogPage();  // the text stays on screen; the next text goes to the next line
    ++g_nMessLine;
  } else {
    g_dwAutoAdvanceTime = 0;
  }
}

// Unlike clearMess, this ends no backlog page and leaves g_nMessLine as it is.
void bodyResetMess(ScriptContext) {
  setErrorCmd("resetMess");
  for (CString* t : {&g_strMessText, &g_strMessRuby}) {
    t->ReSetChar();
    t->setTextPosition(0, 0);
  }
}

void bodyAddFontFile(ScriptContext c) {
  setErrorCmd("addFontFile");
  g_strMessText.addPrivateFont(argText(c, 1).c_str());
}

void bodySetFontFile(ScriptContext c) {
  setErrorCmd("setFontFile");
  const std::string now = argText(c, 1), fallback = argText(c, 2);
  // Copies the whole destination size, so g_szFontFile must be at least as large as
  // g_szCurFontFile. It runs before the default is replaced: an empty face given with a new
  // default still takes the old default.
  if (now.empty()) std::memcpy(g_szCurFontFile, g_szFontFile, sizeof g_szCurFontFile);
  else copySlotText(g_szCurFontFile, sizeof g_szCurFontFile, now);
  if (!fallback.empty()) copySlotText(g_szFontFile, sizeof g_szFontFile, fallback);
  applyMessageFont();
}

void bodyGetFontFile(ScriptContext c) {
  setErrorCmd("getFontFile");
  g_scriptBinding.setString(c, 1, g_szFontFile);
}

// Restyles each object with the face and size it already has instead of going through
// applyMessageFont(), so only the style changes.
void bodySetFontStyle(ScriptContext c) {
  setErrorCmd("setFontStyle");
  setCurrentAndDefault(c, g_nCurFontStyle, g_nFontStyle);
  // Objects not created yet (size 0) only keep the values for setMessCreate.
  if (g_strMessText.fontSize != 0)
    g_strMessText.setFont(g_strMessText.faceName, g_strMessText.fontSize, g_nCurFontStyle);
  if (g_strMessRuby.fontSize != 0)
    g_strMessRuby.setFont(g_strMessRuby.faceName, g_strMessRuby.fontSize, g_nCurFontStyle & kRubyStyleMask);
}

void bodyGetFontStyle(ScriptContext c) {
  setErrorCmd("getFontStyle");
  g_scriptBinding.setInt(c, 1, g_nFontStyle);
}

void bodySetFontColor(ScriptContext c) {
  setErrorCmd("setFontColor");
  setCurrentAndDefault(c, g_nCurFontColor1, g_nFontColor1);
  applyMessageColours();
}

void bodySetFontColor2(ScriptContext c) {
  setErrorCmd("setFontColor2");
  setCurrentAndDefault(c, g_nCurFontColor2, g_nFontColor2);
  applyMessageColours();
}

void bodySetFontColor3(ScriptContext c) {
  setErrorCmd("setFontColor3");
  setCurrentAndDefault(c, g_nCurFontColor3, g_nFontColor3);
  applyMessageColours();
}

void bodyGetFontListNum(ScriptContext c) {
  setErrorCmd("getFontListNum");
  // Each call replaces the whole list, so indexes a script kept from an earlier call may name
  // other faces.
  g_vecFontList = listFontFaces(argInt(c, 1));
  g_scriptBinding.setInt(c, 2, int(g_vecFontList.size()));
}

void bodyGetFontListStr(ScriptContext c) {
  setErrorCmd("getFontListStr");
  const int index = argInt(c, 1);
  // With 3 faces the valid indexes are 0 to 2. Others, such as -1 or 3, give an empty string, as
  // does every index while the list is empty.
  const bool inside = index >= 0 && size_t(index) < g_vecFontList.size();
  g_scriptBinding.setString(c, 2, inside ? g_vecFontList[size_t(index)].c_str() : "");
}

void bodyPreMessGosub(ScriptContext c) {
  setErrorCmd("preMessGosub");
  // A label that does not exist is reported by labelKey() and leaves the earlier one in force.
  if (uint32_t key = labelKey(c)) g_nPreMessLabel = key;
}

void bodySufMessGosub(ScriptContext c) {
  setErrorCmd("sufMessGosub");
  if (uint32_t key = labelKey(c)) g_nSufMessLabel = key;
}

// The reveal is spread over three commands: this one starts it, setMessDraw advances it and
// returns the step's result to the script, and endMessDraw finishes it.
void bodyFormatMessDraw(ScriptContext) {
  setErrorCmd("formatMessDraw");
  startMessageReveal();
}

void bodySetMessDraw(ScriptContext c) {
  setErrorCmd("setMessDraw");
  g_scriptBinding.setInt(c, 1, stepMessageReveal());
}

void bodyEndMessDraw(ScriptContext) {
  setErrorCmd("endMessDraw");
  finishMessageReveal();
}

void bodyGetAlreadyReadFlag(ScriptContext c) {
  setErrorCmd("getAlreadyReadFlag");
  // Read text blocks and all text blocks over every script; both 0 without any record.
  int read = 0, blocks = 0;
  for (const auto& [id, flags] : g_mapScriptInfo)
    for (const auto& [line, flag] : flags) {
      ++blocks;
      // Any non-zero flag counts once: flags 0, 1 and 2 add 2 to read and 3 to blocks.
      read += flag ? 1 : 0;
    }
  g_scriptBinding.newList(c);
  appendInt(c, 1, read);
  appendInt(c, 2, blocks);
}

void bodyGetAlreadyRead(ScriptContext c) {
  setErrorCmd("getAlreadyRead");
  g_scriptBinding.setInt(c, 1, g_bTextAlreadyRead);
}

void bodyGetPage(ScriptContext c) {
  setErrorCmd("getPage");
  // Compares the whole word, whereas clearMess2 tests only bit 2: a state of 3 gives 0 here but
  // still ends the page there.
  g_scriptBinding.setInt(c, 1, g_nPageState == 2 ? 1 : 0);
}

// While this word is 0, the play modes refuse to start or toggle auto and skip. A mode already
// running is not stopped here.
void bodySetWindowVisible(ScriptContext c) {
  setErrorCmd("setWindowVisible");
  g_nWindowVisible = argInt(c, 1);
  if (g_nWindowVisible == 0) {
    hideButtonToolTip();  // the button help goes with the window
    g_tiToolTip.text.clear();
  }
}

void bodyGetWindowVisible(ScriptContext c) {
  setErrorCmd("getWindowVisible");
  g_scriptBinding.setInt(c, 1, g_nWindowVisible);
}
