// Text commands. Texts are Shift-JIS bytes; positions and lengths are in bytes, and a "character"
// is one byte or one double-byte character.
#include "script_runtime/text_commands.h"

#include <cstring>
#include <vector>

#include "core/convert.h"
#include "core/error_report.h"
#include "core/sjis.h"
#include "script_runtime/expression.h"
#include "script_runtime/regex_binding.h"
#include "script_runtime/variables.h"

namespace {

// One kana in its three written forms; the constants kHiragana, kKatakana and kHalfWidth index the
// array, so their values and the column order must agree.
struct KanaEntry {
  const char* form[3];  // hiragana, katakana, half-width katakana
};

// Voiced forms come first, so a half-width letter with its voicing sign converts as one character.
const KanaEntry kKanaTable[89] = {
    {"が", "ガ", "ｶﾞ"}, {"ぎ", "ギ", "ｷﾞ"}, {"ぐ", "グ", "ｸﾞ"}, {"げ", "ゲ", "ｹﾞ"}, {"ご", "ゴ", "ｺﾞ"},
    {"ざ", "ザ", "ｻﾞ"}, {"じ", "ジ", "ｼﾞ"}, {"ず", "ズ", "ｽﾞ"}, {"ぜ", "ゼ", "ｾﾞ"}, {"ぞ", "ゾ", "ｿﾞ"},
    {"だ", "ダ", "ﾀﾞ"}, {"ぢ", "ヂ", "ﾁﾞ"}, {"づ", "ヅ", "ﾂﾞ"}, {"で", "デ", "ﾃﾞ"}, {"ど", "ド", "ﾄﾞ"},
    {"ば", "バ", "ﾊﾞ"}, {"ぱ", "パ", "ﾊﾟ"}, {"び", "ビ", "ﾋﾞ"}, {"ぴ", "ピ", "ﾋﾟ"}, {"ぶ", "ブ", "ﾌﾞ"},
    {"ぷ", "プ", "ﾌﾟ"}, {"べ", "ベ", "ﾍﾞ"}, {"ぺ", "ペ", "ﾍﾟ"}, {"ぼ", "ボ", "ﾎﾞ"}, {"ぽ", "ポ", "ﾎﾟ"},
    {"ヴ", "ヴ", "ｳﾞ"}, {"ー", "ー", "ｰ"}, {"ぁ", "ァ", "ｧ"}, {"あ", "ア", "ｱ"}, {"ぃ", "ィ", "ｨ"},
    {"い", "イ", "ｲ"}, {"ぅ", "ゥ", "ｩ"}, {"う", "ウ", "ｳ"}, {"ぇ", "ェ", "ｪ"}, {"え", "エ", "ｴ"},
    {"ぉ", "ォ", "ｫ"}, {"お", "オ", "ｵ"}, {"か", "カ", "ｶ"}, {"き", "キ", "ｷ"}, {"く", "ク", "ｸ"},
    {"け", "ケ", "ｹ"}, {"こ", "コ", "ｺ"}, {"さ", "サ", "ｻ"}, {"し", "シ", "ｼ"}, {"す", "ス", "ｽ"},
    {"せ", "セ", "ｾ"}, {"そ", "ソ", "ｿ"}, {"た", "タ", "ﾀ"}, {"ち", "チ", "ﾁ"}, {"っ", "ッ", "ｯ"},
    {"つ", "ツ", "ﾂ"}, {"て", "テ", "ﾃ"}, {"と", "ト", "ﾄ"}, {"な", "ナ", "ﾅ"}, {"に", "ニ", "ﾆ"},
    {"ぬ", "ヌ", "ﾇ"}, {"ね", "ネ", "ﾈ"}, {"の", "ノ", "ﾉ"}, {"は", "ハ", "ﾊ"}, {"ひ", "ヒ", "ﾋ"},
    {"ふ", "フ", "ﾌ"}, {"へ", "ヘ", "ﾍ"}, {"ほ", "ホ", "ﾎ"}, {"ま", "マ", "ﾏ"}, {"み", "ミ", "ﾐ"},
    {"む", "ム", "ﾑ"}, {"め", "メ", "ﾒ"}, {"も", "モ", "ﾓ"}, {"ゃ", "ャ", "ｬ"}, {"や", "ヤ", "ﾔ"},
    {"ゅ", "ュ", "ｭ"}, {"ゆ", "ユ", "ﾕ"}, {"ょ", "ョ", "ｮ"}, {"よ", "ヨ", "ﾖ"}, {"ら", "ラ", "ﾗ"},
    {"り", "リ", "ﾘ"}, {"る", "ル", "ﾙ"}, {"れ", "レ", "ﾚ"}, {"ろ", "ロ", "ﾛ"}, {"わ", "ワ", "ﾜ"},
    {"を", "ヲ", "ｦ"}, {"ん", "ン", "ﾝ"}, {"か", "ヵ", "ｶ"}, {"け", "ヶ", "ｹ"}, {"ゎ", "ヮ", "ﾜ"},
    {"ゐ", "ヰ", "ｲ"}, {"ゑ", "ヱ", "ｴ"}, {"゛", "゛", "ﾞ"}, {"゜", "゜", "ﾟ"},
};

constexpr int kHiragana = 0, kKatakana = 1, kHalfWidth = 2;
const char* const kBadCharArg = "第二引数が文字数が１文字ではありません";

// Every occurrence of `from` that starts at a character boundary becomes `to`.
void replaceAtCharStarts(std::string& text, const std::string& from, const std::string& to) {
  // `from` must not be empty, or the position would never advance.
  std::string out;
  size_t i = 0;
  bool changed = false;
  while (i < text.size()) {
    if (text.compare(i, from.size(), from) == 0) {
      out += to;
      i += from.size();
      changed = true;
      continue;
    }
    // A double-byte character is copied whole, because its second byte can have the value of a
    // half-width kana: a second byte B1 must not be taken for ｱ.
    size_t n = isSjisLead(text[i]) && i + 1 < text.size() ? 2 : 1;
    out.append(text, i, n);
    i += n;
  }
  if (changed) text = std::move(out);
}

// Each table row is one pass over the whole text, so the row order decides the result. ｶﾞ becomes
// ガ before the row of ｶ could split it, and a plain ｶ becomes カ, leaving nothing for the later ヵ
// row. New rows must keep longer source forms before their prefixes.
void convertColumn(std::string& text, int from, int to) {
  const bool plugin = g_regexPlugin.ready();
  for (const KanaEntry& e : kKanaTable) {
    if (plugin) {
      // For the first row from hiragana to katakana this reads "s/が/ガ/kg". Without the plug-in the
      // same rows go through replaceAtCharStarts.
      std::string expr = std::string("s/") + e.form[from] + "/" + e.form[to] + "/kg";
      regexSubst(text, expr.c_str());
    } else {
      replaceAtCharStarts(text, e.form[from], e.form[to]);
    }
  }
}

// Byte position of the first occurrence of the one-character `ch`; -1 none; -2 not one character.
int findOneChar(const char* text, int length, const char* ch, int chLength) {
  if (chLength == 1) return findChar(text, size_t(length), ch[0]);
  if (chLength == 2) return findWideChar(text, size_t(length), wideCharValue(ch[0], ch[1]));
  // Kept apart from -1 so that callers can tell a wrong argument from a character that was not
  // found.
  return -2;
}

// The separator must be 1 or 2 bytes long, which the callers check; any other length would be
// handled as a double-byte character.
std::vector<std::string> splitAtOneChar(const std::string& text, const std::string& sep) {
  if (sep.size() == 1) return splitByChar(text.c_str(), text.size(), sep[0]);
  return splitByWideChar(text.c_str(), text.size(), wideCharValue(sep[0], sep[1]));
}

// No result is delivered (nil where the language returns one).
void reportBadCharArg(ScriptContext c) {
  errorc(kBadCharArg, 1);
  g_scriptBinding.pushNil(c);
}

// Takes the whole argument text, blanks trimmed, as one variable reference. The view is not
// zero-terminated, so its length is passed along.
std::string* stringVarOfWholeText(const char* args, int length) {
  std::string_view ref = trimBlanks(std::string_view(args, size_t(length)));
  return resultStringVar(ref.data(), int(ref.size()));
}

}  // namespace

// Three steps run in a fixed order, each on the result of the one before, so options combine: with
// "Ck", あ first becomes ア and then ｱ. Within a step the first letter tested wins, so C beats h, c
// beats k and H beats K. Letters are matched by case and their order in the options has no effect.
void convertKana(std::string& text, const std::string& options) {
  auto has = [&](char c) { return options.find(c) != std::string::npos; };
  if (has('C')) convertColumn(text, kHiragana, kKatakana);
  else if (has('h')) convertColumn(text, kHiragana, kHalfWidth);
  if (has('c')) convertColumn(text, kKatakana, kHiragana);
  else if (has('k')) convertColumn(text, kKatakana, kHalfWidth);
  if (has('H')) convertColumn(text, kHalfWidth, kHiragana);
  else if (has('K')) convertColumn(text, kHalfWidth, kKatakana);
}

void bodyLen(ScriptContext c) {
  setErrorCmd("len");
  // The result is the byte count, so "あa" gives 3.
  int n = 0;
  g_scriptBinding.getStringLen(c, 2, &n);
  g_scriptBinding.setInt(c, 1, n);
}

void bodyMid(ScriptContext c) {
  setErrorCmd("mid");
  std::string text = argText(c, 2);
  int32_t start = g_scriptBinding.getInt(c, 3);
  int32_t count = g_scriptBinding.getInt(c, 4);
  // A start before the text is taken as its first byte.
  size_t from = start < 0 ? 0 : size_t(start);
  std::string part;
  // A start at or past the end gives an empty text, a negative count takes everything to the end,
  // and substr cuts a count that is too large: "abcdef" with 2 and 3 gives "cde", with 4 and 9
  // "ef". Since offsets are bytes, a part can begin or end inside a double-byte character.
  if (from < text.size()) part = count < 0 ? text.substr(from) : text.substr(from, size_t(count));
  g_scriptBinding.setStringLen(c, 1, part.data(), int(part.size()));
}

void bodyItos16(ScriptContext c) {
  setErrorCmd("itos16");
  // The value is read wide and cut to its low 32 bits, so -1 reaches itos16 as FFFFFFFF.
  g_scriptBinding.setString(c, 1, itos16(uint32_t(g_scriptBinding.getIntWide(c, 2))).c_str());
}

void bodyCount(ScriptContext c) {
  setErrorCmd("count");
  std::string text = argText(c, 1);
  std::string ch = argText(c, 2);
  int n;
  // The byte length of the argument selects the single-byte or double-byte search; an empty or
  // longer text is reported and gives nil.
  if (ch.size() == 1) n = countChar(text.data(), text.size(), ch[0]);
  else if (ch.size() == 2) n = countWideChar(text.data(), text.size(), wideCharValue(ch[0], ch[1]));
  else return reportBadCharArg(c);
  g_scriptBinding.setInt(c, 3, n);
}

void bodyMatch(ScriptContext c) {
  setErrorCmd("match");
  std::string text = argText(c, 1);
  std::string ch = argText(c, 2);
  int at = findOneChar(text.data(), int(text.size()), ch.data(), int(ch.size()));
  if (at == -2) return errorc(kBadCharArg, 1);
  // The position counts from 0, and -1 is delivered as it is when the character does not occur;
  // bodyMatchList gives nil there.
  g_scriptBinding.setInt(c, 3, at);
}

void bodyMatchList(ScriptContext c) {
  setErrorCmd("match");
  std::string text = argText(c, 1);
  std::string ch = argText(c, 2);
  int at = findOneChar(text.data(), int(text.size()), ch.data(), int(ch.size()));
  // Must be tested before the general check for a negative position, which would otherwise turn a
  // wrong argument into a silent nil.
  if (at == -2) return reportBadCharArg(c);
  if (at < 0) return g_scriptBinding.pushNil(c);
  g_scriptBinding.newList(c);
  // The list holds the position, the number 1 and the character found. Where vmKind is 2 the
  // position counts from 1: for "abc" and "b" it is 2 there and 1 elsewhere. Each value is set and
  // then stored under the same number, so the paired calls must stay together.
  g_scriptBinding.setInt(c, 1, g_scriptBinding.vmKind == 2 ? at + 1 : at);
  g_scriptBinding.setListField(c, 1);
  g_scriptBinding.setInt(c, 2, 1);
  g_scriptBinding.setListField(c, 2);
  g_scriptBinding.setStringLen(c, 3, ch.data(), int(ch.size()));
  g_scriptBinding.setListField(c, 3);
}

void bodySplitList(ScriptContext c) {
  setErrorCmd("split");
  std::string text = argText(c, 1);
  std::string sep = argText(c, 2);
  // Checked before splitting because splitAtOneChar reads two bytes for any length other than 1.
  if (sep.size() != 1 && sep.size() != 2) return reportBadCharArg(c);
  std::vector<std::string> pieces = splitAtOneChar(text, sep);
  g_scriptBinding.newList(c);
  for (size_t k = 0; k < pieces.size(); ++k) {
    g_scriptBinding.setStringLen(c, int(k + 1), pieces[k].data(), int(pieces[k].size()));
    g_scriptBinding.setListField(c, int(k + 1));
  }
}

void cmdUpper(const char* args, int length) {
  setErrorCmd("upper");
  // The variable is changed in place; when no string variable is found the command does nothing
  // more.
  if (std::string* s = stringVarOfWholeText(args, length)) toUpperAscii(s->data());
}

void cmdLower(const char* args, int length) {
  setErrorCmd("lower");
  if (std::string* s = stringVarOfWholeText(args, length)) toLowerAscii(s->data());
}

void cmdKana(const char* args, int length) {
  setErrorCmd("kana");
  std::vector<std::string> texts = splitArgs(args, size_t(length), ',');
  if (texts.size() < 2) return errorc("引数の数が不正です", 1);
  // The first text names the variable to change and is not evaluated as a value; the second is an
  // expression whose text gives the option letters. Further arguments are ignored.
  std::string* var = resultStringVar(texts[0].c_str(), int(texts[0].size()));
  if (!var) return;
  ScriptValue options;
  evalExpression(options, texts[1].c_str(), int(texts[1].size()));
  convertKana(*var, options.text);
}

void cmdSplit(const char* args, int length) {
  setErrorCmd("split");
  std::vector<std::string> texts = splitArgs(args, size_t(length), ',');
  if (texts.size() < 2) return;
  // Only the first two texts are evaluated, as the text and its separator; the whole list goes to
  // assignListResults with the pieces.
  std::vector<ScriptValue> values = evalArgList({texts[0], texts[1]});
  std::vector<std::string> pieces;
  // A separator of another length leaves the pieces empty without an error here, and the
  // assignment still runs.
  if (values[1].text.size() == 1 || values[1].text.size() == 2) pieces = splitAtOneChar(values[0].text, values[1].text);
  assignListResults(texts, pieces);
}
