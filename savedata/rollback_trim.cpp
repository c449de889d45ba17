// Bounding the rollback stack. A section stays while a page of the ring can roll back to it (its
// depth), or while it is newer than every page; the rest is never restored again. The kept
// sections carry the page depths and the stack depth of their own moment, so those are renumbered
// inside them too: a section restored later still names the right sections.
#include "savedata/rollback_trim.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/backlog_state.h"
#include "core/convert.h"
#include "savedata/save_files.h"
#include "savedata/save_state.h"

namespace {

// The oldest section a page in use rolls back to (the newest when none does). A page naming a
// section above the newest names none now.
int lowestReachableDepth() {
  const int newest = std::max(g_nSaveStackDepth, 0);
  const int pages = std::clamp(g_nLogCount, 1, kBacklogPages);
  int lowest = newest;
  for (int k = 0; k < pages; ++k) {
    const int depth = g_aBacklogSaveDepth[wrapBacklogPage(g_nBacklogPos - k)];
    if (depth <= newest) lowest = std::min(lowest, depth);
  }
  return lowest;
}

uint32_t renumbered(uint32_t depth, uint32_t dropped) {
  if (depth == kNoSaveSection) return depth;
  return depth < dropped ? kNoSaveSection : depth - dropped;
}

// Where the values of the key's line that the reader takes (the last one) lie: [first, second).
std::pair<size_t, size_t> lineValues(std::string_view text, std::string_view key) {
  std::string marker(1, '\n');
  marker.append(key).push_back('=');
  size_t at = text.rfind(marker);
  if (at != std::string_view::npos) at += 1;
  else if (text.substr(0, key.size() + 1) == marker.substr(1)) at = 0;
  else return {std::string_view::npos, std::string_view::npos};
  const size_t start = at + key.size() + 1;
  return {start, std::min(text.find('\n', start), text.size())};
}

// The values, item by item through change, joined again.
template <typename Change>
std::string changedValues(std::string_view values, Change change) {
  std::string line;
  size_t index = 0;
  for (size_t from = 0; from <= values.size(); ++index) {
    const size_t comma = std::min(values.find(',', from), values.size());
    std::string item(values.substr(from, comma - from));
    change(index, item);
    if (index) line += ',';
    line += item;
    from = comma + 1;
  }
  return line;
}

// Appends the section with its page depths ("msgSave") and its stack depth ("Massage" value 9)
// renumbered.
void appendRenumbered(std::string& out, std::string_view section, uint32_t dropped) {
  struct Span {
    std::pair<size_t, size_t> at;
    std::string values;
  } spans[2];
  spans[0].at = lineValues(section, "msgSave");
  spans[1].at = lineValues(section, "Massage");
  if (spans[0].at.first != std::string_view::npos)
    spans[0].values = changedValues(section.substr(spans[0].at.first, spans[0].at.second - spans[0].at.first),
                                    [dropped](size_t i, std::string& item) {
                                      if (i < size_t(kBacklogPages))
                                        item = itos16(renumbered(atoi16(item.c_str()), dropped));
                                    });
  if (spans[1].at.first != std::string_view::npos)
    spans[1].values = changedValues(section.substr(spans[1].at.first, spans[1].at.second - spans[1].at.first),
                                    [dropped](size_t i, std::string& item) {
                                      if (i == 8) item = itos10(std::max<int32_t>(stoi10(item) - int32_t(dropped), 0));
                                    });
  if (spans[1].at.first < spans[0].at.first) std::swap(spans[0], spans[1]);
  size_t from = 0;
  for (const Span& span : spans) {
    if (span.at.first == std::string_view::npos) continue;
    out.append(section.substr(from, span.at.first - from));
    out += span.values;
    from = span.at.second;
  }
  out.append(section.substr(from));
  if (section.empty() || section.back() != '\n') out += '\n';
}

}  // namespace

void trimRollbackStack() {
  if (g_strSaveStack.empty()) return;
  size_t dropped = size_t(lowestReachableDepth());
  if (dropped < size_t(kRollbackTrimBatch)) return;
  const std::string& stack = g_strSaveStack;
  const std::vector<std::string_view> sections = splitStackSections(stack);
  dropped = std::min(dropped, sections.size() - 1);
  if (dropped == 0) return;
  // Room for the pushes up to the next trim, so they do not move the whole stack again.
  const size_t keptBytes = stack.size() - size_t(sections[dropped].data() - stack.data());
  std::string kept;
  kept.reserve(keptBytes + keptBytes / 2);
  for (size_t k = dropped; k < sections.size(); ++k) {
    if (k > dropped) kept += kSaveSectionSeparator;
    appendRenumbered(kept, sections[k], uint32_t(dropped));
  }
  g_strSaveStack = std::move(kept);
  for (uint16_t& depth : g_aBacklogSaveDepth) depth = uint16_t(renumbered(depth, uint32_t(dropped)));
  g_nSaveStackDepth = std::max<int32_t>(g_nSaveStackDepth - int32_t(dropped), 0);
}
