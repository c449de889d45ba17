// The error handler's call stack as the engine passes it on: a stack of up to 11 levels whole, a
// deeper one as its first and last 5 levels with the count of those left out between them.
#include <gtest/gtest.h>

#include <string>

#include "script_runtime/squirrel/squirrel_error_text.h"

namespace {

std::string callLine(int level) { return "*FUNCTION [f()] x.nut line [" + std::to_string(level) + "]\n"; }

std::string callLines(int from, int to) {
  std::string text;
  for (int level = from; level <= to; ++level) text += callLine(level);
  return text;
}

// The error handler's pieces for a stack of `levels` calls, through the shortener; with `locals`
// the stack ends at the locals' heading, without it at the flush.
std::string shortened(CallStackShortener& shortener, int levels, bool locals) {
  std::string text;
  auto keep = [&](const std::vector<std::string>& pieces) {
    for (const std::string& piece : pieces) text += piece;
  };
  keep(shortener.take("\nAN ERROR HAS OCCURRED [stack overflow]\n"));
  keep(shortener.take("\nCALLSTACK\n"));
  for (int level = 1; level <= levels; ++level) keep(shortener.take(callLine(level)));
  if (locals) keep(shortener.take("\nLOCALS\n"));
  keep(shortener.flush());
  return text;
}

}  // namespace

TEST(SquirrelErrorText, ADeepCallStackKeepsItsFirstAndLastLevels) {
  const std::string head = "\nAN ERROR HAS OCCURRED [stack overflow]\n\nCALLSTACK\n";
  const struct {
    int levels;
    std::string calls;  // what stands for the call lines
  } cases[] = {
      {0, ""},
      {3, callLines(1, 3)},
      {11, callLines(1, 11)},  // one left out would take a line as well: all are shown
      {12, callLines(1, 5) + "... 2 calls left out\n" + callLines(8, 12)},
      {10000, callLines(1, 5) + "... 9990 calls left out\n" + callLines(9996, 10000)},
  };
  CallStackShortener shortener;
  for (const auto& c : cases) {
    for (bool locals : {true, false}) {
      SCOPED_TRACE(std::to_string(c.levels) + (locals ? " levels, then the locals" : " levels, then the flush"));
      EXPECT_EQ(shortened(shortener, c.levels, locals), head + c.calls + (locals ? "\nLOCALS\n" : ""));
    }
  }
}

// Each stack is counted for itself: a second error's stack (a failure reported again by the call
// that ran the failing one), and a stack after a clear, which drops the lines held.
TEST(SquirrelErrorText, EachStackIsShortenedForItself) {
  CallStackShortener shortener;
  const std::string first = shortened(shortener, 20, true);
  EXPECT_NE(first.find("... 10 calls left out\n"), std::string::npos) << first;
  EXPECT_EQ(shortened(shortener, 20, true), first);
  for (int level = 1; level <= 20; ++level) shortener.take(callLine(level));
  shortener.clear();
  EXPECT_TRUE(shortener.flush().empty());
  EXPECT_EQ(shortened(shortener, 8, false).find("left out"), std::string::npos);
}
