// The running statement's cache and the lazily split and compiled forms of its argument text.
#include "script_runtime/statement_cache.h"

#include "core/sjis.h"

// Splits and compiles a statement's argument text on first use and hands the stored result back on
// later runs. Lookup goes by address: the whole argument text or one of its stored pieces is
// recognised by pointer and length, so equal text held elsewhere is not found.
RunningStatement g_runningStatement;

// pieces_ must stay unchanged after the split, since cachedExpression knows a piece by the address
// of its bytes.
const std::vector<std::string>& CompiledArgs::pieces() {
  if (!split_) {
    pieces_ = splitArgs(text.data(), text.size(), ',');
    pieceExprs_.resize(pieces_.size());
    split_ = true;
  }
  return pieces_;
}

const CompiledExpression& CompiledArgs::piece(size_t i) {
  pieces();
  if (!pieceExprs_[i]) pieceExprs_[i] = compileExpression(pieces_[i]);
  return *pieceExprs_[i];
}

const CompiledExpression& CompiledArgs::whole() {
  if (!whole_) whole_ = compileExpression(text);
  return *whole_;
}

bool CompiledArgs::blank() {
  if (blank_ < 0) blank_ = trimBlanks(text).empty() ? 1 : 0;
  return blank_ == 1;
}

// Needs a running statement that has a cache, which runningArgs checks before calling.
CompiledArgs* makeRunningArgs() {
  const RunningStatement& r = g_runningStatement;
  r.cache->args = std::make_unique<CompiledArgs>(r.args, r.length);
  return r.cache->args.get();
}

const CompiledExpression* cachedExpression(const char* text, int length) {
  if (!g_runningStatement.cache || !text) return nullptr;
  if (CompiledArgs* args = runningArgs(text, length)) return &args->whole();
  CompiledArgs* args = g_runningStatement.cache->args.get();
  // Until the split has happened no text can point into a piece, so nothing is split just to look.
  if (!args || !args->isSplit()) return nullptr;
  const std::vector<std::string>& pieces = args->pieces();
  for (size_t i = 0; i < pieces.size(); ++i)
    if (text == pieces[i].data() && size_t(length) == pieces[i].size()) return &args->piece(i);
  return nullptr;
}
