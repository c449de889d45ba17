// The own script's lexer and expression evaluator: left to right within a level, no short-circuit.
#include "script_runtime/expression.h"

#include <cmath>
#include <cstring>

#include "core/convert.h"
#include "core/sjis.h"
#include "script_runtime/compiled_expression.h"
#include "script_runtime/statement_cache.h"
#include "script_runtime/variables.h"

// Evaluates script expressions by recursive descent over one current token held in globals.
// evalExpression uses a cached compiled form if there is one; otherwise it sets the input, reads
// the first token and enters parseLogic. Each level calls the next tighter one, down through
// parseCompare, parseSum and parseTerm to parsePrimary and parseUnary, and returns with the first
// token it did not use as the current one. nextToken either lexes the buffer or replays stored
// tokens, and the parsers do not notice which. Since all this state is shared, setting a new input
// replaces the one being read.
std::string g_szExprBuffer;
// Just behind the current token.
size_t g_nExprPos = 0;
// The length as given: it may be negative, and it is not shortened at an embedded NUL.
int g_nExprLen = 0;
std::string g_szToken;
double g_dTokenValue = 0.0;
// The name flag is set for quoted strings too. An empty token means the end of the text only while
// this flag is 0; with it, the token is the string "".
int g_bTokenIsNumber = 0, g_bTokenIsName = 0;

namespace {

// Never destroyed: script slots holding compiled expressions may be destroyed after this file's
// globals at exit, and their destructors still hand their text over.
std::string& exprSourceText() {
  static std::string* text = new std::string;
  return *text;
}
// Lets a compiled evaluation skip copying its text; exprSource makes the copy only when somebody
// asks.
const CompiledExpression* g_pCompiledSource = nullptr;  // whose text stands for the source text

int g_nExprDepth = 0;
bool g_bExprRefused = false;  // the evaluation went too deep: its result is no value
// Tokens the lexer gives instead of lexing, while a compiled expression is replayed.
const std::vector<LexedToken>* g_pReplay = nullptr;
size_t g_nReplayAt = 0;

// Evaluates from the first token on (no token: no value), the lexer's input set.
void evalFromFirstToken(ScriptValue& out);

bool isLead(unsigned char c) { return isSjisLead(char(c)); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(unsigned char c) {
  return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
bool isNameStart(unsigned char c) {
  // '@' falls in the letter range, and 0xA1 to 0xDF are the one-byte half-width katakana of
  // Shift-JIS.
  return c == '.' || (c >= '@' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') ||
         (c >= 0xA1 && c <= 0xDF);
}

// Gives 0 past the end, so the lexer can look ahead without checking bounds.
unsigned char peek(size_t i) {
  return i < g_szExprBuffer.size() ? static_cast<unsigned char>(g_szExprBuffer[i]) : 0;
}

// Operators are one-byte tokens; names and quoted strings never are.
bool tokenIs(char op) { return !g_bTokenIsName && g_szToken.size() == 1 && g_szToken[0] == op; }

// Only the number is set; type and text stay those of the left operand.
void combineLogic(ScriptValue& v, const ScriptValue& r, const std::string& op) {
  if (op == "&&") {
    v.number = (v.number != 0 && r.number != 0) ? 1 : 0;
  } else if (op == "||") {
    v.number = (v.number != 0 || r.number != 0) ? 1 : 0;
  } else {
    uint32_t a = uint32_t(truncateToInt32(v.number)), b = uint32_t(truncateToInt32(r.number));
    uint32_t x = op == "&" ? (a & b) : op == "|" ? (a | b) : (a ^ b);
    v.number = int32_t(x);
  }
}

bool compareValues(const ScriptValue& l, const ScriptValue& r, const std::string& op) {
  // The right operand alone decides. In 5 == "5" the number's text is empty, so "" is compared
  // with "5" and the result is 0.
  if (r.type == 1) {
    int c = l.text.compare(r.text);  // char_traits<char> compares as unsigned bytes
    if (op == "<") return c < 0;
    if (op == "<=") return c <= 0;
    if (op == ">") return c > 0;
    if (op == ">=") return c >= 0;
    if (op == "==") return c == 0;
    return c != 0;
  }
  double a = l.number, b = r.number;
  if (op == "<") return a < b;
  if (op == "<=") return a <= b;
  if (op == ">") return a > b;
  if (op == ">=") return a >= b;
  if (op == "==") return a == b;
  return a != b;
}

// A parenthesised expression after a prefix: '(' current on entry; leaves the token after ')'.
void parseParenthesised(ScriptValue& v) {
  nextToken();
  parseLogic(v);
  // Drops the closing token without looking at it.
  nextToken();
}

void applyWidthPadding(std::string& text, char widthChar) {
  int width = widthChar - '0';
  bool negative = !text.empty() && text[0] == '-';
  int len = int(text.size());
  if (len >= width) return;
  // Zeros go behind a minus sign: width 3 turns "5" into "005" and "-5" into "-05".
  text.insert(negative ? 1 : 0, size_t(width - len), '0');
}

uint32_t readLittleEndian(const std::string& s, int n) {
  if (n < 1) n = 1;
  if (n > 4) n = 4;
  uint32_t v = 0;
  // The first byte is the lowest: "AB" with n = 2 gives 0x4241, or 16961. A shorter string leaves
  // the upper bytes 0.
  for (int i = 0; i < n && i < int(s.size()); ++i) v |= uint32_t(static_cast<unsigned char>(s[i])) << (8 * i);
  return v;
}

}  // namespace

const std::string& exprSource() {
  if (g_pCompiledSource) {
    exprSourceText() = g_pCompiledSource->source;
    g_pCompiledSource = nullptr;
  }
  return exprSourceText();
}

void setExprSource(std::string_view text) {
  // Otherwise exprSource would overwrite the new text with the compiled one's.
  g_pCompiledSource = nullptr;
  exprSourceText().assign(text);
}

// Only the address is kept; the destructor below copies the text out if e goes first.
void pointExprSourceAt(const CompiledExpression& e) { g_pCompiledSource = &e; }

CompiledExpression::~CompiledExpression() {
  if (g_pCompiledSource == this) exprSource();  // keep the text it stood for
}

ExpressionLevel::ExpressionLevel() : ok_(g_nExprDepth < kMaxExpressionDepth) {
  // Counted even when refused, because the destructor lowers the count in either case.
  ++g_nExprDepth;
  if (ok_ || g_bExprRefused) return;
  g_bExprRefused = true;
  // Ending the replay and moving to the end of the buffer make the parsers still on the stack see
  // an end token and return. Only the first refusal of an evaluation gets here, so it is reported
  // once.
  g_pReplay = nullptr;
  g_nExprPos = g_szExprBuffer.size();
  g_szToken.clear();
  g_bTokenIsNumber = g_bTokenIsName = 0;
  reportExprError("式が不正です");
}

ExpressionLevel::~ExpressionLevel() { --g_nExprDepth; }

int32_t truncToInt32Wide(double d) {
  // Written as a negated range so that NaN fails it too; converting such values to int64_t would
  // be undefined. Inside the range the low 32 bits remain: 4294967301 gives 5.
  if (!(d > -9223372036854775808.0 && d < 9223372036854775808.0)) return 0;  // x86: INT64_MIN, low bits 0
  return int32_t(uint32_t(uint64_t(int64_t(d))));
}

void setExpressionInput(const char* text, int length) {
  g_szExprBuffer.assign(text, size_t(length < 0 ? 0 : length));
  // The evaluator works on NUL-terminated text: anything after an embedded NUL is not seen.
  size_t nul = g_szExprBuffer.find('\0');
  if (nul != std::string::npos) g_szExprBuffer.resize(nul);
  g_nExprPos = 0;
  g_nExprLen = length;
  g_bExprRefused = false;
  g_pReplay = nullptr;
}

std::string remainingExpressionInput() { return g_szExprBuffer.substr(g_nExprPos); }

const std::string& nextToken() {
  if (g_pReplay) {
    if (g_nReplayAt < g_pReplay->size()) {
      const LexedToken& t = (*g_pReplay)[g_nReplayAt++];
      g_szToken = t.text;
      g_dTokenValue = t.value;
      g_bTokenIsNumber = t.isNumber;
      g_bTokenIsName = t.isName;
      // Keeps remainingExpressionInput right during a replay as well.
      g_nExprPos = t.end;
    } else {
      g_szToken.clear();
      g_bTokenIsNumber = g_bTokenIsName = 0;
      g_nExprPos = g_szExprBuffer.size();
    }
    return g_szToken;
  }
  g_bTokenIsNumber = g_bTokenIsName = 0;
  g_szToken.clear();
  size_t p = g_nExprPos;
  while (peek(p) == ' ' || peek(p) == '\t') ++p;
  unsigned char c = peek(p);
  if (c == 0) {
    // end of input: empty token
  } else if (isDigit(c)) {
    if (peek(p + 1) == 'x') {
      // The byte after the 'x' is taken whatever it is; the leading digit plays no part.
      size_t q = p + 2;
      if (peek(q) != 0) ++q;
      while (isHexDigit(peek(q))) ++q;
      // For 0x1F this is "1F", while the token text keeps the prefix.
      std::string hex = g_szExprBuffer.substr(p + 2, q - (p + 2));
      g_szToken = g_szExprBuffer.substr(p, q - p);
      g_dTokenValue = double(atoi16(hex.c_str()));
      p = q;
    } else {
      size_t q = p;
      while (isDigit(peek(q)) || peek(q) == '.') ++q;
      g_szToken = g_szExprBuffer.substr(p, q - p);
      g_dTokenValue = atod10(g_szToken.c_str());
      p = q;
    }
    g_bTokenIsNumber = 1;
  } else if (isLead(c) || isNameStart(c)) {
    size_t q = p;
    for (;;) {
      unsigned char b = peek(q);
      if (isLead(b)) {
        // A two-byte character is taken whole, since its second byte may look like an operator. A
        // lead byte at the end of the text counts alone.
        q += peek(q + 1) ? 2 : 1;
      } else if (b != 0 && (isNameStart(b) || isDigit(b))) {
        ++q;
      } else {
        break;
      }
    }
    g_szToken = g_szExprBuffer.substr(p, q - p);
    g_bTokenIsName = 1;
    p = q;
  } else if (c == '"' || c == '\'') {
    size_t q = p + 1;
    while (peek(q) != 0 && peek(q) != c) q += isLead(peek(q)) && peek(q + 1) ? 2 : 1;
    g_szToken = g_szExprBuffer.substr(p + 1, q - (p + 1));
    if (peek(q) == c) ++q;  // an open quote simply stops at the end of the text
    // Makes "" a value and keeps a quoted "+" from being read as an operator.
    g_bTokenIsName = 1;
    p = q;
  } else {
    // Operators come one byte at a time; parseLogic and parseCompare join pairs such as && and <=.
    g_szToken.assign(1, char(c));
    p += 1;
  }
  g_nExprPos = p;
  return g_szToken;
}

void evalExpression(ScriptValue& out, const char* text, int length) {
  if (const CompiledExpression* compiled = cachedExpression(text, length)) {
    evalCompiled(out, *compiled);
    return;
  }
  out = ScriptValue{};
  setExprSource(std::string_view(text, size_t(length < 0 ? 0 : length)));
  setExpressionInput(text, length);
  evalFromFirstToken(out);
}

void replayExpression(ScriptValue& out, const std::string& source, const std::vector<LexedToken>& tokens) {
  out = ScriptValue{};
  setExprSource(source);
  setExpressionInput(source.data(), int(source.size()));
  // Has to follow setExpressionInput, which switches replay off.
  g_pReplay = &tokens;
  g_nReplayAt = 0;
  evalFromFirstToken(out);
  // The tokens belong to the caller, so the pointer must not outlast this call.
  g_pReplay = nullptr;
}

namespace {

void evalFromFirstToken(ScriptValue& out) {
  nextToken();
  if (g_szToken.empty() && !g_bTokenIsName) {
    out.type = -1;
    return;
  }
  parseLogic(out);
  // Whatever was computed before the refusal is discarded.
  if (g_bExprRefused) out = ScriptValue{"", 0.0, -1};
}

}  // namespace

void parseLogic(ScriptValue& v) {
  // Parentheses come back here through parseParenthesised, so counting at this level bounds the
  // nesting.
  ExpressionLevel level;
  if (!level.ok()) {
    v = ScriptValue{"", 0.0, -1};
    return;
  }
  parseCompare(v);
  // All the logic operators share one level: 1 || 0 && 0 is (1 || 0) && 0, which gives 0.
  for (;;) {
    std::string op;
    if (tokenIs('&') || tokenIs('|')) {
      op = g_szToken;
      nextToken();
      // Blanks between tokens are skipped, so "& &" reads as && too.
      if (tokenIs(op[0])) {
        op += op;
        nextToken();
      }
    } else if (tokenIs('^')) {
      op = "^";
      nextToken();
    } else {
      return;
    }
    ScriptValue r;
    parseCompare(r);
    combineLogic(v, r, op);
  }
}

void parseCompare(ScriptValue& v) {
  parseSum(v);
  // Comparisons and shifts share this level: 3 > 2 > 1 becomes 1 > 1, which is 0.
  for (;;) {
    std::string op;
    if (tokenIs('<') || tokenIs('>')) {
      op = g_szToken;
      nextToken();
      if (tokenIs('=') || tokenIs(op[0])) {
        op += g_szToken;
        nextToken();
      }
    } else if (tokenIs('=') || tokenIs('!')) {
      op.push_back(g_szToken == "=" ? '=' : '!');  // "==" or "!="
      op.push_back('=');
      nextToken();  // the second '=', whatever it is
      nextToken();
    } else {
      return;
    }
    ScriptValue r;
    parseSum(r);
    if (op == "<<" || op == ">>") {
      int32_t a = truncateToInt32(v.number);
      // Keeps the shift within 0 to 31, as a wider one is undefined in C++; 33 shifts by 1.
      int shift = int(uint32_t(truncateToInt32(r.number)) & 31);
      v.number = op == "<<" ? int32_t(uint32_t(a) << shift) : (a >> shift);
    } else {
      v.number = compareValues(v, r, op) ? 1 : 0;
      // A comparison of strings yields a number, so the type has to change.
      v.type = 0;
    }
  }
}

void parseSum(ScriptValue& v) {
  parseTerm(v);
  for (;;) {
    bool plus = tokenIs('+');
    if (!plus && !tokenIs('-')) return;
    nextToken();
    ScriptValue r;
    parseTerm(r);
    if (!plus) {
      // Minus works on the numbers only; a string on the left keeps its text.
      v.number -= r.number;
    } else if (v.type == 1) {
      if (r.type == 1) {
        v.text += r.text;
      } else {
        double t = std::trunc(r.number);
        // Text plus number drops that many leading bytes: "abcd" + 2 gives "cd", and 4 or more
        // gives "". Checking as double keeps NaN and huge values away from the size_t cast.
        bool inRange = t >= 0 && t < double(v.text.size());
        v.text = inRange ? v.text.substr(size_t(t)) : std::string();
      }
    } else if (r.type == 1) {
      int32_t n = truncateToInt32(v.number);
      // The mirrored form works alike: 2 + "abcd" also gives "cd".
      v.text = (n >= 0 && size_t(n) <= r.text.size()) ? r.text.substr(size_t(n)) : std::string();
      v.type = 1;
    } else {
      v.number += r.number;
    }
  }
}

void parseTerm(ScriptValue& v) {
  parsePrimary(v);
  for (;;) {
    char op;
    // After an operand '%' means remainder; where an operand is expected, parsePrimary reads it as
    // an integer variable.
    if (tokenIs('*')) op = '*';
    else if (tokenIs('/')) op = '/';
    else if (tokenIs('\\')) op = '\\';
    else if (tokenIs('%')) op = '%';
    else return;
    nextToken();
    ScriptValue r;
    parsePrimary(r);
    switch (op) {
      case '*': v.number *= r.number; break;
      case '/': v.number = divideIeee(v.number, r.number); break;
      case '\\': v.number = truncateToInt32(divideIeee(v.number, r.number)); break;
      // The sign follows the left operand, so -7 % 3 gives -1. A right operand of 0 gives NaN.
      default: v.number = std::fmod(v.number, r.number); break;
    }
  }
}

void parsePrimary(ScriptValue& v) {
  if (g_bTokenIsName) {
    v = ScriptValue{g_szToken, 0.0, 1};
    nextToken();
    return;
  }
  if (tokenIs('(')) {
    parseParenthesised(v);
    return;
  }
  if (tokenIs('!')) {
    nextToken();
    // The negation covers only the parentheses or the single operand behind it: !1 == 0 is (!1) ==
    // 0, which gives 1.
    if (tokenIs('(')) parseParenthesised(v);
    else parseUnary(v);
    v.number = v.number == 0 ? 1 : 0;
    return;
  }
  if (tokenIs('%')) {
    nextToken();
    if (tokenIs('(')) {
      parseParenthesised(v);
      // Text in the parentheses is converted to a number, as hexadecimal when its second character
      // is 'x'; a number passes through unchanged.
      if (v.type == 1) {
        v.type = 0;
        v.number = v.text.size() > 1 && v.text[1] == 'x' ? double(int32_t(atoi16(v.text.c_str())))
                                                         : double(atoi10(v.text.c_str()));
      }
      return;
    }
    int32_t* p = refIntVar();
    // A reference that does not resolve reads as 0.
    v = ScriptValue{"", p ? double(*p) : 0.0, 0};
    nextToken();
    return;
  }
  if (tokenIs('$')) {
    nextToken();
    if (tokenIs('(')) {
      parseParenthesised(v);
      if (v.type != 1) {
        v.text = itos10(truncateToInt32(v.number));
        v.type = 1;
        // A number right behind the parentheses is a minimum width, of which only the first digit
        // counts: $(5)3 gives "005".
        if (g_bTokenIsNumber) {
          applyWidthPadding(v.text, g_szToken[0]);
          nextToken();
        }
      }
      return;
    }
    std::string* s = refStringVar();
    v = ScriptValue{s ? *s : std::string(), 0.0, 1};
    nextToken();
    return;
  }
  if (tokenIs('*')) {
    nextToken();
    if (tokenIs('(') || tokenIs('$')) {
      ScriptValue s;
      parsePrimary(s);
      uint32_t value;
      // A number behind the string tells how many bytes to read; without one the value is the
      // first byte, or 0 for an empty string.
      if (g_bTokenIsNumber) {
        value = readLittleEndian(s.text, g_szToken[0] - '0');
        nextToken();
      } else {
        value = s.text.empty() ? 0 : static_cast<unsigned char>(s.text[0]);
      }
      v = ScriptValue{"", double(value), 0};
      return;
    }
    // A label reference takes the rest of the expression.
    v = ScriptValue{"*", 0.0, 1};
    // Tokens are joined without the blanks between them, so "*foo bar" becomes "*foobar". A quoted
    // "" does not end the loop, because its name flag is set.
    while (!(g_szToken.empty() && !g_bTokenIsName)) {
      v.text += g_szToken;
      nextToken();
    }
    return;
  }
  parseUnary(v);
}

void parseUnary(ScriptValue& v) {
  if (g_bTokenIsName) {
    v = ScriptValue{g_szToken, 0.0, 1};
    nextToken();
    return;
  }
  std::string ops;
  while ((tokenIs('+') || tokenIs('-') || tokenIs('!')) && ops.size() < 256) {
    char c = g_szToken[0];
    // Two equal signs in a row cancel, so --5 is 5. Each '!' is kept, since !!5 has to become 1.
    if (c != '!' && !ops.empty() && ops.back() == c) ops.pop_back();
    else ops.push_back(c);
    nextToken();
  }
  if (tokenIs('$')) {
    nextToken();
    std::string* s = refStringVar();
    v = ScriptValue{s ? *s : std::string(), 0.0, 1};
  } else if (tokenIs('%')) {
    nextToken();
    int32_t* p = refIntVar();
    v = ScriptValue{"", p ? double(*p) : 0.0, 0};
  } else if (g_bTokenIsNumber) {
    v = ScriptValue{"", g_dTokenValue, 0};
  } else {
    // Any other token becomes text, also the empty one at the end of the input.
    v = ScriptValue{g_szToken, 0.0, 1};
  }
  nextToken();
  for (char op : ops) {
    if (op == '-') v.number = -v.number;
    else if (op == '!') v.number = v.number == 0 ? 1 : 0;
  }
}

CommandArgs::CommandArgs(const char* text, int length) {
  if (CompiledArgs* compiled = runningArgs(text, length)) {
    // Texts and values share their indexes on both paths, so callers need not know which one was
    // taken.
    texts = compiled->pieces();
    values.resize(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) evalCompiled(values[i], compiled->piece(i));
    return;
  }
  texts = splitArgs(text, length, ',');
  values = evalArgList(texts);
}

std::vector<ScriptValue> evalArgList(const std::vector<std::string>& texts) {
  // An empty argument still takes its place, with type -1, so later ones keep their index.
  std::vector<ScriptValue> values(texts.size());
  for (size_t i = 0; i < texts.size(); ++i)
    evalExpression(values[i], texts[i].c_str(), int(texts[i].size()));
  return values;
}

std::vector<ScriptValue> evalArgText(const char* text, int length) {
  return evalArgList(splitArgs(text, length, ','));
}
