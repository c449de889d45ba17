// The message line processor: columns and line wraps with the line-start rule, indents, ruby
// groups, commands written inside a line, the "@" and "\" waits, the auto-mode deadline and the
// page's log text. In jump mode nothing is drawn, but everything else advances the same way.
#include "sprite/message_layout.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "commands/backlog_state.h"
#include "core/crc.h"
#include "core/error_report.h"
#include "core/sjis.h"
#include "display/engine_hooks.h"
#include "savedata/save_state.h"
#include "savedata/settings_store.h"
#include "script_runtime/script_state.h"
#include "sprite/text_object.h"

int g_nMessX = 8, g_nMessY = 16;
int g_nMessSpare = 0;
int g_nMessFontSize = 26;
int g_nMessLineHeight = 26;
int g_nMessLineGap = 2;
int g_nMessCharGap = 0;
int g_nMessWidth = 23;
int g_nMessHeight = 16;
int g_nMessLineEnd = 0;
int g_nMessBlankLineEnd = 0;
int g_nMessBracketIndent = 0;
int g_nMessIndent = 0;
// Until setMessLog, log sprites are as wide as the message window (its 23 plus the 2 setMessLog
// adds) with room above each line for ruby of half the font: a zero width drew a box 6 pixels
// wide, and a zero gap put the first line's ruby above the box.
constexpr int kLogWidth = 25, kLogHeight = 16, kLogFontSize = 26, kLogLineHeight = 26, kLogCharGap = 0,
              kLogLineGap = 13;
int g_nLogWidth = kLogWidth, g_nLogHeight = kLogHeight, g_nLogFontSize = kLogFontSize,
    g_nLogLineHeight = kLogLineHeight, g_nLogCharGap = kLogCharGap, g_nLogLineGap = kLogLineGap;

void resetLogLayout() {
  g_nLogWidth = kLogWidth;
  g_nLogHeight = kLogHeight;
  g_nLogFontSize = kLogFontSize;
  g_nLogLineHeight = kLogLineHeight;
  g_nLogCharGap = kLogCharGap;
  g_nLogLineGap = kLogLineGap;
}

int g_nMessColumn = 0;
int g_nMessWrapIndent = 0;
int g_nMessLine = 0;
int g_nMessBreak = 0;
int g_nPageCount = 0;
int g_nLogWritePos = 0;
int g_nPageState = 0;
std::set<uint16_t> g_setNoLineStart;

namespace {

const char kBreak[] = "\x0C";
const char kIndentSpace[] = "\x81\x40";  // the full-width space

bool isOpeningBracket(const char* p) {
  return uint8_t(p[0]) == 0x81 && (uint8_t(p[1]) == 0x75 || uint8_t(p[1]) == 0x69 || uint8_t(p[1]) == 0x77);
}

bool isNameByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '@' ||
         c == '_';
}

// Index of the next ']' from `from` that is not a trail byte; `length` when there is none.
int findClosingBracket(const char* text, int from, int length) {
  for (int i = from; i < length; i += isSjisLead(text[i]) && i + 1 < length ? 2 : 1)
    if (text[i] == ']') return i;
  return length;
}

void appendLog(const char* bytes, int count) {
  if (count <= 0) return;
  std::string& log = currentPageLog();
  log.append(bytes, size_t(count));
  g_nLogWritePos = int(log.size());
}

void appendBreak() {
  std::string& log = currentPageLog();
  log += kBreak;
  if (g_nMessWrapIndent == 2) log += kIndentSpace;
  g_nLogWritePos = int(log.size());
}

bool jumpMode() { return g_nRestoreMode != 0; }

// Where a line begins: a bracket decides the wrap indent, otherwise the indent setting.
void startLine(const char* text, int length, int pos) {
  int look = pos;
  if (look < length && text[look] == '[') look = std::min(findClosingBracket(text, look + 1, length) + 1, length);
  if (look + 1 < length && isOpeningBracket(text + look)) {
    g_nMessWrapIndent = g_nMessBracketIndent ? 2 : 0;
  } else if (g_nMessIndent) {
    g_nMessWrapIndent = 2;
    g_nMessColumn = 2;
    if (g_nMessBreak == 0) appendLog(kIndentSpace, 2);
  } else {
    g_nMessWrapIndent = 0;
  }
}

int characterX(int column, int advance) { return (column * advance) >> 1; }

// One ruby group's state while its line is laid out.
struct RubyGroup {
  int counter = 0;  // 0 outside a group, else 1 + base characters placed so far
  int column = 0;   // column where the base text began
  int first = 0;    // message-text index of the first base character
  int start = 0;    // byte index of its '{' in the line
};

// A faulty ruby group is reported with the script position, the group as written (up to `end`)
// standing where a command's name stands.
void reportRuby(const std::string& message, const char* text, const RubyGroup& group, int end) {
  setErrorCmd(std::string_view(text + group.start, size_t(std::max(end - group.start, 0))));
  errorc(message, 1);
}

// A page with more characters than setMessCreate gave its object: the rest is dropped, which the
// author is told once a page (the object keeps `overflowed` until the page is cleared).
std::string overflowMessage(const char* what, const char* buffer, int capacity) {
  return std::string("ページの") + what + "文字数が" + buffer + "(" + std::to_string(capacity) +
         "文字)を超えています。超えた文字は表示されません";
}

// Lays out one character into a text object; true when it is the first the page had no slot for.
bool setCharOverflowing(CString& object, int x, int y, const char* text, int pos, bool wide) {
  const bool wasFull = object.overflowed;
  object.SetChar(x, y, wide ? uint8_t(text[pos]) : 0, uint8_t(text[wide ? pos + 1 : pos]));
  return !wasFull && object.overflowed;
}

// The ruby text from pos (after the '/') to the '}'. Returns 0 after a report; pos is left at the
// '}' unless the group is not closed.
int layoutRubyText(const char* text, RubyGroup& group, int& pos, int length, int advance, int rubyY, bool draw) {
  int close = pos, bytes = 0, chars = 0;
  while (close < length && text[close] != '}') {
    const int step = isSjisLead(text[close]) && close + 1 < length ? 2 : 1;
    bytes += step;
    ++chars;
    close += step;
  }
  if (close >= length) {
    reportRuby("ルビの処理が不正です", text, group, length);
    group.counter = 0;  // the ruby text is laid out as ordinary text
    return 0;
  }
  if (g_nMessColumn < group.column) {
    reportRuby("ルビが行を跨いでいます", text, group, close + 1);
    pos = close;
    return 0;
  }
  pos = close;
  if (!draw) return 1;
  const int x0 = characterX(group.column, advance);
  const int w = characterX(g_nMessColumn, advance) - x0;
  const int r = advance * bytes / 4;
  int x = 0, gap = 0;
  if (w == 2 * r) {
    gap = advance / 2;
    x = x0 + advance / 4;
  } else if (w < r) {
    x = x0 - (r - w) / 2;
  } else {
    gap = (w - r) / (chars + 1);
    x = x0 + gap;
  }
  CString& ruby = g_strMessRuby;
  ruby.rubyBase.resize(size_t(std::max(ruby.charCount, 0)));
  const int bases = group.counter - 1;
  int k = 0;
  for (int i = close - bytes; i < close; ++k) {
    const bool wide = isSjisLead(text[i]) && i + 1 < close;
    const int before = ruby.charCount;
    if (setCharOverflowing(ruby, x, rubyY, text, i, wide))
      reportRuby(overflowMessage("ルビの", "ルビバッファ", ruby.capacity), text, group, close + 1);
    if (ruby.charCount > before) ruby.rubyBase.push_back(group.first + k * bases / chars);
    x += (wide ? advance / 2 : advance / 4) + gap;
    i += wide ? 2 : 1;
  }
  return 1;
}

// A command written inside the line, "[word arguments]": run like a statement of the own script.
// Returns 0 when it ended the run. pos goes past the ']'.
int runInlineCommand(const char* text, int& pos, int length) {
  int end = pos + 1;
  while (end < length && isNameByte(text[end])) ++end;
  const std::string word(text + pos + 1, size_t(end - pos - 1));
  const int close = findClosingBracket(text, end, length);
  const std::string args(text + end, size_t(close - end));
  pos = std::min(close + 1, length);
  auto it = g_mapCommand.find(crc32_hash(word.c_str()));
  if (it == g_mapCommand.end()) {
    setErrorCmd(word);
    errorc("未対応の命令です", 1);
    return 1;
  }
  it->second(args.c_str(), int(args.size()));
  return g_bEndScript ? 0 : 1;
}

}  // namespace

void initNoLineStart() {
  for (uint16_t code : {0x8141, 0x8142, 0x816A, 0x8176, 0x8178}) g_setNoLineStart.insert(code);
}

std::string& currentPageLog() { return g_aBacklogText[g_nBacklogPos]; }

void breakMessLine() {
  ++g_nMessBreak;
  ++g_nMessLine;
  appendBreak();
  g_nMessColumn = g_nMessWrapIndent;
}

void resetMessPage() {
  g_nPageCount = 0;
  g_nLogWritePos = 0;
  g_nPageState = 0;
  g_dwAutoAdvanceTime = 0;
}

int layoutMessLine(const char* text, int length, int* nextLength, int* afterNextLength) {
  if (!text || length < 0) return 1;
  const int next = nextLength ? *nextLength : 0;
  const int afterNext = afterNextLength ? *afterNextLength : 0;
  const int advance = g_nMessFontSize + g_nMessCharGap;
  const int pitch = g_nMessLineHeight + g_nMessLineGap;
  const int limit = 2 * g_nMessWidth;
  const bool draw = !jumpMode();
  int pos = std::clamp(g_nTextOffset, 0, length);
  if (g_nMessColumn == 0) startLine(text, length, pos);
  int pending = pos;  // first byte not yet copied to the log
  RubyGroup group;
  int state = 0;      // the last wait's page state
  auto flush = [&](int upTo) {
    appendLog(text + pending, upTo - pending);
    pending = upTo;
  };
  // A wait: returns true when the line stops here for the suffix label.
  auto wait = [&](int waitState, bool atLineEnd) {
    g_abBacklogLine[g_nBacklogPos] = uint8_t(g_nMessLine + 1);
    g_dwAutoAdvanceTime += getTime() + uint32_t(g_nCurAutoWait) + uint32_t(g_nCurTextSpeed);
    state = waitState;
    if (g_nSufMessLabel == 0) return false;
    g_nPageState = waitState;
    if (atLineEnd) {
      g_nTextOffset = 0;
      if (!(waitState & 1)) {
        ++g_nPageCount;
        g_nMessBreak = g_nMessWrapIndent = g_nMessColumn = 0;
      }
    }
    return true;
  };
  while (pos <= length) {
    const char c = pos < length ? text[pos] : 0;
    const bool atEnd = pos == length;
    const bool special = atEnd ? false : c == '{' || c == '}' || c == '[' || c == '@' || c == '\\' ||
                                            (c == '/' && group.counter != 0);
    if (!special) {
      const bool wide = !atEnd && isSjisLead(c) && pos + 1 < length;
      if (g_nMessColumn > limit && g_nMessColumn != g_nMessWrapIndent) {
        const uint16_t code = wide ? uint16_t(uint8_t(c) << 8 | uint8_t(text[pos + 1])) : 0;
        bool hang = wide && g_setNoLineStart.count(code);
        if (hang && pos + 3 < length && isSjisLead(text[pos + 2]) &&
            g_setNoLineStart.count(uint16_t(uint8_t(text[pos + 2]) << 8 | uint8_t(text[pos + 3]))))
          hang = false;
        if (!hang) {
          flush(pos);
          ++g_nMessBreak;
          ++g_nMessLine;
          appendBreak();
          g_nMessColumn = g_nMessWrapIndent;
          continue;  // the same character again, on the new line
        }
      }
      if (atEnd) break;
      g_nMessBreak = 0;
      if (draw && setCharOverflowing(g_strMessText, characterX(g_nMessColumn, advance), g_nMessLine * pitch, text,
                                     pos, wide)) {
        // The text from the first dropped character stands where a command's name stands.
        setErrorCmd(std::string_view(text + pos, size_t(length - pos)));
        errorc(overflowMessage("", "メッセージバッファ", g_strMessText.capacity), 1);
      }
      g_nMessColumn += wide ? 2 : 1;
      g_dwAutoAdvanceTime += uint32_t(g_nAutoChar) + uint32_t(g_nCurTextSpeed);
      if (group.counter != 0) ++group.counter;
      pos += wide ? 2 : 1;
      continue;
    }
    if (c == '{') {
      group.counter = 1;
      group.column = g_nMessColumn;
      group.first = g_strMessText.charCount;
      group.start = pos;
      ++pos;
    } else if (c == '}') {
      group.counter = 0;
      ++pos;
    } else if (c == '/') {
      ++pos;
      const int rubyY = g_nMessLine * pitch - g_nMessLineHeight / 2;
      layoutRubyText(text, group, pos, length, advance, rubyY, draw);
    } else if (c == '[') {
      flush(pos);
      if (!runInlineCommand(text, pos, length)) return 0;
      g_nTextOffset = pos;
      pending = pos;
    } else {  // '@' or '\'
      flush(pos);
      pending = ++pos;
      g_nTextOffset = pos;
      // A wait written last on the line is the line's end: the line is not taken up again.
      if (wait(c == '@' ? 1 : 2, pos == length)) return 1;
    }
  }
  // End of the text line.
  flush(length);
  g_nTextOffset = length;
  int endState = g_nMessLineEnd;
  if (g_nMessBlankLineEnd != 0 && next == 0)
    endState = g_nMessBlankLineEnd & 4 ? (afterNext != 0 ? 1 : 2) : g_nMessBlankLineEnd;
  if (endState != 0 && wait(endState, true)) return 1;
  if (g_nMessBreak == 0) {
    ++g_nMessLine;
    g_nMessBreak = 1;
    appendBreak();
  }
  g_nMessWrapIndent = g_nMessColumn = g_nTextOffset = 0;
  if (group.counter != 0) reportRuby("ルビの処理が不正です", text, group, length);
  g_nPageState = state;
  return 1;
}
