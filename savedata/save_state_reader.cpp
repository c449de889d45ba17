// The save-state reader: resets what a snapshot describes and rebuilds the engine from its lines.
// Saves are shared between players, so nothing in them is run: variables are read as literals
// and every path must stay inside the game.
#include "savedata/save_state.h"

#include <cstring>
#include <iterator>
#include <string>

#include "commands/backlog_state.h"
#include "commands/button_commands.h"
#include "commands/message_commands.h"
#include "commands/sound_commands.h"
#include "commands/text_sprite_commands.h"
#include "core/convert.h"
#include "core/crc.h"
#include "core/sjis.h"
#include "display/engine_hooks.h"
#include "display/sprite_drawing.h"
#include "savedata/quoted_text.h"
#include "savedata/save_backlog_restore.h"
#include "savedata/save_line_layouts.h"
#include "savedata/save_sprite_restore.h"
#include "savedata/save_state_text.h"
#include "script_runtime/script_state.h"
#include "script_runtime/variables.h"
#include "sound/sound_channel.h"
#include "sprite/anim_stream.h"
#include "sprite/message_layout.h"
#include "sprite/quake.h"
#include "sprite/sprite_motion.h"
#include "sprite/sprite_slots.h"
#include "sprite/text_object.h"
#include "sprite/text_sprite.h"

namespace {

constexpr int kGameSoundChannels = 10;  // 0 (movies) to 9; system sounds and voices play on
constexpr int kSoundFadeInMs = 1000;
constexpr int32_t kSettingSpeed = 0x10000;      // "the setting's value" in the speed words
constexpr uint32_t kSettingFont = 0x1000000;    // the same in the font words
constexpr int kCallIfStates = 8;

bool isVariableName(const std::string& name) {
  if (name.size() < 3 || name.compare(0, 2, "g_") != 0) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (isSjisLead(name[i]) && i + 1 < name.size()) {
      ++i;
      continue;
    }
    if (!isCharClass(kClassName, name[i])) return false;
  }
  return true;
}

bool isDecimalLiteral(std::string_view text) {
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// "name=value" split at its first '=', both trimmed; false without an accepted name.
bool splitItem(const std::string& item, std::string& name, std::string& value) {
  const size_t equals = item.find('=');
  if (equals == std::string::npos) return false;
  name = std::string(trimBlanks(std::string_view(item).substr(0, equals)));
  value = std::string(trimBlanks(std::string_view(item).substr(equals + 1)));
  return isVariableName(name);
}

// ---- Reset ----

void resetMessageWords() {
  g_strMessText.clearTextChars();
  g_strMessRuby.clearTextChars();
  g_nWindowVisible = 0;
  g_nMessLine = 0;
  g_aModeState[0] = g_aModeState[1] = g_aModeState[2] = 0;
  g_aModeState[3] = 1;
  g_nRestoreMode = 0;
  g_nPageState = 0;
  g_nTextOffset = 0;
  g_nMessColumn = 0;
  g_nMessWrapIndent = 0;
  g_nPageCount = 0;
  g_dwAutoAdvanceTime = 0;
}

void resetCallsAndLoops() {
  g_vecForLoop.clear();
  g_nForDepth = 0;
  g_nEndOfLine = 0;
  g_bSkip = 0;
  g_aIfState.assign(kCallIfStates, 0);
  g_vecCallStack.clear();
  g_vecCallScript.clear();
  g_nCallDepth = 0;
  g_nCallForCount = 0;
}

template <typename Map>
void eraseSavedNames(Map& map) {
  for (auto it = map.begin(); it != map.end();)
    it = it->first.compare(0, 2, "g_") == 0 ? map.erase(it) : std::next(it);
}

// Every saved sprite goes; a sprite marked not to be saved stays as it is. A sprite whose only
// buffer is the second (loaded, not yet shown) is judged by that one, so it is not left behind
// in a zeroed slot.
void resetSprites() {
  for (int n = 0; n < kSpriteCount; ++n) {
    SpriteSlot& slot = g_aSpriteSlot[n];
    Sprite** judged = *spriteBuffer(n, 0) ? spriteBuffer(n, 0) : spriteBuffer(n, 1);
    if (*judged && ((*judged)->attributes & kSpriteNotSaved)) continue;
    if (*judged) {
      const int group = (*judged)->group;
      destroySprite(spriteBuffer(n, 0));
      destroySprite(spriteBuffer(n, 1));
      unlinkSpriteLayer(n, group);
      rememberSpriteText(&slot, "");
    }
    std::memset(static_cast<void*>(&slot), 0, sizeof slot);
  }
}

void resetScreen() {
  resetScreenQuake();
  g_nScreenQuakeTarget = 0;
  resetScreenView();
}

void resetEngine() {
  g_strSaveSnapshot.clear();
  resetMessageWords();
  forgetButtonMap();
  resetCallsAndLoops();
  clearPendingSounds();
  for (int n = 0; n < kSpriteCount; ++n)
    if (g_aSpriteSlot[n].motionMask != 0)
      finishSpriteMotionAll(frontSprite(n), backSprite(n), &g_aSpriteSlot[n], n);
  clearSpriteMotions();
  g_setSpriteQuake.clear();
  clearAnimStreams();
  eraseSavedNames(g_mapIntVar);
  eraseSavedNames(g_mapStringVar);
  for (int c = 0; c < kGameSoundChannels; ++c) g_aSoundChannel[c].stopSound(0);
  resetSprites();
  resetScreen();
}

// ---- Read steps ----

void readScreenQuake(const SaveText& save) {
  if (!save.has("ScQ")) return;
  const SaveValues v = save.values("ScQ");
  g_nScreenQuakeTarget = int(v.udec(0));
  QuakeChannel* axes[2] = {&g_screenQuakeX, &g_screenQuakeY};
  for (size_t a = 0; a < 2; ++a) {
    QuakeChannel& q = *axes[a];
    q.amplitude = v.dec(1 + a);
    q.count = v.dec(3 + a);
    q.easing = v.dec(5 + a);
    q.start = v.udec(7 + a);  // elapsed until the times are restored
    q.period = v.udec(9 + a);
    q.offset = v.real(11 + a);
  }
  const int x = v.dec(13), y = v.dec(14);
  g_pfnScreenQuakeX = x == 1 ? stepScreenQuakeX : x == 2 ? stepScreenQuakeX2 : nullptr;
  g_pfnScreenQuakeY = y == 1 ? stepScreenQuakeY : y == 2 ? stepScreenQuakeY2 : nullptr;
}

void readScreenView(const SaveText& save) {
  if (!save.has("ScXYWH")) return;
  const SaveValues v = save.values("ScXYWH");
  for (size_t i = 0; i < 4; ++i) {
    ScreenTween& t = g_aScreenTween[i];
    t.easing = v.dec(i);
    t.start = v.udec(4 + i);
    t.duration = v.udec(8 + i);
    t.startValue = v.dec(12 + i);
    t.change = v.dec(16 + i);
    t.value[0] = t.value[1] = v.real(20 + i);
  }
}

void readMessageWords(const SaveText& save) {
  if (!save.has("Massage")) return;
  const SaveValues v = save.values("Massage");
  if (v.dec(0) != kSettingSpeed) g_nCurTextSpeed = v.dec(0);
  if (v.dec(1) != kSettingSpeed) g_nCurAutoWait = v.dec(1);
  g_nMessLineEnd = v.dec(2);
  g_nMessBlankLineEnd = v.dec(3);
  g_nMessBracketIndent = v.dec(4);
  g_nMessIndent = v.dec(5);
  // Indexes into the page ring: a value outside it would reach past the arrays.
  const int position = v.dec(6), count = v.dec(7);
  g_nBacklogPos = position >= 0 && position < kBacklogPages ? position : 0;
  g_nLogCount = count >= 0 && count <= kBacklogPages ? count : 0;
  g_nSaveStackDepth = v.dec(8);
  g_nSaveFlag = 1;
}

void readFonts(const SaveText& save) {
  if (!save.has("Font")) return;
  const SaveValues v = save.values("Font");
  if (!v.text(0).empty()) copySlotText(g_szCurFontFile, sizeof g_szCurFontFile, v.text(0));
  if (v.hex(1) != kSettingFont) g_nCurFontStyle = int(v.hex(1));
  uint32_t* colours[3] = {&g_nCurFontColor1, &g_nCurFontColor2, &g_nCurFontColor3};
  for (size_t i = 0; i < 3; ++i)
    if (v.hex(2 + i) != kSettingFont) *colours[i] = v.hex(2 + i);
  TextSpriteStyle& style = g_textSpriteStyle;
  copySlotText(style.face, sizeof style.face, v.text(5));
  style.style = int32_t(v.hex(6));
  for (size_t i = 0; i < 3; ++i) style.color[i] = v.hex(7 + i);
  if (isSavedFontSize(v.dec(10))) style.size = v.dec(10);
}

void readWindow(const SaveText& save) {
  if (!save.has("Window")) return;
  const SaveValues v = save.values("Window");
  int* words[] = {&g_nMessX,        &g_nMessY,        &g_nMessSpare,   &g_nMessFontSize,   &g_nMessLineHeight,
                  &g_nMessCharGap,  &g_nMessLineGap,  &g_nMessWidth,   &g_nMessHeight,     &g_nLogFontSize,
                  &g_nLogLineHeight, &g_nLogCharGap,  &g_nLogLineGap,  &g_nLogWidth,       &g_nLogHeight};
  const int messageSize = g_nMessFontSize, logSize = g_nLogFontSize;
  for (size_t i = 0; i < sizeof words / sizeof words[0]; ++i) *words[i] = v.dec(i);
  if (!isSavedFontSize(g_nMessFontSize)) g_nMessFontSize = messageSize;
  if (!isSavedFontSize(g_nLogFontSize)) g_nLogFontSize = logSize;
  // A log width of 0 is a game that never ran setMessLog, saved before the layout had its defaults.
  if (g_nLogWidth == 0) resetLogLayout();
}

void applyFonts() {
  for (CString* t : {&g_strMessText, &g_strMessRuby}) {
    t->baseX = g_nMessX;
    t->baseY = g_nMessY;
  }
  applyMessageFont();
  applyMessageColours();
  applyTextSpriteStyle();
}

// The text of a "String" item: quoted runs as the writer puts them, or one pair of apostrophes
// around the whole text as older saves hold it. False for anything else.
bool readSavedText(const std::string& value, std::string& text) {
  if (parseQuotedTexts(value, text)) return true;
  if (value.size() < 2 || value.front() != '\'' || value.back() != '\'') return false;
  text = value.substr(1, value.size() - 2);
  return true;
}

// Items "name=number" and "name=" with a quoted text taken as literals, for "g_" names only.
void readVariables(const SaveText& save) {
  std::string name, value, text;
  const SaveValues ints = save.values("Integer");
  for (size_t i = 0; i < ints.size(); ++i)
    if (splitItem(ints.text(i), name, value) && isDecimalLiteral(value)) g_mapIntVar[name] = atoi10(value.c_str());
  const SaveValues strings = save.values("String");
  for (size_t i = 0; i < strings.size(); ++i)
    if (splitItem(strings.text(i), name, value) && readSavedText(value, text)) g_mapStringVar[name] = text;
}

void readPosition(const SaveText& save, int preferFile2) {
  g_szScriptName[0] = '\0';
  g_idSlot2Script = 0;
  const char* first = preferFile2 == 1 ? "File2" : "File";
  const char* other = preferFile2 == 1 ? "File" : "File2";
  const char* key = save.has(first) ? first : save.has(other) ? other : nullptr;
  if (!key) {
    g_nScriptRequest = 1;
    return;
  }
  const SaveValues v = save.values(key);
  g_idSlot2Script = v.base32(0);
  auto known = g_mapScriptName.find(g_idSlot2Script);
  if (known == g_mapScriptName.end() || g_idSlot2Script == g_idStartScript) {
    g_nScriptRequest = 1;
  } else if (g_idSlot2Script == g_idSecondScript) {
    // The two scripts loaded at start resume in their own slots, as a jump to them does.
    g_nScriptRequest = 2;
  } else {
    g_nScriptRequest = 4;
    copySlotText(g_szScriptName, sizeof g_szScriptName, known->second);
  }
  // The main loop indexes the script's lines with it: a negative line would reach before them.
  const int line = v.dec(1);
  g_nScriptLine = line < 0 ? 0 : line;
}

// A start that was waiting when the save was taken waits out the rest of its delay.
void queueSavedSound(int c, const std::string& file, const SaveLine& v, int64_t delay) {
  PendingSound p;
  copySlotText(p.fileName, sizeof p.fileName, file);
  p.startTime = getTime() + uint32_t(delay);
  p.fade = int32_t(v.number(kSoundFade));
  p.volume = int8_t(v.number(kSoundVolume));
  p.pan = int8_t(v.number(kSoundPan));
  p.loops = int8_t(v.number(kSoundLoops));
  p.start = int32_t(v.number(kSoundStart));
  g_mapPendingSound[c] = p;
}

void readSounds(const SaveText& save) {
  for (int c = 1; c < kGameSoundChannels; ++c) {
    const SaveLine v(save, "Sound" + std::to_string(c), kSoundLine);
    if (!v.exists()) continue;
    const std::string& file = v.text(kSoundFile);
    if (!isSafeSavePath(file)) continue;
    SoundChannel& channel = g_aSoundChannel[c];
    channel.setVolume2(int8_t(v.number(kSoundVolume2)), 0);
    if (const int64_t delay = v.number(kSoundDelay); delay > 0) {
      queueSavedSound(c, file, v, delay);
      continue;
    }
    if (!channel.openSound(file.c_str(), 0, 0)) continue;
    channel.setVolume(int8_t(v.number(kSoundVolume)), 0);
    channel.setPan(int8_t(v.number(kSoundPan)), 0);
    if (v.number(kSoundLoopSet) == 1) {
      ScriptLoopPoints loop;
      loop.set = true;
      for (size_t i = 0; i < 3; ++i) loop.points[i] = int32_t(v.number(kSoundLoopFirst + i));
      channel.setScriptLoopPoints(loop);
    }
    const int loops = int8_t(v.number(kSoundLoops));
    // A paused sound stays paused where it stood; the others start again, fading in.
    if (const int64_t pausedAt = v.number(kSoundPausedAt); pausedAt > 0)
      channel.holdPaused(loops, int32_t(pausedAt));
    else
      channel.playSound(loops, kSoundFadeInMs, g_nHardwareSound != 0 ? int32_t(v.number(kSoundStart)) : 0);
  }
}

// The saved elapsed times become start times of the present clock.
void restoreTimes(uint32_t now) {
  for (QuakeChannel* q : {&g_screenQuakeX, &g_screenQuakeY})
    if (q->start != 0) q->start = now - q->start;
  for (int n : g_setSpriteQuake) {
    if (n < 0 || n >= kSpriteCount) continue;
    for (uint32_t& start : g_aSpriteSlot[n].quakeStart)
      if (start != 0) start = now - start;
  }
}

}  // namespace

void readSaveState(const char* text, size_t length, int preferFile2) {
  const SaveText save(text ? text : "", text ? length : 0);
  resetEngine();
  readScreenQuake(save);
  readScreenView(save);
  // Page pictures are drawn from the backlog, and log texts in the log's layout: both come first.
  restoreSavedBacklog(save);
  readWindow(save);
  for (int n = 0; n < kSpriteCount; ++n)
    if (save.has("Image" + std::to_string(n))) restoreSavedSprite(n, save);
  readMessageWords(save);
  readFonts(save);
  applyFonts();
  readVariables(save);
  readPosition(save, preferFile2);
  if (save.has("Comment")) g_strSaveComment = save.rawValue("Comment");
  readSounds(save);
  const uint32_t now = getTime();
  restoreTimes(now);
  startRestoredMotions(now);
  g_nStatement = 0;
  g_nEndOfLine = 1;
  const uint32_t label = crc32_hash("load_lb");
  if (g_mapLabel.count(label)) g_nPendingLabel = label;
  g_bTextAlreadyRead = 1;
}
