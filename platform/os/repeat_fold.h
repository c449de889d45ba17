// Texts written again and again, folded: each distinct text is written whole, its repeats are
// counted and told by count lines at growing steps. The error log and the printed boxes share it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

namespace platform {

// The line written below a text that came again `repeats` times in all since it was written
// (Shift-JIS).
std::string repeatCountLine(uint64_t repeats);
// The total of repeats at which the next count line of a text comes, after one came at `total`:
// the first at 10, then 100, 1000... and from 100,000 on every 100,000.
uint64_t countLineAfter(uint64_t total);

// The memory of the texts written to one output and of their repeats not told yet. Not locked:
// its owner serialises the calls with its writes.
class RepeatFold {
 public:
  using Writer = std::function<void(const std::string& line)>;
  using CountLineFn = std::string (*)(uint64_t repeats);

  // The count lines are made by countLine (the output's encoding of repeatCountLine).
  explicit RepeatFold(CountLineFn countLine = &repeatCountLine) : countLine_(countLine) {}

  // A text comes: written whole when it is new (the count owed to the text above first, while it is
  // still above), else counted, with a count line when its total reaches the next step.
  void add(const std::string& text, const Writer& write);
  // Writes the count lines of every repeat not told yet (at the end, or before the memory goes).
  void writeOwed(const Writer& write);
  // The count owed to the text above, written while it is still above (before another line).
  void writeCountAbove(const Writer& write);
  // What ends the output is unknown or is not ours (another writer's lines, a failed write): the next
  // count line writes its text whole above it again.
  void losePlace() { last_ = nullptr; }
  // Forgets every text (the output was made anew).
  void forget();
  bool empty() const { return seen_.empty(); }

 private:
  struct Repeats {
    uint64_t unwritten = 0;  // times the text came since it or its last count line was written
    uint64_t counted = 0;    // repeats the count lines under its last written copy have told
    uint64_t total = 0;      // repeats since the text was first written
    uint64_t nextLine = 0;   // the total at which a count line is written
  };
  void writeCount(const std::string& text, Repeats& r, const Writer& write);

  CountLineFn countLine_;
  std::unordered_map<std::string, Repeats> seen_;
  // The text whose copy or count line ends the output ("the text above"); null when other lines came
  // after it. Points at a key of seen_ (node keys stay put).
  const std::string* last_ = nullptr;
};

}  // namespace platform
