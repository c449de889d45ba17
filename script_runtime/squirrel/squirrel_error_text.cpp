// Shortening the error handler's call stack: the first and the last lines of a long run of call
// lines are kept, with a line counting those left out between them.
#include "script_runtime/squirrel/squirrel_error_text.h"

#include <iterator>
#include <string_view>

namespace {

// The standard error handler prints each level as "*FUNCTION [name()] source line [n]\n".
bool isCallLine(std::string_view piece) { return piece.starts_with("*FUNCTION ["); }

}  // namespace

std::vector<std::string> CallStackShortener::take(std::string piece) {
  if (!isCallLine(piece)) {
    std::vector<std::string> out = flush();
    out.push_back(std::move(piece));
    return out;
  }
  if (++calls_ <= kFirstCallsShown) return {std::move(piece)};
  // One line more than is shown: a single line left out is shown instead of its count.
  held_.push_back(std::move(piece));
  if (held_.size() > kLastCallsShown + 1) held_.pop_front();
  return {};
}

std::vector<std::string> CallStackShortener::flush() {
  std::vector<std::string> out;
  const size_t after = calls_ > kFirstCallsShown ? calls_ - kFirstCallsShown : 0;
  if (after > kLastCallsShown + 1) {
    held_.pop_front();
    out.push_back("... " + std::to_string(after - kLastCallsShown) + " calls left out\n");
  }
  out.insert(out.end(), std::make_move_iterator(held_.begin()), std::make_move_iterator(held_.end()));
  clear();
  return out;
}

void CallStackShortener::clear() {
  calls_ = 0;
  held_.clear();
}
