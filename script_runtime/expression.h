// Expressions of the own script: the value type, the lexer, the five precedence levels, and the
// argument object every command called from the own script receives.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/convert.h"

struct ScriptValue {
  std::string text;
  double number = 0.0;
  int type = 0;  // 0 number, 1 string, -1 no value (empty expression)
};

// Lexer state: one token stream at a time, shared by the parser and the variable references.
extern std::string g_szExprBuffer;   // the whole input being lexed
extern size_t g_nExprPos;            // start of the unconsumed rest
extern int g_nExprLen;
extern std::string g_szToken;
extern double g_dTokenValue;
extern int g_bTokenIsNumber, g_bTokenIsName;
// The text last given to the evaluator, quoted by the assignment reports. A compiled expression
// that runs only points at its own text, which is copied when it is read or when the compiled
// expression goes away; setExprSource is the one way to change it.
const std::string& exprSource();
void setExprSource(std::string_view text);

// One token as the lexer gave it, kept so that a statement run again need not lex again.
struct LexedToken {
  std::string text;
  double value = 0.0;
  bool isNumber = false;
  bool isName = false;
  uint32_t end = 0;  // where the lexer stood after the token
};

// Evaluates the text. The argument text of the running statement (and the pieces its command split
// it into) is evaluated from its compiled form, cached with the statement (statement_cache.h).
void evalExpression(ScriptValue& out, const char* text, int length);
// evalExpression of source, with the lexer giving the tokens already lexed from it.
void replayExpression(ScriptValue& out, const std::string& source, const std::vector<LexedToken>& tokens);
// Refills the lexer without touching the expression source (reference parsing, assignments).
void setExpressionInput(const char* text, int length);
// The unconsumed rest of the input after the current token.
std::string remainingExpressionInput();
const std::string& nextToken();
void parseLogic(ScriptValue& v);
void parseCompare(ScriptValue& v);
void parseSum(ScriptValue& v);
void parseTerm(ScriptValue& v);
void parsePrimary(ScriptValue& v);
void parseUnary(ScriptValue& v);

// Nesting the evaluator follows (parentheses, prefixes, references of references): a deeper
// expression is refused with the expression error and gives no value, instead of running the
// recursive evaluator off the stack.
constexpr int kMaxExpressionDepth = 256;
// Counts one level while it lives; ok() is false beyond the limit (reported once per evaluation,
// and the rest of the input is dropped so every level returns at once).
class ExpressionLevel {
 public:
  ExpressionLevel();
  ~ExpressionLevel();
  ExpressionLevel(const ExpressionLevel&) = delete;
  ExpressionLevel& operator=(const ExpressionLevel&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

// Toward zero through 64 bits, low 32 bits kept (out of range or NaN gives INT64_MIN's low bits).
int32_t truncToInt32Wide(double d);

// Arguments of one own-script command call: texts split at commas and their values, 1-based.
struct CommandArgs {
  std::vector<std::string> texts;
  std::vector<ScriptValue> values;
  CommandArgs(const char* text, int length);
  int count() const { return int(values.size()); }
};

std::vector<ScriptValue> evalArgText(const char* text, int length);
std::vector<ScriptValue> evalArgList(const std::vector<std::string>& texts);
