// Expressions compiled once for a statement that runs again and again: the lexed tokens, and for
// the common numeric forms (numbers, integer variables, arithmetic, comparisons, logic) a postfix
// program that computes the value without the lexer. Either way the value is evalExpression's.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script_runtime/expression.h"

// Lexes the whole text with the evaluator's lexer (its state is left at the end).
std::vector<LexedToken> lexExpression(std::string_view text);

struct ExprStep {
  enum Op : uint8_t {
    Number, IntVar, NamedIntVar,  // operands
    AndAnd, OrOr, BitAnd, BitOr, BitXor, Shl, Shr, Lt, Le, Gt, Ge, Eq, Ne,
    Add, Sub, Mul, Div, IntDiv, Mod,
    Not, Neg,
  } op;
  double number = 0.0;          // Number
  int index = 0;                // IntVar
  const std::string* name = nullptr;  // NamedIntVar: a token text of the expression
};

struct CompiledExpression {
  CompiledExpression() = default;
  ~CompiledExpression();
  CompiledExpression(const CompiledExpression&) = delete;
  CompiledExpression& operator=(const CompiledExpression&) = delete;
  std::string source;  // the text as given to the evaluator
  std::vector<LexedToken> tokens;
  bool empty = false;  // no token: no value
  // The numeric program; empty when the expression needs the evaluator (strings, references of
  // references, anything a report could come from).
  std::vector<ExprStep> program;
  size_t stackNeeded = 0;
};

std::unique_ptr<CompiledExpression> compileExpression(std::string_view text);
// The expression source becomes e's text (expression.cpp keeps it).
void pointExprSourceAt(const CompiledExpression& e);
// Sets out (and the expression source) exactly as evalExpression(out, source) would.
void evalCompiled(ScriptValue& out, const CompiledExpression& e);
// The same for an expression with a numeric program, whose value is always a number: false (and
// nothing done) for any other.
bool evalCompiledNumber(const CompiledExpression& e, double& out);
