// A loaded script: every token of every line in one block of text, and the cache of what each
// statement keeps between its runs (its command word's key, its split and compiled arguments).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The tokens of one line as the statement splitter makes them: token pairs (command word, argument
// text), or one whole-line token (label, text and empty lines).
using ScriptLine = std::vector<std::string>;

struct CompiledArgs;  // statement_cache.h

// What a statement keeps between its runs; made on its first run, dropped with its slot.
struct StatementCache {
  StatementCache();
  ~StatementCache();
  uint32_t key = 0;  // CRC-32 of the command word
  bool keyed = false;
  // The command-map handler the key found, kept while the map keeps its size: the map is filled at
  // start-up, and a command added or removed later changes its size.
  void (*handler)(const char* args, int length) = nullptr;
  size_t commandMapSize = 0;
  std::unique_ptr<CompiledArgs> args;  // the argument text split and compiled, when a command asked
};

class ScriptSlot;

// One loaded line: views of its tokens. Each token is followed by a NUL byte in the slot's text, so
// data() of a token is a C string. Valid while the slot is neither changed nor reloaded.
class LineView {
 public:
  LineView(const ScriptSlot* slot, uint32_t first, uint32_t count) : slot_(slot), first_(first), count_(count) {}
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  std::string_view operator[](size_t i) const;
  std::string_view front() const { return (*this)[0]; }
  // Index of token i among all tokens of the slot (the statement cache's key).
  uint32_t tokenIndex(size_t i) const { return first_ + uint32_t(i); }

 private:
  const ScriptSlot* slot_;
  uint32_t first_, count_;
};

// A line costs 4 bytes, a token 4 bytes and its text with a NUL: a script of millions of empty
// lines stays as small as its text, and nothing is allocated per line or per token.
class ScriptSlot {
 public:
  ScriptSlot();
  ~ScriptSlot();
  ScriptSlot(const ScriptSlot&) = delete;
  ScriptSlot& operator=(const ScriptSlot&) = delete;
  ScriptSlot(ScriptSlot&&) noexcept;
  ScriptSlot& operator=(ScriptSlot&&) noexcept;

  size_t size() const { return lineStart_.size(); }
  bool empty() const { return lineStart_.empty(); }
  LineView operator[](size_t line) const;
  // Appends a line; false (the slot unchanged) when the slot's text would pass 4 GiB.
  bool addLine(const ScriptLine& tokens);
  void clear();
  // Bytes the slot holds for its lines and tokens (statement caches aside).
  size_t memoryUse() const {
    return text_.capacity() + (tokenStart_.capacity() + lineStart_.capacity()) * sizeof(uint32_t);
  }
  // The cache of the statement whose command word is token `tokenIndex`, made on first use.
  StatementCache& statementCache(uint32_t tokenIndex) const;

 private:
  friend class LineView;
  std::string_view token(uint32_t index) const;
  StatementCache& newStatementCache(uint32_t tokenIndex) const;

  std::string text_;                   // every token followed by a NUL
  std::vector<uint32_t> tokenStart_;   // where each token begins in text_
  std::vector<uint32_t> lineStart_;    // each line's first token
  // Statement caches in pages of kCachePage tokens, made when a statement of the page first runs.
  static constexpr uint32_t kCachePage = 256;
  mutable std::vector<std::unique_ptr<StatementCache[]>> cachePages_;
};

inline std::string_view LineView::operator[](size_t i) const { return slot_->token(first_ + uint32_t(i)); }

inline LineView ScriptSlot::operator[](size_t line) const {
  const uint32_t first = lineStart_[line];
  const uint32_t end = line + 1 < lineStart_.size() ? lineStart_[line + 1] : uint32_t(tokenStart_.size());
  return LineView(this, first, end - first);
}

inline std::string_view ScriptSlot::token(uint32_t index) const {
  const uint32_t start = tokenStart_[index];
  const uint32_t end = index + 1 < tokenStart_.size() ? tokenStart_[index + 1] : uint32_t(text_.size());
  return std::string_view(text_.data() + start, end - start - 1);
}

inline StatementCache& ScriptSlot::statementCache(uint32_t tokenIndex) const {
  const size_t page = tokenIndex / kCachePage;
  if (page >= cachePages_.size() || !cachePages_[page]) return newStatementCache(tokenIndex);
  return cachePages_[page][tokenIndex % kCachePage];
}
