// The compact form of a loaded script and its statement caches.
#include "script_runtime/script_slot.h"

#include "script_runtime/statement_cache.h"

// Stores a script as one text block with two offset tables, and makes statement caches only when
// asked. addLine appends to all three, and line and token ends are found from the next entry's
// start.
StatementCache::StatementCache() = default;
StatementCache::~StatementCache() = default;

ScriptSlot::ScriptSlot() = default;
ScriptSlot::~ScriptSlot() = default;
ScriptSlot::ScriptSlot(ScriptSlot&&) noexcept = default;
ScriptSlot& ScriptSlot::operator=(ScriptSlot&&) noexcept = default;

bool ScriptSlot::addLine(const ScriptLine& tokens) {
  uint64_t bytes = text_.size();
  for (const std::string& t : tokens) bytes += t.size() + 1;
  // Offsets are 32-bit, so the check comes before the first change and a refusal leaves the slot
  // whole.
  if (bytes > UINT32_MAX || tokenStart_.size() + tokens.size() > UINT32_MAX) return false;
  lineStart_.push_back(uint32_t(tokenStart_.size()));
  for (const std::string& t : tokens) {
    tokenStart_.push_back(uint32_t(text_.size()));
    text_.append(t);
    text_.push_back('\0');
  }
  return true;
}

void ScriptSlot::clear() {
  // Swapping with an empty string gives the memory back, which clear() need not do.
  std::string().swap(text_);
  std::vector<uint32_t>().swap(tokenStart_);
  std::vector<uint32_t>().swap(lineStart_);
  cachePages_.clear();
}

StatementCache& ScriptSlot::newStatementCache(uint32_t tokenIndex) const {
  const size_t page = tokenIndex / kCachePage;
  if (page >= cachePages_.size()) cachePages_.resize(page + 1);
  if (!cachePages_[page]) cachePages_[page] = std::make_unique<StatementCache[]>(kCachePage);
  return cachePages_[page][tokenIndex % kCachePage];
}
