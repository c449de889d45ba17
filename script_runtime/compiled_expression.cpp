// The compiler follows the evaluator's grammar step by step over the lexed tokens and gives up on
// anything beyond the numeric forms; what it gives up on is evaluated by replaying its tokens.
#include "script_runtime/compiled_expression.h"

#include <cmath>

#include "core/convert.h"
#include "script_runtime/variables.h"

namespace {

// Turns an expression's text into steps for a small stack machine, so that repeated evaluation
// need not parse again. compileExpression splits the text into tokens, and the Compiler descends
// through logic, compare, sum, term and primary, emitting operands before their operator.
// evalCompiledNumber runs the steps on a stack of doubles. A form outside the numeric subset
// leaves the program empty, and evalCompiled then replays the stored tokens instead. The two paths
// must agree, so a change to precedence or sign handling here needs the same change in the
// evaluator.
class Compiler {
 public:
  Compiler(const std::vector<LexedToken>& tokens, std::vector<ExprStep>& program)
      : t_(tokens), code_(program) {}

  // False when the expression is not of the numeric forms.
  bool run() {
    logic();
    return ok_;
  }
  size_t stackNeeded() const { return maxDepth_; }

 private:
  const LexedToken* cur() const { return i_ < t_.size() ? &t_[i_] : nullptr; }
  // The evaluator's tokenIs: a one-byte operator token.
  bool is(char c) const {
    const LexedToken* k = cur();
    return k && !k->isName && k->text.size() == 1 && k->text[0] == c;
  }
  void next() { ++i_; }
  void fail() { ok_ = false; }

  // Tracks the stack depth by the order of the Op values: pushes up to NamedIntVar, then the
  // two-operand operators, then Not and Neg. A new Op must be placed accordingly. 1+2*3 emits 1,
  // 2, 3, Mul, Add and reaches depth 3.
  void emit(ExprStep::Op op) {
    ExprStep s{op};
    code_.push_back(s);
    if (op <= ExprStep::NamedIntVar) {
      if (++depth_ > maxDepth_) maxDepth_ = depth_;
    } else if (op < ExprStep::Not) {
      --depth_;
    }
  }

  // The bit and logical operators share one level and group from the left: 1 | 0 & 0 is (1 | 0) &
  // 0, which is 0, where C gives 1. Both operands are computed; && and || do not skip the right
  // one.
  void logic() {
    if (++nesting_ > kMaxExpressionDepth) return fail();  // the evaluator refuses it
    compare();
    while (ok_) {
      ExprStep::Op op;
      if (is('&') || is('|')) {
        const char c = cur()->text[0];
        next();
        if (is(c)) {
          op = c == '&' ? ExprStep::AndAnd : ExprStep::OrOr;
          next();
        } else {
          op = c == '&' ? ExprStep::BitAnd : ExprStep::BitOr;
        }
      } else if (is('^')) {
        op = ExprStep::BitXor;
        next();
      } else {
        break;
      }
      compare();
      emit(op);
    }
    --nesting_;
  }

  // Shifts stand on the level of the comparisons, below the sums: 1 << 2 + 1 is 8, and 1 < 2 << 3
  // is (1 < 2) << 3, also 8.
  void compare() {
    sum();
    while (ok_) {
      ExprStep::Op op;
      if (is('<') || is('>')) {
        const bool less = cur()->text[0] == '<';
        next();
        if (is('=')) {
          op = less ? ExprStep::Le : ExprStep::Ge;
          next();
        } else if (is(less ? '<' : '>')) {
          op = less ? ExprStep::Shl : ExprStep::Shr;
          next();
        } else {
          op = less ? ExprStep::Lt : ExprStep::Gt;
        }
      } else if (is('=') || is('!')) {
        // The evaluator takes any token as the second byte: only "==" and "!=" are compiled.
        op = is('=') ? ExprStep::Eq : ExprStep::Ne;
        next();
        if (!is('=')) return fail();
        next();
      } else {
        return;
      }
      sum();
      emit(op);
    }
  }

  void sum() {
    term();
    while (ok_ && (is('+') || is('-'))) {
      const ExprStep::Op op = is('+') ? ExprStep::Add : ExprStep::Sub;
      next();
      term();
      emit(op);
    }
  }

  // A % met here follows an operand and means the remainder; in primary it opens a variable. %1 %
  // %2 uses both.
  void term() {
    primary();
    while (ok_) {
      ExprStep::Op op;
      if (is('*')) op = ExprStep::Mul;
      else if (is('/')) op = ExprStep::Div;
      else if (is('\\')) op = ExprStep::IntDiv;
      else if (is('%')) op = ExprStep::Mod;
      else return;
      next();
      primary();
      emit(op);
    }
  }

  // '(' current: the evaluator skips whatever token closes; only ')' is compiled.
  void parenthesised() {
    next();
    logic();
    if (!ok_ || !is(')')) return fail();
    next();
  }

  void primary() {
    const LexedToken* k = cur();
    if (k && k->isName) return fail();  // a string
    if (is('(')) return parenthesised();
    if (is('!')) {
      next();
      if (is('(')) parenthesised();
      else unary();
      if (ok_) emit(ExprStep::Not);
      return;
    }
    if (is('%')) {
      next();
      if (is('(')) return parenthesised();  // numeric inside: the value as it is
      return reference();
    }
    if (is('$') || is('*')) return fail();
    unary();
  }

  // The token after '%': a variable number within 0-255, or a name.
  void reference() {
    const LexedToken* k = cur();
    if (!k) return fail();
    if (k->isNumber) {
      const int32_t n = atoi10(k->text.c_str());
      if (n < 0 || n >= kNumberedVarCount) return fail();  // reported by the evaluator
      emit(ExprStep::IntVar);
      code_.back().index = n;
    } else if (k->isName) {
      emit(ExprStep::NamedIntVar);
      // Points into the token list, which must neither change nor be freed while the program is in
      // use; a copied CompiledExpression would still point at the tokens of the first.
      code_.back().name = &k->text;
    } else {
      return fail();
    }
    next();
  }

  void unary() {
    if (cur() && cur()->isName) return fail();
    std::string ops;
    while ((is('+') || is('-') || is('!')) && ops.size() < 256) {
      const char c = cur()->text[0];
      // Equal signs cancel in pairs, so --5 emits no Neg. A ! is kept, since !!5 is 1 and not 5.
      if (c != '!' && !ops.empty() && ops.back() == c) ops.pop_back();
      else ops.push_back(c);
      next();
    }
    if (is('+') || is('-') || is('!') || is('$')) return fail();
    if (is('%')) {
      next();
      reference();
      if (!ok_) return;
    } else if (cur() && cur()->isNumber) {
      emit(ExprStep::Number);
      code_.back().number = cur()->value;
      next();
    } else {
      return fail();  // a string value, or the end
    }
    // The evaluator applies the signs in the order written.
    for (char op : ops) {
      // The first sign written acts first: -!0 negates 0 and then gives 1, not -1. A + needs no
      // step.
      if (op == '-') emit(ExprStep::Neg);
      else if (op == '!') emit(ExprStep::Not);
    }
  }

  const std::vector<LexedToken>& t_;
  std::vector<ExprStep>& code_;
  size_t i_ = 0;
  bool ok_ = true;
  int nesting_ = 0;
  size_t depth_ = 0, maxDepth_ = 0;
};

double logicOf(ExprStep::Op op, double a, double b) {
  if (op == ExprStep::AndAnd) return (a != 0 && b != 0) ? 1 : 0;
  if (op == ExprStep::OrOr) return (a != 0 || b != 0) ? 1 : 0;
  // The bit operators work on 32-bit integers, the logical ones above on the doubles: 6 & 3 is 2,
  // 6 && 3 is 1.
  const uint32_t x = uint32_t(truncateToInt32(a)), y = uint32_t(truncateToInt32(b));
  return int32_t(op == ExprStep::BitAnd ? (x & y) : op == ExprStep::BitOr ? (x | y) : (x ^ y));
}

double shiftOf(ExprStep::Op op, double a, double b) {
  const int32_t v = truncateToInt32(a);
  // The count wraps at 32, so 1 << 33 is 2. Shifting the unsigned value keeps 1 << 31 defined; it
  // gives -2147483648.
  const int shift = int(uint32_t(truncateToInt32(b)) & 31);
  return op == ExprStep::Shl ? double(int32_t(uint32_t(v) << shift)) : double(v >> shift);
}

// The stack must have room for stackNeeded values. Variables are read at each run, so a compiled
// expression follows their current values.
double run(const std::vector<ExprStep>& program, double* stack) {
  size_t sp = 0;
  for (const ExprStep& s : program) {
    switch (s.op) {
      case ExprStep::Number: stack[sp++] = s.number; continue;
      case ExprStep::IntVar: stack[sp++] = g_aIntVar[s.index]; continue;
      case ExprStep::NamedIntVar: {
        // find does not create a missing name, as [] would; it counts as 0.
        auto it = g_mapIntVar.find(*s.name);
        stack[sp++] = it == g_mapIntVar.end() ? 0.0 : double(it->second);
        continue;
      }
      case ExprStep::Not: stack[sp - 1] = stack[sp - 1] == 0 ? 1 : 0; continue;
      case ExprStep::Neg: stack[sp - 1] = -stack[sp - 1]; continue;
      default: break;
    }
    const double b = stack[--sp];
    double& a = stack[sp - 1];
    switch (s.op) {
      case ExprStep::AndAnd: case ExprStep::OrOr: case ExprStep::BitAnd: case ExprStep::BitOr:
      case ExprStep::BitXor: a = logicOf(s.op, a, b); break;
      case ExprStep::Shl: case ExprStep::Shr: a = shiftOf(s.op, a, b); break;
      case ExprStep::Lt: a = a < b ? 1 : 0; break;
      case ExprStep::Le: a = a <= b ? 1 : 0; break;
      case ExprStep::Gt: a = a > b ? 1 : 0; break;
      case ExprStep::Ge: a = a >= b ? 1 : 0; break;
      case ExprStep::Eq: a = a == b ? 1 : 0; break;
      case ExprStep::Ne: a = a != b ? 1 : 0; break;
      case ExprStep::Add: a += b; break;
      case ExprStep::Sub: a -= b; break;
      case ExprStep::Mul: a *= b; break;
      case ExprStep::Div: a = divideIeee(a, b); break;
      case ExprStep::IntDiv: a = truncateToInt32(divideIeee(a, b)); break;
      case ExprStep::Mod: a = std::fmod(a, b); break;
      default: break;
    }
  }
  return stack[0];
}

}  // namespace

// Drives the evaluator's tokenizer through its global state, so a call in the middle of an
// evaluation can lose that evaluation's place.
std::vector<LexedToken> lexExpression(std::string_view text) {
  std::vector<LexedToken> tokens;
  setExpressionInput(text.data(), int(text.size()));
  for (;;) {
    nextToken();
    // An empty token marked as a name is a real one, an empty string; without the second test it
    // would end the list early.
    if (g_szToken.empty() && !g_bTokenIsName) break;
    tokens.push_back(LexedToken{g_szToken, g_dTokenValue, g_bTokenIsNumber != 0, g_bTokenIsName != 0,
                                uint32_t(g_nExprPos)});
  }
  return tokens;
}

std::unique_ptr<CompiledExpression> compileExpression(std::string_view text) {
  auto e = std::make_unique<CompiledExpression>();
  e->source.assign(text);
  e->tokens = lexExpression(text);
  e->empty = e->tokens.empty();
  if (!e->empty) {
    // Runs after the token list is complete, because the steps keep pointers into it. A partial
    // program left by a failure is cleared, and an empty program is the mark for replay.
    Compiler compiler(e->tokens, e->program);
    if (compiler.run()) e->stackNeeded = compiler.stackNeeded();
    else e->program.clear();
  }
  return e;
}

// Returns false and leaves out unchanged when there is no program.
bool evalCompiledNumber(const CompiledExpression& e, double& out) {
  if (e.program.empty()) return false;
  pointExprSourceAt(e);
  double small[32];
  small[0] = 0;  // a program always pushes first; this only quiets the compiler
  std::vector<double> large;
  double* stack = small;
  if (e.stackNeeded > std::size(small)) {
    large.resize(e.stackNeeded);
    stack = large.data();
  }
  out = run(e.program, stack);
  return true;
}

void evalCompiled(ScriptValue& out, const CompiledExpression& e) {
  double number;
  if (evalCompiledNumber(e, number)) {
    out.text.clear();
    out.number = number;
    out.type = 0;
    return;
  }
  // evalCompiledNumber returned before making this call itself.
  pointExprSourceAt(e);
  if (e.empty) {
    out = ScriptValue{"", 0.0, -1};
    return;
  }
  replayExpression(out, e.source, e.tokens);
}
