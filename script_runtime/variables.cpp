// Variable stores, references, `int`, `string`, `cal` and the result helpers.
#include "script_runtime/variables.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <type_traits>

#include "core/convert.h"
#include "core/error_report.h"
#include "core/sjis.h"
#include "script_runtime/expression.h"
#include "script_runtime/statement_cache.h"
#include "script_runtime/script_state.h"

int32_t g_aIntVar[kNumberedVarCount];
std::string g_aStringVar[kNumberedVarCount];
std::unordered_map<std::string, int32_t> g_mapIntVar;
std::unordered_map<std::string, std::string> g_mapStringVar;

namespace {

bool isLead(unsigned char c) { return isSjisLead(char(c)); }

const char kUndeclaredMessage[] = " 変数が宣言されていません";
const char kTypeMessage[] = "変数に代入する型が合いません";

bool tokenIs(char op) { return !g_bTokenIsName && g_szToken.size() == 1 && g_szToken[0] == op; }

// The named variable the latest reference looked for and did not find, with its prefix ("%score");
// cleared where a reference starts. Reads give such a reference no value silently; stores report it.
std::string lastMissingName;

template <typename T>
T* findNamed(std::unordered_map<std::string, T>& named, const std::string& name, std::string* nameOut) {
  auto it = named.find(name);
  if (it == named.end()) {
    lastMissingName = (std::is_same_v<T, int32_t> ? "%" : "$") + name;
    return nullptr;
  }
  if (nameOut) *nameOut = it->first;
  return &it->second;
}

void reportUndeclaredStore(const std::string& name) { reportExprError((name + kUndeclaredMessage).c_str()); }

// A value of the other type stores nothing; the author is told which target, as written, kept its
// value, under the whole assignment.
void reportTypeMismatch(const std::string& piece, size_t targetEnd) {
  setExprSource(piece);
  const std::string_view target = trimBlanks(std::string_view(piece).substr(0, std::min(targetEnd, piece.size())));
  reportExprError((std::string(target) + " " + kTypeMessage).c_str());
}

// Where the target read so far ends in the piece: before the operator token now current. The input
// left is the piece's end (a raw target's offset was cut from its front), up to an embedded NUL.
size_t targetEndInPiece(const std::string& piece) {
  const size_t text = std::min(piece.find('\0'), piece.size());
  const size_t rest = g_szExprBuffer.size() - std::min(g_nExprPos, g_szExprBuffer.size()) + g_szToken.size();
  return text - std::min(rest, text);
}

// Index of a numbered variable, or -1 (reported) when outside 0-255.
int numberedIndex(int64_t v) {
  if (v >= 0 && v < kNumberedVarCount) return int(v);
  reportExprError("変数番号が範囲外です");
  return -1;
}

// The four reference forms, shared by both kinds: %v / $v select a numbered variable by value,
// a string's value names a named variable, digits give a number, a name names a variable. The name
// of a named variable found goes to *nameOut when given.
template <typename T>
T* resolveReference(T* numbered, std::unordered_map<std::string, T>& named, std::string* nameOut = nullptr) {
  ExpressionLevel level;  // %%%...: each prefix is one more level
  if (!level.ok()) return nullptr;
  if (tokenIs('%')) {
    nextToken();
    int32_t* p = refIntVar();
    if (!p) return nullptr;
    int i = numberedIndex(*p);
    return i < 0 ? nullptr : &numbered[i];
  }
  if (tokenIs('$')) {
    nextToken();
    std::string* s = refStringVar();
    return s ? findNamed(named, *s, nameOut) : nullptr;
  }
  if (g_bTokenIsNumber) {
    int i = numberedIndex(atoi10(g_szToken.c_str()));
    return i < 0 ? nullptr : &numbered[i];
  }
  if (g_bTokenIsName) return findNamed(named, g_szToken, nameOut);
  return nullptr;
}

// A text that is exactly one reference and names an undeclared variable leaves its name in
// *missing (empty otherwise).
template <typename T, typename Ref>
T* parseWholeReference(const char* text, int length, const char* prefix, Ref ref, std::string* missing = nullptr) {
  if (missing) missing->clear();
  setExpressionInput(text, length);
  nextToken();
  if (!tokenIs(prefix[0])) return nullptr;
  nextToken();
  lastMissingName.clear();
  T* p = ref();
  nextToken();
  if (!(g_szToken.empty() && !g_bTokenIsName)) return nullptr;
  if (!p && missing) *missing = lastMissingName;
  return p;
}

// A place a command stores into: an undeclared name is reported (with the running command and the
// script position) and gives null.
template <typename T, typename Ref>
T* resultPlace(const char* text, int length, const char* prefix, Ref ref, bool* reported) {
  std::string missing;
  T* p = parseWholeReference<T>(text, length, prefix, ref, &missing);
  if (!missing.empty()) errorc(missing + kUndeclaredMessage, 1);
  if (reported) *reported = !missing.empty();
  return p;
}

// Index of the first '=' outside double-byte characters, or npos.
size_t findEquals(const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (isLead(static_cast<unsigned char>(s[i]))) ++i;
    else if (s[i] == '=') return i;
  }
  return std::string::npos;
}

template <typename Store>
void declare(const char* args, int length, Store store) {
  for (const std::string& piece : splitArgs(args, length, ',')) {
    size_t eq = findEquals(piece);
    std::string left = std::string(trimBlanks(piece.substr(0, eq)));
    ScriptValue name;
    evalExpression(name, left.c_str(), int(left.size()));
    if (eq == std::string::npos) {
      store(name.text, nullptr);
    } else {
      ScriptValue value;
      std::string right = piece.substr(eq + 1);
      evalExpression(value, right.c_str(), int(right.size()));
      store(name.text, &value);
    }
  }
}

enum AssignOp { OP_SET, OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_MOD, OP_IDIV, OP_AND, OP_OR, OP_XOR, OP_SHL, OP_SHR };
const char* const kOpTexts[] = {"=", "+=", "-=", "*=", "/=", "%=", "\\=", "&=", "|=", "^=", "<<=", ">>="};

// Reads the operator at the current token; -1 when invalid.
int readAssignOperator() {
  if (g_szToken.empty()) return -1;
  static const char kCompound[] = "+-*/%\\&|^";
  char c = g_szToken[0];
  if (c == '=') return OP_SET;
  if (const char* f = std::strchr(kCompound, c); f && c) {
    nextToken();
    return tokenIs('=') ? OP_ADD + int(f - kCompound) : -1;
  }
  if (c == '<' || c == '>') {
    nextToken();
    nextToken();
    return tokenIs('=') ? (c == '<' ? OP_SHL : OP_SHR) : -1;
  }
  return -1;
}

// Signed 32-bit integer operators; false (and nothing stored) on a zero or overflowing divisor.
bool applyIntOp(int32_t& var, int op, int32_t v) {
  uint32_t a = uint32_t(var), b = uint32_t(v);
  if ((op == OP_DIV || op == OP_MOD || op == OP_IDIV) && (v == 0 || (var == INT32_MIN && v == -1))) {
    reportExprError(v == 0 ? "０で除算しようとしました" : "除算の結果が範囲外です");
    return false;
  }
  switch (op) {
    case OP_SET: var = v; break;
    case OP_ADD: var = int32_t(a + b); break;
    case OP_SUB: var = int32_t(a - b); break;
    case OP_MUL: var = int32_t(a * b); break;
    case OP_DIV: case OP_IDIV: var = var / v; break;
    case OP_MOD: var = var % v; break;
    case OP_AND: var = int32_t(a & b); break;
    case OP_OR: var = int32_t(a | b); break;
    case OP_XOR: var = int32_t(a ^ b); break;
    case OP_SHL: var = int32_t(a << (b & 31)); break;
    case OP_SHR: var = var >> (b & 31); break;
  }
  return true;
}

// Unsigned operators on a field of 8, 16 or 32 bits.
bool applyRawOp(uint32_t& field, uint32_t mask, int op, uint32_t v) {
  v &= mask;
  if ((op == OP_DIV || op == OP_MOD || op == OP_IDIV) && v == 0) {
    reportExprError("０で除算しようとしました");
    return false;
  }
  switch (op) {
    case OP_SET: field = v; break;
    case OP_ADD: field += v; break;
    case OP_SUB: field -= v; break;
    case OP_MUL: field *= v; break;
    case OP_DIV: case OP_IDIV: field /= v; break;
    case OP_MOD: field %= v; break;
    case OP_AND: field &= v; break;
    case OP_OR: field |= v; break;
    case OP_XOR: field ^= v; break;
    case OP_SHL: field <<= (v & 31); break;
    case OP_SHR: field >>= (v & 31); break;
  }
  field &= mask;
  return true;
}

struct RawTarget {
  std::string* var = nullptr;
  std::string missing;  // the undeclared name the reference gave, when it gave none
  int offset = 0;
  int width = 1;
};

// After '*': "($ref offset)width" or "$ref"; the input after the offset's ')' stays for the operator.
RawTarget readRawTarget(const std::string& piece) {
  RawTarget t;
  if (tokenIs('(')) {
    nextToken();  // the '$'
    nextToken();
    t.var = refStringVar();
    t.missing = lastMissingName;
    std::string rest = remainingExpressionInput();
    size_t close = rest.find(')');
    std::string offsetText = rest.substr(0, close);
    std::string after = close == std::string::npos ? std::string() : rest.substr(close + 1);
    if (!std::string(trimBlanks(offsetText)).empty()) {
      ScriptValue off;
      evalExpression(off, offsetText.c_str(), int(offsetText.size()));
      t.offset = truncateToInt32(off.number);
      setExprSource(piece);
    }
    setExpressionInput(after.c_str(), int(after.size()));
  } else {
    nextToken();
    t.var = refStringVar();
    t.missing = lastMissingName;
  }
  nextToken();
  if (g_bTokenIsNumber) {
    t.width = g_szToken[0] - '0';
    nextToken();
  }
  return t;
}

void storeRaw(const RawTarget& t, int op, const ScriptValue& value) {
  if (!t.var) return;
  int bytes = t.width == 2 ? 2 : t.width == 4 ? 4 : 1;
  if (t.offset < 0 || size_t(t.offset) + size_t(bytes) > t.var->size()) {
    reportExprError("文字列の範囲外には書き込めません");
    return;
  }
  uint32_t field = 0;
  auto* p = reinterpret_cast<unsigned char*>(t.var->data()) + t.offset;
  for (int i = 0; i < bytes; ++i) field |= uint32_t(p[i]) << (8 * i);
  uint32_t v = bytes == 4 ? uint32_t(truncToInt32Wide(value.number)) : uint32_t(truncateToInt32(value.number));
  uint32_t mask = bytes == 4 ? 0xFFFFFFFFu : bytes == 2 ? 0xFFFFu : 0xFFu;
  if (!applyRawOp(field, mask, op, v)) return;
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(field >> (8 * i));
}

void parseAssignment(const std::string& piece) {
  setExprSource(piece);
  setExpressionInput(piece.c_str(), int(piece.size()));
  nextToken();
  char c = g_szToken.empty() || g_bTokenIsName ? 0 : g_szToken[0];
  nextToken();
  int32_t* intTarget = nullptr;
  std::string* stringTarget = nullptr;
  RawTarget raw;
  bool hasTarget = true;
  lastMissingName.clear();
  if (c == '%') {
    intTarget = refIntVar();
    nextToken();
  } else if (c == '$') {
    stringTarget = refStringVar();
    nextToken();
  } else if (c == '*') {
    raw = readRawTarget(piece);
  } else {
    reportExprError("変数に代入する式ではありません");
    hasTarget = false;
  }
  if (const std::string& missing = c == '*' ? raw.missing : lastMissingName; !missing.empty()) {
    reportUndeclaredStore(missing);
    hasTarget = false;
  }
  const size_t targetEnd = targetEndInPiece(piece);
  int op = readAssignOperator();
  if (op < 0) {
    reportExprError("代入演算子が不正です");
    return;
  }
  if (!hasTarget) return;
  std::string rhs = remainingExpressionInput();
  ScriptValue value;
  evalExpression(value, rhs.c_str(), int(rhs.size()));
  if (value.type == -1) {
    reportExprError(kTypeMessage);
    return;
  }
  // Integer and raw-byte targets take numbers, string targets strings.
  const bool fits = value.type == (c == '$' ? 1 : 0);
  if (!fits) {
    if (intTarget || stringTarget || raw.var) reportTypeMismatch(piece, targetEnd);
    return;
  }
  if (c == '%') {
    if (intTarget) applyIntOp(*intTarget, op, truncateToInt32(value.number));
  } else if (c == '$') {
    if (op != OP_SET && op != OP_ADD) {
      std::string message = std::string("文字変数に ") + kOpTexts[op] + " 複合代入演算子は使えません";
      reportExprError(message.c_str());
      return;
    }
    if (!stringTarget) return;
    if (op == OP_SET) *stringTarget = value.text;
    else *stringTarget += value.text;
  } else {
    storeRaw(raw, op, value);
  }
}

// The simple forms of an assignment, '%' with a variable number or a name and a plain operator,
// compiled for a statement that runs again; anything else keeps the parser (and its reports).
CompiledAssignment compileAssignment(const std::string& piece) {
  CompiledAssignment a;
  a.piece = piece;
  const std::string text = piece.substr(0, piece.find('\0'));  // the evaluator stops at a NUL
  const std::vector<LexedToken> t = lexExpression(text);
  auto isOp = [&t](size_t i, char c) {
    return i < t.size() && !t[i].isName && t[i].text.size() == 1 && t[i].text[0] == c;
  };
  if (!isOp(0, '%') || t.size() < 3) return a;
  if (t[1].isNumber) {
    const int32_t n = atoi10(t[1].text.c_str());
    if (n < 0 || n >= kNumberedVarCount) return a;
    a.target = n;
  } else if (t[1].isName) {
    a.name = t[1].text;
  } else {
    return a;
  }
  a.targetEnd = t[1].end;
  static const char kCompound[] = "+-*/%\\&|^";
  size_t last;  // the operator's last token
  const char* compound = t[2].isName || t[2].text.size() != 1 ? nullptr : std::strchr(kCompound, t[2].text[0]);
  if (isOp(2, '=')) {
    a.op = OP_SET;
    last = 2;
  } else if (compound && *compound && isOp(3, '=')) {
    a.op = OP_ADD + int(compound - kCompound);
    last = 3;
  } else if (((isOp(2, '<') && isOp(3, '<')) || (isOp(2, '>') && isOp(3, '>'))) && isOp(4, '=')) {
    a.op = t[2].text[0] == '<' ? OP_SHL : OP_SHR;
    last = 4;
  } else {
    return a;
  }
  a.value = compileExpression(std::string_view(text).substr(t[last].end));
  a.simple = true;
  return a;
}

void runAssignment(const CompiledAssignment& a) {
  if (!a.simple) {
    parseAssignment(a.piece);
    return;
  }
  int32_t* target = nullptr;
  if (a.target >= 0) {
    target = &g_aIntVar[a.target];
  } else if (auto it = g_mapIntVar.find(a.name); it != g_mapIntVar.end()) {
    target = &it->second;
  } else {
    setExprSource(a.piece);
    reportUndeclaredStore("%" + a.name);
    return;
  }
  double number;
  if (evalCompiledNumber(*a.value, number)) {
    if (target) applyIntOp(*target, a.op, truncateToInt32(number));
    return;
  }
  ScriptValue value;
  evalCompiled(value, *a.value);
  if (value.type == -1) {
    reportExprError(kTypeMessage);
    return;
  }
  if (value.type != 0) {
    reportTypeMismatch(a.piece, a.targetEnd);
    return;
  }
  applyIntOp(*target, a.op, truncateToInt32(value.number));
}

}  // namespace

int32_t* refIntVar() { return resolveReference<int32_t>(g_aIntVar, g_mapIntVar); }
std::string* refStringVar() { return resolveReference<std::string>(g_aStringVar, g_mapStringVar); }

int32_t* parseIntVarRef(const char* text, int length, int) {
  return parseWholeReference<int32_t>(text, length, "%", refIntVar);
}
std::string* parseStringVarRef(const char* text, int length, int) {
  return parseWholeReference<std::string>(text, length, "$", refStringVar);
}

int32_t* resultIntVar(const char* text, int length, bool* reported) {
  return resultPlace<int32_t>(text, length, "%", refIntVar, reported);
}
std::string* resultStringVar(const char* text, int length, bool* reported) {
  return resultPlace<std::string>(text, length, "$", refStringVar, reported);
}

bool parseIntVarIdentity(const char* text, int length, int* index, std::string* name, bool* reported) {
  name->clear();
  int32_t* p = resultPlace<int32_t>(
      text, length, "%", [name] { return resolveReference<int32_t>(g_aIntVar, g_mapIntVar, name); }, reported);
  if (!p) return false;
  const std::less<const int32_t*> before;  // a total order, also against a named variable's node
  const bool numbered = !before(p, g_aIntVar) && before(p, g_aIntVar + kNumberedVarCount);
  *index = numbered ? int(p - g_aIntVar) : -1;
  if (numbered) name->clear();
  return true;
}

void cmdInt(const char* args, int length) {
  setErrorCmd("int");
  declare(args, length, [](const std::string& name, const ScriptValue* value) {
    auto it = g_mapIntVar.try_emplace(name, 0).first;
    if (value) it->second = truncateToInt32(value->number);
  });
}

void cmdString(const char* args, int length) {
  setErrorCmd("string");
  declare(args, length, [](const std::string& name, const ScriptValue* value) {
    auto it = g_mapStringVar.try_emplace(name).first;
    if (value) it->second = value->text;
  });
}

void cmdCal(const char* args, int length) {
  setErrorCmd("cal");
  if (CompiledArgs* compiled = runningArgs(args, length)) {
    if (!compiled->assignmentsReady) {
      for (const std::string& piece : compiled->pieces()) compiled->assignments.push_back(compileAssignment(piece));
      compiled->assignmentsReady = true;
    }
    for (const CompiledAssignment& a : compiled->assignments) runAssignment(a);
    return;
  }
  for (const std::string& piece : splitArgs(args, length, ',')) parseAssignment(piece);
}

void cmdVariableExist(const char* args, int length) {
  setErrorCmd("variableExist");
  std::vector<std::string> pieces = splitArgs(args, length, ',');
  if (pieces.empty()) return;
  int32_t* result = resultIntVar(pieces[0].c_str(), int(pieces[0].size()));
  int exists = 0;
  if (pieces.size() > 1 && !pieces[1].empty()) {
    const std::string& ref = pieces[1];
    if (ref[0] == '$') exists = parseStringVarRef(ref.c_str(), int(ref.size())) != nullptr;
    else if (ref[0] == '%') exists = parseIntVarRef(ref.c_str(), int(ref.size())) != nullptr;
  }
  if (result) *result = exists;
}

namespace {

// The name a reference to a named variable uses: a bare name, or a string variable's value.
template <typename T>
bool eraseNamed(const std::string& text, std::unordered_map<std::string, T>& named) {
  setExpressionInput(text.c_str(), int(text.size()));
  nextToken();
  nextToken();  // after the prefix
  std::string name;
  if (tokenIs('$')) {
    nextToken();
    std::string* s = refStringVar();
    if (!s) return false;
    name = *s;
  } else if (g_bTokenIsName) {
    name = g_szToken;
  } else {
    return false;
  }
  nextToken();
  if (!(g_szToken.empty() && !g_bTokenIsName)) return false;
  return named.erase(name) > 0;
}

}  // namespace

void cmdVariableErase(const char* args, int length) {
  setErrorCmd("variableErase");
  std::string text = std::string(trimBlanks(std::string_view(args, size_t(length))));
  if (text.empty()) return;
  if (text[0] == '%') eraseNamed(text, g_mapIntVar);
  else if (text[0] == '$') eraseNamed(text, g_mapStringVar);
}

int32_t valueOfText(const char* text, int length) {
  if (length > 0 && text[0] == '%') {
    if (int32_t* p = parseIntVarRef(text, length)) return *p;
  }
  std::string s(text, size_t(length));
  return s.size() > 1 && s[1] == 'x' ? int32_t(atoi16(s.c_str())) : atoi10(s.c_str());
}

std::string textOrStringVar(const char* text, int length) {
  if (length > 0 && text[0] == '$') {
    if (std::string* p = parseStringVarRef(text, length)) return *p;
  }
  return std::string(text, size_t(length));
}

void assignListResults(const std::vector<std::string>& argTexts, const std::vector<std::string>& results) {
  for (size_t k = 0; k + 2 < argTexts.size(); ++k) {
    const std::string& arg = argTexts[k + 2];
    size_t eq = findEquals(arg);
    std::string name = std::string(trimBlanks(arg.substr(0, eq)));
    bool hasDefault = eq != std::string::npos;
    std::string def = hasDefault ? std::string(trimBlanks(arg.substr(eq + 1))) : std::string();
    const std::string* result = k < results.size() ? &results[k] : nullptr;
    if (name.empty()) continue;
    if (name[0] == '$') {
      std::string* var = resultStringVar(name.c_str(), int(name.size()));
      if (!var) continue;
      if (result && !result->empty()) *var = textOrStringVar(result->c_str(), int(result->size()));
      else *var = hasDefault ? textOrStringVar(def.c_str(), int(def.size())) : std::string();
    } else if (name[0] == '%') {
      int32_t* var = resultIntVar(name.c_str(), int(name.size()));
      if (!var) continue;
      if (result && !result->empty()) *var = valueOfText(result->c_str(), int(result->size()));
      else *var = hasDefault ? valueOfText(def.c_str(), int(def.size())) : 0;
    }
  }
}

void clearIntVars() { g_mapIntVar.clear(); }
void clearStringVars() { g_mapStringVar.clear(); }

void reportExprError(const char* message) {
  // Lines count from 1, as in every other report.
  std::string text = std::string(runningScriptName()) + "[" + itos10(g_nScriptLine + 1) + "] " +
                     exprSource() + " ※" + message;
  showErrorBox(text.c_str());
}
