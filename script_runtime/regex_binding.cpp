// The regular-expression plug-in binding. Every call's record is given back to the plug-in before
// the engine function returns; a missing plug-in or a rejected expression gives the empty result.
#include "script_runtime/regex_binding.h"

#include <memory>

#include "core/error_report.h"
#include "core/file_access.h"
#include "core/sjis.h"
#include "platform/os/path.h"
#include "script_runtime/expression.h"
#include "script_runtime/variables.h"

// Calls the plug-in's five entries through function pointers and turns its pointer-based records
// into counts, offsets and strings of the engine's own. The pointers sit in one shared object that
// loadBregexp fills, and the regex functions quietly give an empty result until it has. The script
// commands on top check for the plug-in first and report an error, then pass arguments and results
// between the script and those functions.
RegexPlugin g_regexPlugin;

namespace {

// The record of one call, released through the plug-in when it goes out of scope.
struct RecordHolder {
  RegexRecord* rec = nullptr;
  // The record is null until the plug-in stores one through &rec, and may stay null. Whatever a
  // caller needs from it must be copied before the holder goes out of scope.
  ~RecordHolder() {
    if (rec && g_regexPlugin.BRegfree) g_regexPlugin.BRegfree(rec);
  }
};

// The plug-in reads the text between two pointers; it never writes through them.
char* textBegin(const std::string& s) { return const_cast<char*>(s.data()); }
char* textEnd(const std::string& s) { return const_cast<char*>(s.data()) + s.size(); }

// The null test on expr comes before the read of its first byte, so callers may pass a null
// expression.
bool usable(const std::string& text, const char* expr) {
  return g_regexPlugin.ready() && !text.empty() && expr && *expr;
}

bool hasSeparator(const char* path) {
  for (const char* p = path; *p; ++p) {
    // The second byte of a Shift_JIS character can equal a backslash (表 is 0x95 0x5C), so both
    // bytes are stepped over together. The p[1] test keeps a lone lead byte at the end from
    // carrying p past the terminator.
    if (isSjisLead(*p) && p[1]) ++p;
    else if (*p == '/' || *p == '\\') return true;
  }
  return false;
}

// Commands report a missing plug-in instead of calling an entry that is not there.
bool requirePlugin() {
  if (g_regexPlugin.ready()) return true;
  errorc("正規表現ライブラリが読み込まれていません(regexp_create)", 1);
  return false;
}

}  // namespace

int loadBregexp(const char* path) {
  // Once a library is loaded, later calls succeed whatever path they name; it is not replaced.
  if (g_regexPlugin.ready()) return 1;
  RegexPlugin& p = g_regexPlugin;
  // A path with a folder is taken from the program folder; a bare name goes through the
  // library search (the program folder and its plugin folder).
  std::string name = path;
  // No separator is added here, so the base folder has to end in one. "plugin/bregexp.dll" gets
  // the folder in front, "bregexp.dll" goes on unchanged.
  if (hasSeparator(path) && !platform::isAbsolutePath(name)) name = g_szBaseDir + name;
  if (!p.module.load(name)) return 0;
  p.BMatch = reinterpret_cast<BMatchFn>(p.module.symbol("BMatch"));
  p.BSubst = reinterpret_cast<BSubstFn>(p.module.symbol("BSubst"));
  p.BTrans = reinterpret_cast<BTransFn>(p.module.symbol("BTrans"));
  p.BSplit = reinterpret_cast<BSplitFn>(p.module.symbol("BSplit"));
  p.BRegfree = reinterpret_cast<BRegfreeFn>(p.module.symbol("BRegfree"));
  if (p.ready()) return 1;
  // A library without every entry is not kept.
  p.BMatch = nullptr, p.BSubst = nullptr, p.BTrans = nullptr, p.BSplit = nullptr, p.BRegfree = nullptr;
  // The entry pointers are cleared before this, as they point into the module; ready() is then
  // false and another path can be tried.
  p.module.unload();
  return 0;
}

int regexCount(const std::string& text, const char* expr) {
  if (!usable(text, expr)) return 0;
  char msg[kRegexMessageSize] = {};
  RecordHolder r;
  // Only the return value is used: the substituted output goes away with the record and text stays
  // as it was.
  int n = g_regexPlugin.BSubst(expr, textBegin(text), textEnd(text), &r.rec, msg);
  return n > 0 ? n : 0;
}

int regexMatch(const std::string& text, const char* expr, int* position, std::string* matched) {
  if (!usable(text, expr)) return 0;
  char msg[kRegexMessageSize] = {};
  RecordHolder r;
  if (g_regexPlugin.BMatch(expr, textBegin(text), textEnd(text), &r.rec, msg) <= 0) return 0;
  if (!r.rec || !r.rec->startp || !r.rec->endp || !r.rec->startp[0] || !r.rec->endp[0]) return 0;
  const char* s = r.rec->startp[0];
  const char* e = r.rec->endp[0];
  // The offset comes from subtracting pointers, which has meaning only inside text's own buffer,
  // so a range outside it counts as no match. For "cd" found in "abcde", s is 2 bytes in and e is
  // 4, giving position 2 and length 2.
  if (s < text.data() || e < s || e > text.data() + text.size()) return 0;
  if (position) *position = int(s - text.data());
  if (matched) matched->assign(s, size_t(e - s));
  // A match of zero length returns 0, the same as no match.
  return int(e - s);
}

namespace {

// The output of a substitution or transliteration, when the plug-in made one.
int replaceWithOutput(std::string& text, int n, const RegexRecord* rec) {
  if (n <= 0) return 0;
  if (!rec || !rec->outp || rec->outendp < rec->outp) return 0;
  // Copied while the caller's holder still keeps the record alive. The returns above leave text
  // untouched.
  text.assign(rec->outp, size_t(rec->outendp - rec->outp));
  return n;
}

}  // namespace

int regexSubst(std::string& text, const char* expr) {
  if (!usable(text, expr)) return 0;
  char msg[kRegexMessageSize] = {};
  RecordHolder r;
  int n = g_regexPlugin.BSubst(expr, textBegin(text), textEnd(text), &r.rec, msg);
  return replaceWithOutput(text, n, r.rec);
}

int regexTrans(std::string& text, const char* expr) {
  if (!usable(text, expr)) return 0;
  char msg[kRegexMessageSize] = {};
  RecordHolder r;
  int n = g_regexPlugin.BTrans(expr, textBegin(text), textEnd(text), &r.rec, msg);
  return replaceWithOutput(text, n, r.rec);
}

// minCount only pads: pieces "a" and "b" with a minCount of 4 gain two empty strings, while extra
// pieces are never cut. A minCount of 1 means the result is never empty.
std::vector<std::string> regexSplit(const std::string& text, const char* expr, size_t minCount) {
  std::vector<std::string> pieces;
  if (!usable(text, expr)) {
    pieces.push_back(text);
  } else {
    // Zeroed because msg[0] is tested below even when the plug-in wrote no message.
    char msg[kRegexMessageSize] = {};
    RecordHolder r;
    int n = g_regexPlugin.BSplit(expr, textBegin(text), textEnd(text), 0, &r.rec, msg);
    // An expression the plug-in cannot use (it always says why) splits nothing off: the text stays
    // one piece, as when nothing matches. A text of separators alone gives no piece and no word.
    if (n <= 0 && msg[0] != '\0') pieces.push_back(text);
    if (n > 0 && r.rec && r.rec->splitp) {
      for (int i = 0; i < n; ++i) {
        // Piece i lies between entries 2i and 2i+1: for "a,b" split at the comma, entries 0 and 1
        // bound "a", entries 2 and 3 bound "b".
        const char* s = r.rec->splitp[2 * i];
        const char* e = r.rec->splitp[2 * i + 1];
        // An unset pair still adds an empty piece, so the pieces after it keep their index.
        if (s && e && e >= s) pieces.emplace_back(s, size_t(e - s));
        else pieces.emplace_back();
      }
    }
  }
  while (pieces.size() < minCount) pieces.emplace_back();
  return pieces;
}

std::string regexSubstitute(const std::string& text, const char* expr) {
  std::string out = text;
  regexSubst(out, expr);
  return out;
}

void bodyRegexpCreate(ScriptContext c) {
  setErrorCmd("regexp_create");
  // The second name is tried only when the first fails, and the box appears only when both do.
  if (!loadBregexp("plugin/bregexp.dll") && !loadBregexp("bregexp.dll"))
    showErrorBox("bregexp.dll の読み込みに失敗しました");
  (void)c;
}

void bodyRegexpCount(ScriptContext c) {
  setErrorCmd("regexp_count");
  if (!requirePlugin()) return;
  std::string text = argText(c, 1);
  g_scriptBinding.setInt(c, 3, regexCount(text, g_scriptBinding.getString(c, 2)));
}

void bodyRegexpReplace(ScriptContext c) {
  setErrorCmd("regexp_replace");
  if (!requirePlugin()) return;
  std::string text = argText(c, 1);
  // The count is ignored: when nothing is replaced, the original text is what goes to argument 3.
  regexSubst(text, g_scriptBinding.getString(c, 2));
  g_scriptBinding.setStringLen(c, 3, text.data(), int(text.size()));
}

void bodyRegexpTrans(ScriptContext c) {
  setErrorCmd("regexp_trans");
  if (!requirePlugin()) return;
  std::string text = argText(c, 1);
  regexTrans(text, g_scriptBinding.getString(c, 2));
  g_scriptBinding.setStringLen(c, 3, text.data(), int(text.size()));
}

void bodyRegexpMatchList(ScriptContext c) {
  setErrorCmd("regexp_match");
  if (!requirePlugin()) return g_scriptBinding.pushNil(c);
  int position = 0;
  std::string matched;
  int length = regexMatch(g_scriptBinding.getString(c, 1), g_scriptBinding.getString(c, 2), &position, &matched);
  // Nil therefore stands for a missing plug-in, no match and an empty match alike.
  if (length == 0) return g_scriptBinding.pushNil(c);
  g_scriptBinding.newList(c);
  // The offset counts bytes from 0, so a double-byte character before the match adds 2. "cd" in
  // "abcde" gives the list 2, 2, "cd".
  g_scriptBinding.setInt(c, 1, position);
  g_scriptBinding.setListField(c, 1);
  g_scriptBinding.setInt(c, 2, length);
  g_scriptBinding.setListField(c, 2);
  g_scriptBinding.setStringLen(c, 3, matched.data(), int(matched.size()));
  g_scriptBinding.setListField(c, 3);
}

void bodyRegexpSplitList(ScriptContext c) {
  setErrorCmd("regexp_split");
  if (!requirePlugin()) return g_scriptBinding.pushNil(c);
  std::vector<std::string> pieces = regexSplit(g_scriptBinding.getString(c, 1), g_scriptBinding.getString(c, 2), 1);
  g_scriptBinding.newList(c);
  // Pieces count from 0 but list keys from 1, hence k + 1 in both calls.
  for (size_t k = 0; k < pieces.size(); ++k) {
    g_scriptBinding.setStringLen(c, int(k + 1), pieces[k].data(), int(pieces[k].size()));
    g_scriptBinding.setListField(c, int(k + 1));
  }
}

void cmdRegexpMatch(const char* args, int length) {
  setErrorCmd("regexp_match");
  if (!requirePlugin()) return;
  std::vector<std::string> texts = splitArgs(args, size_t(length), ',');
  if (texts.size() < 3) return errorc("引数の数が不正です", 1);
  // Only the text and the expression are evaluated; the later arguments name the variables that
  // take the results, so they are passed on as written.
  std::vector<ScriptValue> values = evalArgList({texts[0], texts[1]});
  int32_t* position = resultIntVar(texts[2].c_str(), int(texts[2].size()));
  int32_t* lengthVar = texts.size() > 3 ? resultIntVar(texts[3].c_str(), int(texts[3].size())) : nullptr;
  std::string* matchedVar = texts.size() > 4 ? resultStringVar(texts[4].c_str(), int(texts[4].size())) : nullptr;
  int at = 0;
  std::string matched;
  int n = regexMatch(values[0].text, values[1].text.c_str(), &at, &matched);
  if (n > 0) {
    if (position) *position = at;
    if (matchedVar) *matchedVar = matched;
  }
  // Written on failure too: without a match the length becomes 0 while the position and matched
  // text keep their old values, so a script should look at the length first.
  if (lengthVar) *lengthVar = n;
}

void cmdRegexpSplit(const char* args, int length) {
  setErrorCmd("regexp_split");
  if (!requirePlugin()) return;
  std::vector<std::string> texts = splitArgs(args, size_t(length), ',');
  if (texts.size() < 2) return errorc("引数の数が不正です", 1);
  std::vector<ScriptValue> values = evalArgList({texts[0], texts[1]});
  assignListResults(texts, regexSplit(values[0].text, values[1].text.c_str(), 1));
}
