// The error handler's text as the engine passes it on: a deep call stack (an endless recursion)
// is shortened to its innermost and outermost calls, as Lua's traceback is.
#pragma once
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

// Calls shown at each end of a shortened call stack; with the error, the locals and the report's
// head they fit the 1 KB the report keeps.
constexpr size_t kFirstCallsShown = 5;
constexpr size_t kLastCallsShown = 5;

// Takes the error handler's printed pieces in order (one call-stack line each) and gives what is
// printed in their place: a stack of more than kFirstCallsShown + kLastCallsShown + 1 lines keeps
// its first and last lines with "... N calls left out\n" between them; everything else passes as
// it comes. Lines past the first ones are held until the stack ends (the next other piece, or flush).
class CallStackShortener {
 public:
  std::vector<std::string> take(std::string piece);
  // The held end of a stack that has ended; nothing is held afterwards.
  std::vector<std::string> flush();
  void clear();

 private:
  size_t calls_ = 0;  // call-stack lines in the current run of them
  std::deque<std::string> held_;
};
