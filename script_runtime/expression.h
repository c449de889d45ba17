// Expressions of the own script: the value type, the lexer, the five precedence levels, and the
// argument object every command called from the own script receives.
#pragma once
#include <cstdint>
#include <string>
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
extern std::string g_strExprSource;  // the text last given to the evaluator (quoted by reports)

void evalExpression(ScriptValue& out, const char* text, int length);
// Refills the lexer without touching g_strExprSource (reference parsing, assignments).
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
