// The save-state text: makeSave and the blocks of one snapshot other than the sprites (screen
// shake and view, sounds, backlog pages, message and font words, "g_" variables, script position).
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "commands/backlog_state.h"
#include "commands/log_sprites.h"
#include "commands/sound_commands.h"
#include "core/convert.h"
#include "core/format_text.h"
#include "display/engine_hooks.h"
#include "savedata/quoted_text.h"
#include "savedata/save_line_layouts.h"
#include "savedata/save_state.h"
#include "savedata/save_state_lines.h"
#include "script_runtime/control_flow.h"
#include "script_runtime/script_state.h"
#include "script_runtime/variables.h"
#include "sound/sound_channel.h"
#include "sprite/message_layout.h"
#include "sprite/quake.h"
#include "sprite/sprite_slots.h"

std::string g_strSaveSnapshot;

namespace {

constexpr int kSavedSoundChannels = 9;  // channels 1..9; 0 (movie) and the system channels are not saved
constexpr int kUnchanged = 0x10000;        // speed words equal to their setting
constexpr uint32_t kUnchangedFont = 0x1000000;

int stepperOf(ScreenQuakeStep step, ScreenQuakeStep halfWave, ScreenQuakeStep fullWave) {
  if (step == halfWave) return 1;
  if (step == fullWave) return 2;
  return 0;
}

unsigned long quakeElapsed(const QuakeChannel& q, uint32_t now) { return q.amplitude != 0 ? now - q.start : 0; }

// The values of a request still waiting: the rest of its delay and its fade-in are kept, so a
// load starts it when it was due.
void setPendingValues(SaveLineWriter& line, const PendingSound& p, uint32_t now) {
  const int32_t left = int32_t(p.startTime - now);
  line.text(kSoundFile, saveFieldText(p.fileName, sizeof p.fileName))
      .number(kSoundLoops, p.loops)
      .number(kSoundVolume, p.volume)
      .number(kSoundPan, p.pan)
      .number(kSoundStart, p.start)
      .number(kSoundDelay, left > 0 ? left : 0)
      .number(kSoundFade, p.fade);
}

// The values of what a channel plays: levels where their fades go, where a pause left it and the
// loop points the script set.
void setChannelValues(SaveLineWriter& line, SoundChannel& ch, const std::string& file) {
  const int volume = ch.volumeFadeMs.load() != 0 ? ch.volumeTarget.load() : ch.volume.load();
  const int pan = ch.panFadeMs.load() != 0 ? ch.panTarget.load() : ch.pan.load();
  line.text(kSoundFile, file)
      .number(kSoundLoops, ch.loopsLeft.load() + 1)
      .number(kSoundVolume, volume)
      .number(kSoundPan, pan)
      .number(kSoundStart, ch.state.load() == 0 ? ch.nowSample() : 0);
  if (ch.state.load() == 1 && ch.pBuffer8) line.number(kSoundPausedAt, ch.resumeSample.load());
  // A sound jump mode recorded paused (a push on a rollback's way) is paused at its start.
  else if (!ch.pBuffer8 && ch.recordedPause) line.number(kSoundPausedAt, 1);
  const ScriptLoopPoints& loop = ch.scriptLoop;
  if (loop.set && !loop.inMs) {
    line.number(kSoundLoopSet, 1);
    for (size_t i = 0; i < 3; ++i) line.number(kSoundLoopFirst + i, loop.points[i]);
  }
}

// One channel's "Sound" line from its pending request or from what it plays; false when none.
bool soundLineOf(int c, std::string& text, uint32_t now) {
  SaveLineWriter line(kSoundLine);
  auto pending = g_mapPendingSound.find(c);
  if (pending != g_mapPendingSound.end()) {
    // A delayed stop is not saved, but stays due: saving must not cancel it.
    if (pending->second.fileName[0] == 0) return false;
    setPendingValues(line, pending->second, now);
  } else {
    SoundChannel& ch = g_aSoundChannel[c];
    const std::string file = ch.getFileName();
    if (ch.loopsLeft.load() == 0 || file.empty()) return false;
    setChannelValues(line, ch, file);
  }
  // The channel's second volume, which a waiting start plays at too.
  const SoundChannel& ch = g_aSoundChannel[c];
  line.number(kSoundVolume2, ch.volume2FadeMs.load() != 0 ? ch.volume2Target.load() : ch.volume2.load());
  line.appendTo(text, "Sound" + std::to_string(c));
  return true;
}

// The 29 items of one logged sprite, '|' between them and ',' after the last.
void appendLogSprite(std::string& text, const LogSprite& e) {
  auto dec = [](int32_t v) { return itos10(v); };
  auto hex = [](int32_t v) { return itos16(uint32_t(v)); };
  const std::string items[] = {
      saveFieldText(e.imageName, sizeof e.imageName), saveFieldText(e.maskName, sizeof e.maskName),
      hex(e.kindBlend), dec(e.x), dec(e.y), hex(int32_t(e.spriteGroup)), hex(e.alpha), hex(e.cellWord),
      hex(int32_t(e.maskWord)), hex(int32_t(e.colorWord)), hex(e.widthWord), hex(e.heightWord), hex(e.scaleW),
      hex(e.scaleH), dec(e.rotation), hex(e.spare1), hex(e.spare2), hex(e.clipX), hex(e.clipY), hex(e.clipW),
      hex(e.clipH), hex(e.effects), hex(e.brightContrast), hex(e.colorShift), hex(e.hsl), hex(e.blur),
      hex(e.mosaic), hex(e.maskOffsetX), hex(e.maskOffsetY)};
  constexpr size_t count = sizeof items / sizeof items[0];
  for (size_t i = 0; i < count; ++i) text += items[i] + (i + 1 < count ? "|" : ",");
}

void appendPageArray(std::string& text, const char* key, std::string (*value)(int page)) {
  text += key;
  text += '=';
  for (int j = 0; j < kBacklogPages; ++j) text += value(j) + ",";
  text += "0\n";
}

// Names of the saved game's variables ("g_"), sorted so that equal states give equal texts.
template <typename Map>
std::vector<typename Map::const_iterator> gameVariables(const Map& map) {
  std::vector<typename Map::const_iterator> found;
  for (auto it = map.begin(); it != map.end(); ++it)
    if (it->first.compare(0, 2, "g_") == 0) found.push_back(it);
  std::sort(found.begin(), found.end(), [](auto a, auto b) { return a->first < b->first; });
  return found;
}

}  // namespace

void appendSaveFormat(std::string& text, const char* format, ...) {
  va_list args;
  va_start(args, format);
  text += formatTextV(format, args);
  va_end(args);
}

std::string saveFieldText(const char* field, size_t capacity) { return std::string(field, strnlen(field, capacity)); }

void appendScreenLines(std::string& text, uint32_t now) {
  const QuakeChannel& x = g_screenQuakeX;
  const QuakeChannel& y = g_screenQuakeY;
  appendSaveFormat(text, "ScQ=%lu, %d,%d, %d,%d, %d,%d, %lu,%lu, %lu,%lu, %g,%g, %d,%d\n",
               (unsigned long)(uint32_t)g_nScreenQuakeTarget, x.amplitude, y.amplitude, x.count, y.count, x.easing,
               y.easing, quakeElapsed(x, now), quakeElapsed(y, now), (unsigned long)x.period,
               (unsigned long)y.period, double(x.offset), double(y.offset),
               stepperOf(g_pfnScreenQuakeX, stepScreenQuakeX, stepScreenQuakeX2),
               stepperOf(g_pfnScreenQuakeY, stepScreenQuakeY, stepScreenQuakeY2));
  const ScreenTween* t = g_aScreenTween;
  const int v = g_nScreenViewIndex & 1;
  appendSaveFormat(text,
               "ScXYWH=%d,%d,%d,%d, %lu,%lu,%lu,%lu, %lu,%lu,%lu,%lu, %d,%d,%d,%d, %d,%d,%d,%d, %g,%g,%g,%g\n",
               t[0].easing, t[1].easing, t[2].easing, t[3].easing, (unsigned long)t[0].start,
               (unsigned long)t[1].start, (unsigned long)t[2].start, (unsigned long)t[3].start,
               (unsigned long)t[0].duration, (unsigned long)t[1].duration, (unsigned long)t[2].duration,
               (unsigned long)t[3].duration, t[0].startValue, t[1].startValue, t[2].startValue, t[3].startValue,
               t[0].change, t[1].change, t[2].change, t[3].change, double(t[0].value[v]), double(t[1].value[v]),
               double(t[2].value[v]), double(t[3].value[v]));
}

void appendSoundLines(std::string& text, uint32_t now) {
  for (int c = 1; c <= kSavedSoundChannels; ++c) soundLineOf(c, text, now);
}

void appendBacklogLines(std::string& text) {
  for (int j = 0; j < kBacklogPages; ++j) {
    if (j == g_nBacklogPos || g_aBacklogText[j].empty()) continue;
    appendSaveFormat(text, "msgBuffer%d=", j);
    text += g_aBacklogText[j] + "," + saveFieldText(g_aBacklogTag[j], sizeof g_aBacklogTag[j]) + "\n";
    appendSaveFormat(text, "msgImage%d=", j);
    for (const LogSprite& e : g_aLogSprite[j]) {
      if (e.imageName[0] == 0) break;
      appendLogSprite(text, e);
    }
    text += '\n';
  }
  appendPageArray(text, "msgScreenX", [](int j) { return itos10(g_aLogView[j].x); });
  appendPageArray(text, "msgScreenY", [](int j) { return itos10(g_aLogView[j].y); });
  appendPageArray(text, "msgScreenW", [](int j) { return itos16(g_aLogView[j].w); });
  appendPageArray(text, "msgScreenH", [](int j) { return itos16(g_aLogView[j].h); });
  appendPageArray(text, "msgCounts", [](int j) { return itos16(g_abBacklogLine[j]); });
  appendPageArray(text, "msgHash", [](int j) { return lltos32(g_aBacklogScript[j]); });
  appendPageArray(text, "msgLine", [](int j) { return itos16(g_aBacklogScriptLine[j]); });
  appendPageArray(text, "msgSave", [](int j) { return itos16(g_aBacklogSaveDepth[j]); });
  appendPageArray(text, "saveFlags", [](int j) { return itos16(g_abBacklogSave[j]); });
}

void appendMessageLines(std::string& text) {
  appendSaveFormat(text, "Massage=%d,%d,%d,%d,%d,%d,%d,%d,%d\n",
               g_nCurTextSpeed == g_nTextSpeed ? kUnchanged : g_nCurTextSpeed,
               g_nCurAutoWait == g_nAutoWait ? kUnchanged : g_nCurAutoWait, g_nMessLineEnd, g_nMessBlankLineEnd,
               g_nMessBracketIndent, g_nMessIndent, g_nBacklogPos, g_nLogCount, g_nSaveStackDepth);
  auto colour = [](uint32_t current, uint32_t setting) { return current == setting ? kUnchangedFont : current; };
  const std::string face = saveFieldText(g_szCurFontFile, sizeof g_szCurFontFile);
  const TextSpriteStyle& ts = g_textSpriteStyle;
  appendSaveFormat(text, "Font=%s,%X,%X,%X,%X,%s,%X,%lX,%lX,%lX,%d\n",
               face == saveFieldText(g_szFontFile, sizeof g_szFontFile) ? "" : face.c_str(),
               colour(uint32_t(g_nCurFontStyle), uint32_t(g_nFontStyle)), colour(g_nCurFontColor1, g_nFontColor1),
               colour(g_nCurFontColor2, g_nFontColor2), colour(g_nCurFontColor3, g_nFontColor3),
               saveFieldText(ts.face, sizeof ts.face).c_str(), uint32_t(ts.style), (unsigned long)ts.color[0],
               (unsigned long)ts.color[1], (unsigned long)ts.color[2], ts.size);
  appendSaveFormat(text, "Window=%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d\n", g_nMessX, g_nMessY, g_nMessSpare,
               g_nMessFontSize, g_nMessLineHeight, g_nMessCharGap, g_nMessLineGap, g_nMessWidth, g_nMessHeight,
               g_nLogFontSize, g_nLogLineHeight, g_nLogCharGap, g_nLogLineGap, g_nLogWidth, g_nLogHeight);
}

void appendVariableLines(std::string& text) {
  text += "Integer=";
  for (auto it : gameVariables(g_mapIntVar)) appendSaveFormat(text, "%s=%d,", it->first.c_str(), it->second);
  text += "\nString=";
  // Quoted as the settings file quotes its texts: any text reads back whole.
  for (auto it : gameVariables(g_mapStringVar)) text += it->first + "=" + quoteSettingText(it->second) + ",";
  text += '\n';
}

void appendPositionLine(std::string& text) {
  const ResumePoint at = resumePoint();
  text += "File=" + lltos32(at.script) + "," + itos10(at.line) + "\n";
}

std::string buildSaveText(uint32_t now) {
  std::string text;
  appendScreenLines(text, now);
  appendSpriteLines(text, now);
  appendAnimLines(text);
  appendSoundLines(text, now);
  appendBacklogLines(text);
  appendMessageLines(text);
  appendVariableLines(text);
  appendPositionLine(text);
  return text;
}

void makeSave() {
  if (!g_strSaveSnapshot.empty()) return;
  // The snapshot shows what the next frame would: pending sprite changes and due sounds first.
  commitSprite();
  g_strSaveSnapshot = buildSaveText(getTime());
}
