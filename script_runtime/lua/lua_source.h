// Preparing a Lua file's text for Lua's own lexer: the pass that makes string literals keep
// Shift-JIS characters whole.
#pragma once
#include <memory>
#include <string>
#include <string_view>

// Rewrites only the string literals that Shift-JIS changes, keeping every line where it was: a
// backslash right after a lead byte of a short string's value becomes an escaped backslash, and a
// long string holding a lead byte followed by ']' gets a bracket level that nothing inside closes.
std::string rewriteSjisLiterals(std::string_view source);

// The same pass piece by piece, for a compiler that reads its text in pieces: the rewriting of a
// large file goes no further than the compiler has read (and stops where the compile stops).
class SjisLiteralPieces {
 public:
  // The source must outlive the pieces.
  explicit SjisLiteralPieces(std::string_view source);
  ~SjisLiteralPieces();
  SjisLiteralPieces(const SjisLiteralPieces&) = delete;
  SjisLiteralPieces& operator=(const SjisLiteralPieces&) = delete;
  // The next piece of the rewritten text, of `wanted` bytes or a little more (a literal is never
  // cut), shorter only at the end; empty once the text is done. Valid until the next call.
  std::string_view next(size_t wanted);

 private:
  class LiteralRewriter;
  std::unique_ptr<LiteralRewriter> rewriter_;
};
