// Folding of repeated texts: a distinct text whole, its repeats as one line after 10, 100, 1000...
// repeats (then every 100,000), or when another text comes. Each line gives the total of repeats
// since the text above it, so the last one is the count.
#include "platform/os/repeat_fold.h"

namespace platform {
namespace {

constexpr uint64_t kFirstCountLine = 10;
// Past this the count lines stop spreading out: an unattended loop still shows that it goes on, at
// about one line in half an hour of 60 repeats a second.
constexpr uint64_t kLongestInterval = 100000;
// Texts remembered for folding; past it the memory starts again (a repeat is then written whole
// once more, so nothing is lost, only folded less).
constexpr size_t kTextsRemembered = 4096;

}  // namespace

std::string repeatCountLine(uint64_t repeats) {
  return "(上の報告はこのあと計 " + std::to_string(repeats) + " 回繰り返されました)";
}

uint64_t countLineAfter(uint64_t total) { return total < kLongestInterval ? total * 10 : total + kLongestInterval; }

// Writes the repeats owed: a count line under the text it counts, with the total since the text.
// When other lines came after the text, one of the repeats is written whole first and the total
// starts again under it, so the line still sits under its text. Every repeat is thus either a copy
// in the output or within the last count line under the nearest copy above it.
void RepeatFold::writeCount(const std::string& text, Repeats& r, const Writer& write) {
  uint64_t owed = r.unwritten;
  if (owed == 0) return;
  if (last_ != &text) {
    write(text);
    --owed;
    r.counted = 0;
  }
  if (owed) {
    r.counted += owed;
    write(countLine_(r.counted));
  }
  r.unwritten = 0;
  last_ = &text;
}

void RepeatFold::add(const std::string& text, const Writer& write) {
  auto found = seen_.find(text);
  if (found == seen_.end()) {
    writeCountAbove(write);
    if (seen_.size() >= kTextsRemembered) {
      writeOwed(write);
      forget();
    }
    auto added = seen_.emplace(text, Repeats{0, 0, 0, kFirstCountLine}).first;
    write(text);
    last_ = &added->first;
    return;
  }
  Repeats& r = found->second;
  ++r.unwritten;
  if (++r.total >= r.nextLine) {
    writeCount(found->first, r, write);
    r.nextLine = countLineAfter(r.nextLine);
  }
}

void RepeatFold::writeOwed(const Writer& write) {
  for (auto& [text, r] : seen_) writeCount(text, r, write);
}

void RepeatFold::writeCountAbove(const Writer& write) {
  if (last_) writeCount(*last_, seen_.at(*last_), write);
}

void RepeatFold::forget() {
  seen_.clear();
  last_ = nullptr;
}

}  // namespace platform
