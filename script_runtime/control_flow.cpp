// Jumps work by rewriting the main loop's position; the loop carries them out after the statement.
#include "script_runtime/control_flow.h"

#include <cstring>
#include <string>

#include "core/crc.h"
#include "core/error_report.h"
#include "core/sjis.h"
#include "script_runtime/expression.h"
#include "script_runtime/script_state.h"
#include "script_runtime/statement_cache.h"
#include "script_runtime/variables.h"
#include "sprite/message_layout.h"

namespace {

// Carries out the script's jumps, calls, if chains, counted loops and parameter words by editing
// shared globals. Branches and loops end in jumpTo or skipRestOfLine, and label jumps also go
// through selectScript, which requests the slot to run. Calls and loops keep their positions in
// vectors whose live length is g_nCallDepth and g_nForDepth, not size(). g_nCallForCount ties the
// two together, so that a return can drop the loops its subroutine opened. A position to come back
// to has to be taken with positionAfterStatement before a jump overwrites it.
struct Position {
  int line, statement;
};

// Where execution resumes after the current statement (see the main loop's jump convention). When
// the statement has already set the position (a load at the position it loaded, the end of a jump
// after its own statement, before "load_lb" is called), it is that position: after a load the
// token count is still the old line's and would point into the line before the loaded one.
Position positionAfterStatement() {
  if (g_nEndOfLine != 0) return {g_nScriptLine, g_nStatement};
  // A stored line is one less than the line that will run, so staying on this line gives
  // g_nScriptLine - 1. With statement 0 of 5 tokens, 2 < 5 resumes at token 2 of the same line.
  if (g_nStatement + 2 < g_nTokenCount) return {g_nScriptLine - 1, g_nStatement + 2};
  return {g_nScriptLine, 0};
}

// Setting g_nEndOfLine also makes positionAfterStatement return this target from now on, so a
// return position must be read before the call.
void jumpTo(int line, int statement) {
  g_nScriptLine = line;
  g_nStatement = statement;
  g_nEndOfLine = 1;
}

void skipRestOfLine() {
  g_nStatement = 0;
  g_nEndOfLine = 1;
}

// The label text of an argument: its evaluated text without the first byte ('*').
bool labelKeyOf(const char* args, int length, std::string& text, uint32_t& key) {
  ScriptValue v;
  evalExpression(v, args, length);
  text = v.text;
  // substr(1) would throw on an empty text. The key stays unset here, so callers may read it only
  // after true.
  if (text.empty()) return false;
  key = crc32Key(std::string_view(text).substr(1));
  return true;
}

void reportMissingLabel(const std::string& text) { errorc((text + "ラベルが存在しません").c_str(), 1); }

void jumpToLabelKey(uint32_t key) {
  // at() throws for an unknown key; both callers test g_mapLabel.count first.
  const ScriptLabel& label = g_mapLabel.at(key);
  jumpTo(label.line - 1, 0);
  selectScript(label.script);
}


// Grows the list when needed but never shrinks it. Entries above the current depth are stale
// leftovers that the next push at that index overwrites.
template <typename T>
void storeAt(std::vector<T>& list, int index, const T& value) {
  if (int(list.size()) <= index) list.resize(size_t(index) + 1);
  list[size_t(index)] = value;
}

bool hasOpenLoop(const char* command) {
  if (g_nForDepth > 0 && g_nForDepth <= int(g_vecForLoop.size())) return true;
  errorc((std::string(command) + " に対応する for がありません").c_str(), 1);
  return false;
}

// Lowers the total and the current subroutine's own count together. The vector is emptied with the
// last loop, so a ForLoop reference must not be used after this.
void popLoop() {
  g_nCallForCount -= 1;
  g_nForDepth -= 1;
  if (g_nForDepth <= 0) {
    g_nForDepth = 0;
    g_vecForLoop.clear();
  }
}

// A loop whose variable could not be resolved still pairs with its `next`: it steps a scratch value.
int32_t g_nScratchLoopVar = 0;

// The loop's variable now; null (reported) when the script erased it since the `for`.
int32_t* loopVariable(const ForLoop& loop) {
  if (loop.variableIndex >= 0) return &g_aIntVar[loop.variableIndex];
  if (loop.variableName.empty()) return &g_nScratchLoopVar;
  // Looked up by name each time, since a pointer kept from the `for` would dangle once the entry
  // is erased.
  auto it = g_mapIntVar.find(loop.variableName);
  if (it != g_mapIntVar.end()) return &it->second;
  errorc(("for の変数 " + loop.variableName + " が存在しません").c_str(), 1);
  return nullptr;
}

// Steps the innermost loop's variable (wrapping like the 32-bit original) and tells whether the
// loop is over; a loop whose variable is gone is over too.
bool stepLoop(const ForLoop& loop) {
  int32_t* var = loopVariable(loop);
  if (!var) return true;
  const int32_t v = int32_t(uint32_t(*var) + uint32_t(loop.step));
  *var = v;
  // The end value itself still runs: 1 to 3 by 1 runs with 1, 2 and 3 and is over at 4. A zero
  // step counts as not negative, so such a loop goes on while the variable is not above end.
  return loop.stepNotNegative ? v > loop.end : v < loop.end;
}

void leaveLoop(ForLoop& loop) {
  // The exit is known only after a `next` has sent the loop round once. Before that g_bSkip is set
  // and the loop stays open, for cmdNext to pop when it is reached.
  if (loop.exitLine >= 0) {
    // Jump before popping: loop refers into g_vecForLoop, which popLoop may clear.
    jumpTo(loop.exitLine, loop.exitStatement);
    popLoop();
    g_bSkip = 0;
  } else {
    g_bSkip = 1;
  }
}

}  // namespace

void selectScript(uint64_t id) {
  if (id == g_idStartScript) {
    g_nScriptRequest = 1;
  } else if (id == g_idSecondScript) {
    g_nScriptRequest = 2;
  } else if (id == g_idSlot2Script) {
    g_nScriptRequest = 3;
  } else {
    // The third slot's id changes at once, not when the request is carried out, so runningScriptId
    // may already give the new script after this.
    g_idSlot2Script = id;
    g_nScriptRequest = 4;
    std::string name = scriptDisplayName(id);
    std::strncpy(g_szScriptName, name.c_str(), sizeof g_szScriptName - 1);
    // strncpy writes no terminator when the name fills the buffer.
    g_szScriptName[sizeof g_szScriptName - 1] = 0;
  }
}

void jumpToLabel(const char* text) {
  // With an empty text, text + 1 would point behind the terminator.
  if (!*text) return;
  uint32_t key = crc32_hash(text + 1);
  if (g_mapLabel.count(key)) jumpToLabelKey(key);
  else reportMissingLabel(text);
}

uint64_t runningScriptId() {
  switch (g_nScriptSlot) {
    case 0: return g_idStartScript;
    case 1: return g_idSecondScript;
    default: return g_idSlot2Script;
  }
}

ResumePoint resumePoint() {
  if (g_nPageState != 0) return {g_idPageScript, g_nPageStartLine - 1};
  if (g_nCallDepth > 0 && !g_vecCallStack.empty() && !g_vecCallScript.empty())
    return {g_vecCallScript.front(), g_vecCallStack.front().resumeLine - 1};
  // The running script, whichever it is: a save at the top of a chapter resumes in that chapter.
  return {runningScriptId(), g_nScriptLine + 1};
}

void resumeAfterStatement() {
  // A position that is already set comes back unchanged, so calling this twice leaves it the same.
  const Position after = positionAfterStatement();
  jumpTo(after.line, after.statement);
  selectScript(runningScriptId());
}

void callLabel(uint32_t key) {
  if (!g_mapLabel.count(key)) {
    errorc("ラベルが存在しません", 1);
    return;
  }
  Position after = positionAfterStatement();
  // The frame keeps the caller's loop count, and the subroutine starts from 0. With 2 loops open
  // outside and 1 opened inside, depth is 3 and count 1; cmdReturn goes back to depth 2 and count
  // 2.
  CallFrame frame{after.line, after.statement, g_nCallForCount};
  g_nCallDepth += 1;
  storeAt(g_vecCallStack, g_nCallDepth - 1, frame);
  // Has to come before jumpToLabelKey, which may replace the id that runningScriptId reads.
  storeAt(g_vecCallScript, g_nCallDepth - 1, runningScriptId());
  jumpToLabelKey(key);
  g_nCallForCount = 0;
}

void cmdGoto(const char* args, int length) {
  setErrorCmd("goto");
  ScriptValue v;
  // Loops the jump leaves stay counted in g_nForDepth; inside a gosub, cmdReturn drops them.
  evalExpression(v, args, length);
  jumpToLabel(v.text.c_str());
}

void cmdGosub(const char* args, int length) {
  setErrorCmd("gosub");
  std::string text;
  uint32_t key;
  if (!labelKeyOf(args, length, text, key)) return;
  // Tested here although callLabel tests too, so that the report can name the label.
  if (g_mapLabel.count(key)) callLabel(key);
  else reportMissingLabel(text);
}

void cmdReturn(const char* args, int length) {
  setErrorCmd("return");
  ScriptValue v;
  evalExpression(v, args, length);
  if (g_nCallDepth == 0) {
    errorc("gosub が一度も実行されていません", 1);
    return;
  }
  const CallFrame frame = g_vecCallStack[size_t(g_nCallDepth - 1)];
  const uint64_t caller = g_vecCallScript[size_t(g_nCallDepth - 1)];
  g_nForDepth -= g_nCallForCount;
  if (g_nForDepth < 0) g_nForDepth = 0;
  g_nCallDepth -= 1;
  g_nCallForCount = frame.callerForCount;
  // No argument goes back behind the gosub, and so does a plain number such as 5, whose text is
  // empty. A label text jumps there instead, with the frame popped all the same.
  if (v.type == -1 || v.text.empty()) {
    jumpTo(frame.resumeLine, frame.resumeStatement);
    selectScript(caller);
  } else if (v.type == 1) {
    jumpToLabel(v.text.c_str());
  }
  if (g_nCallDepth == 0) {
    g_vecCallStack.clear();
    g_vecCallScript.clear();
  }
}

void cmdLabelExist(const char* args, int length) {
  setErrorCmd("labelExist");
  std::vector<std::string> pieces = splitArgs(args, length, ',');
  if (pieces.size() < 2) return;
  int32_t* result = resultIntVar(pieces[0].c_str(), int(pieces[0].size()));
  std::string text;
  uint32_t key;
  // labelKeyOf must stand first: it fills key, and && keeps an unset key from being looked up.
  int exists = labelKeyOf(pieces[1].c_str(), int(pieces[1].size()), text, key) && g_mapLabel.count(key);
  if (result) *result = exists;
}

namespace {

// Evaluates a condition; nullopt-like -1 when the argument is empty (reported).
int evalCondition(const char* args, int length) {
  CompiledArgs* compiled = runningArgs(args, length);
  const bool blank = compiled ? compiled->blank() : trimBlanks(std::string_view(args, size_t(length))).empty();
  if (blank) {
    errorc("式が不正です", 1);
    // Callers test for 1 only, so -1 acts as false.
    return -1;
  }
  // NaN counts as true.
  double number;
  if (compiled && evalCompiledNumber(compiled->whole(), number)) return number != 0 ? 1 : 0;
  ScriptValue v;
  evalExpression(v, args, length);
  // A plain string has number 0 and so counts as false.
  return v.number != 0 ? 1 : 0;
}

}  // namespace

void cmdIf(const char* args, int length) {
  setErrorCmd("if");
  int& state = ifStateAtDepth();
  // 2 means no branch taken yet, 1 that one was. Set before the evaluation, it leaves the chain
  // open for elseif and else when the condition is false or reported.
  state = 2;
  int c = evalCondition(args, length);
  if (c == 1) state = 1;
  else skipRestOfLine();
}

void cmdElseif(const char* args, int length) {
  setErrorCmd("elseif");
  int& state = ifStateAtDepth();
  // Once a branch was taken the condition is not even evaluated, so it can report nothing.
  if (state == 1) {
    skipRestOfLine();
    return;
  }
  int c = evalCondition(args, length);
  if (c == 1) state = 1;
  else skipRestOfLine();
}

void cmdElse(const char* args, int length) {
  setErrorCmd("else");
  int& state = ifStateAtDepth();
  if (state == 1) {
    skipRestOfLine();
    return;
  }
  // Only an else with something behind it clears the state; a bare else leaves it as it was.
  if (!std::string(trimBlanks(std::string_view(args, size_t(length)))).empty()) state = 0;
}

void cmdFor(const char* args, int length) {
  setErrorCmd("for");
  std::vector<std::string> pieces = splitArgs(args, length, ',');
  std::vector<ScriptValue> values = evalArgList(pieces);
  int index = -1;
  std::string name;
  bool reported = false;
  bool valid = !pieces.empty() &&
               parseIntVarIdentity(pieces[0].c_str(), int(pieces[0].size()), &index, &name, &reported) &&
               pieces.size() >= 3;
  if (!valid) {
    if (!reported) errorc("for の引数が不正です", 1);
    // The variable may have parsed while too few arguments followed, so both are reset to make
    // loopVariable choose the scratch value.
    index = -1;
    name.clear();
  }
  int32_t start = valid ? truncateToInt32(values[1].number) : 1;
  int32_t end = valid ? truncateToInt32(values[2].number) : 0;
  int32_t step = valid && pieces.size() == 4 ? truncateToInt32(values[3].number) : 1;
  Position after = positionAfterStatement();
  // The two -1 mark an exit position not known yet; cmdNext fills them in.
  ForLoop loop{after.line, after.statement, -1, -1, index, std::move(name), end, step, step >= 0};
  g_nCallForCount += 1;
  g_nForDepth += 1;
  // An invalid loop runs as an empty range, so its `next` still pairs.
  if ((step > 0 && start > end) || (step < 0 && start < end)) g_bSkip = 1;
  storeAt(g_vecForLoop, g_nForDepth - 1, loop);
  // The variable is set even for an empty range: from 5 to 3 by 1 skips the body and leaves it at
  // 5.
  if (int32_t* var = loopVariable(loop)) *var = start;
}

void cmdNext(const char*, int) {
  setErrorCmd("next");
  if (!hasOpenLoop("next")) {
    g_bSkip = 0;
    return;
  }
  ForLoop& loop = g_vecForLoop[size_t(g_nForDepth - 1)];
  // Set by an empty range or a break: the loop closes without a step, and its variable keeps its
  // value.
  if (g_bSkip) {
    popLoop();
    g_bSkip = 0;
    return;
  }
  if (stepLoop(loop)) {
    popLoop();
    return;
  }
  // Recorded once, when the loop first goes round, and before jumpTo overwrites the position. From
  // then on a break can jump straight out.
  if (loop.exitLine == -1 && loop.exitStatement == -1) {
    Position after = positionAfterStatement();
    loop.exitLine = after.line;
    loop.exitStatement = after.statement;
  }
  jumpTo(loop.loopLine, loop.loopStatement);
}

void cmdBreak(const char*, int) {
  setErrorCmd("break");
  if (!hasOpenLoop("break")) return;
  leaveLoop(g_vecForLoop[size_t(g_nForDepth - 1)]);
}

void cmdContinue(const char*, int) {
  setErrorCmd("continue");
  if (!hasOpenLoop("continue")) return;
  ForLoop& loop = g_vecForLoop[size_t(g_nForDepth - 1)];
  // Steps as `next` does. If that ends the loop during its first pass, leaveLoop sets g_bSkip, and
  // `next` then pops without stepping again.
  if (stepLoop(loop)) leaveLoop(loop);
  else jumpTo(loop.loopLine, loop.loopStatement);
}

void cmdDefsub(const char* args, int length) {
  setErrorCmd("defsub");
  std::string word = std::string(trimBlanks(std::string_view(args, size_t(length))));
  uint32_t key = crc32Key(word);
  // Only the key's presence matters to cmdUndefsub. The word is written without '*', matching
  // label keys, which leave that byte out.
  if (g_mapLabel.count(key)) g_mapDefsub[key] = 0;
  else errorc((std::string(args, size_t(length)) + "ラベルが存在しません").c_str(), 1);
}

void cmdUndefsub(const char* args, int length) {
  setErrorCmd("undefsub");
  std::string word = std::string(trimBlanks(std::string_view(args, size_t(length))));
  if (g_mapDefsub.erase(crc32Key(word)) == 0)
    errorc((std::string(args, size_t(length)) + "登録されていません").c_str(), 1);
}

namespace {

bool isWrittenAsIs(unsigned char c) {
  return c == '-' || c == '.' || (c >= '0' && c <= '9') || (c >= '@' && c <= 'Z') || c == '_' ||
         (c >= 'a' && c <= 'z');
}

// The evaluated value i, or the evaluated default; null when neither gives a value.
bool paramValue(const std::vector<std::string>& values, size_t i, bool hasDefault, const std::string& def,
                ScriptValue& out) {
  if (i < values.size() && !values[i].empty()) {
    evalExpression(out, values[i].c_str(), int(values[i].size()));
    if (out.type != -1) return true;
  }
  if (!hasDefault) return false;
  evalExpression(out, def.c_str(), int(def.size()));
  return out.type != -1;
}

}  // namespace

void assignParams(const char* names, int namesLen, const char* values, int valuesLen, char separator) {
  std::vector<std::string> nameList = splitArgs(names, namesLen, separator);
  std::vector<std::string> valueList = splitArgs(values, valuesLen, separator);
  // Names and values pair by position; surplus values are ignored, and a name without '$' or '%'
  // is passed over.
  for (size_t i = 0; i < nameList.size(); ++i) {
    const std::string& piece = nameList[i];
    size_t eq = piece.find('=');
    std::string ref = std::string(trimBlanks(piece.substr(0, eq)));
    bool hasDefault = eq != std::string::npos;
    std::string def = hasDefault ? piece.substr(eq + 1) : std::string();
    if (ref.empty()) continue;
    if (ref[0] == '$') {
      std::string* var = resultStringVar(ref.c_str(), int(ref.size()));
      if (!var) continue;
      // A value starting like a word or number is stored unevaluated: 3+4 gives a string variable
      // "3+4", but an integer variable 7.
      if (i < valueList.size() && !valueList[i].empty() &&
          isWrittenAsIs(static_cast<unsigned char>(valueList[i][0]))) {
        *var = valueList[i];
        continue;
      }
      ScriptValue v;
      *var = paramValue(valueList, i, hasDefault, def, v) ? v.text : std::string();
    } else if (ref[0] == '%') {
      int32_t* var = resultIntVar(ref.c_str(), int(ref.size()));
      if (!var) continue;
      ScriptValue v;
      *var = paramValue(valueList, i, hasDefault, def, v) ? truncateToInt32(v.number) : 0;
    }
  }
}

void cmdGetParam(const char* args, int length) {
  setErrorCmd("getParam");
  assignParams(args, length, g_szDefsubArgs, g_nDefsubArgsLen, ',');
}
