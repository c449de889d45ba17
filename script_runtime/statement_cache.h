// What a statement keeps between its runs, and how a command reaches it: the main loop names the
// statement it runs, and a command given that statement's own argument text (the very pointer, so
// never a text built at run time) finds the text split and compiled there instead of doing it again.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script_runtime/compiled_expression.h"
#include "script_runtime/script_slot.h"

// One assignment of `cal`, compiled: a '%' target of a variable number or a name with a plain
// operator; any other form (reported, raw, string) runs through the assignment parser.
struct CompiledAssignment {
  std::string piece;  // the assignment as written
  bool simple = false;
  int target = -1;    // numbered variable, or -1 for the named one
  std::string name;
  size_t targetEnd = 0;  // where the target ends in the piece
  int op = 0;
  std::unique_ptr<CompiledExpression> value;  // the right-hand side
};

struct CompiledArgs {
  CompiledArgs(const char* text, int length) : text(text, size_t(length)) {}
  std::string text;
  // The text split at commas, and each piece compiled, on first use.
  const std::vector<std::string>& pieces();
  bool isSplit() const { return split_; }
  const CompiledExpression& piece(size_t i);
  // The whole text as one expression.
  const CompiledExpression& whole();
  // The text is blanks only.
  bool blank();
  // Filled by `cal` on its first run.
  bool assignmentsReady = false;
  std::vector<CompiledAssignment> assignments;

 private:
  bool split_ = false;
  std::vector<std::string> pieces_;
  std::vector<std::unique_ptr<CompiledExpression>> pieceExprs_;
  std::unique_ptr<CompiledExpression> whole_;
  int blank_ = -1;
};

struct RunningStatement {
  StatementCache* cache = nullptr;
  const char* args = nullptr;
  int length = 0;
};
extern RunningStatement g_runningStatement;

// Set by the main loop around a command of the statement whose argument text is args.
inline void enterStatement(StatementCache* cache, const char* args, int length) {
  g_runningStatement = {cache, args, length};
}
inline void leaveStatement() { g_runningStatement = {}; }
CompiledArgs* makeRunningArgs();
// The compiled arguments of the running statement when text is its argument text, else null.
inline CompiledArgs* runningArgs(const char* text, int length) {
  const RunningStatement& r = g_runningStatement;
  if (!r.cache || text != r.args || length != r.length) return nullptr;
  return r.cache->args ? r.cache->args.get() : makeRunningArgs();
}
// The compiled form of text when it is the running statement's argument text or one of the pieces
// its command split it into, else null.
const CompiledExpression* cachedExpression(const char* text, int length);
