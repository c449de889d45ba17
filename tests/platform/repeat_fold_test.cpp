// The fold of repeated texts that the error log and the printed boxes share, and the printed boxes:
// a report raised again and again is printed once with the log's count lines, other boxes each time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/repeat_fold.h"
#include "platform/os/text_encoding.h"
#include "platform/ui/message_box.h"
#include "support/scoped_variable.h"

namespace {

using platform::RepeatFold;

std::string countOf(uint64_t repeats) { return "+" + std::to_string(repeats); }

// A step of a case: a text that comes, "owed" (the counts owed written) or "lost" (other lines came).
std::vector<std::string> foldLines(const std::vector<std::string>& steps) {
  RepeatFold fold(&countOf);
  std::vector<std::string> lines;
  const RepeatFold::Writer write = [&lines](const std::string& line) { lines.push_back(line); };
  for (const std::string& step : steps) {
    if (step == "owed")
      fold.writeOwed(write);
    else if (step == "lost")
      fold.losePlace();
    else
      fold.add(step, write);
  }
  return lines;
}

std::vector<std::string> times(const std::string& text, int n) { return std::vector<std::string>(size_t(n), text); }

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(RepeatFold, WritesEachTextOnceAndCountsItsRepeatsAtTheSteps) {
  const struct {
    const char* name;
    std::vector<std::string> steps, lines;
  } cases[] = {
      {"one", {"A"}, {"A"}},
      {"ten repeats: the first step", times("A", 11), {"A", "+10"}},
      {"the rest at the end", times("A", 12) + std::vector<std::string>{"owed"}, {"A", "+10", "+11"}},
      {"2000 passes of a loop", times("A", 2000) + std::vector<std::string>{"owed"},
       {"A", "+10", "+100", "+1000", "+1999"}},
      {"the count goes before another text", {"A", "A", "B"}, {"A", "+1", "B"}},
      {"a repeat below another text is written whole", {"A", "B", "A", "owed"}, {"A", "B", "A"}},
      {"its count then sits under it", {"A", "B", "A", "A", "A", "owed"}, {"A", "B", "A", "+2"}},
      {"after other lines the text comes again", {"A", "A", "lost", "A", "owed"}, {"A", "A", "+1"}},
  };
  for (const auto& c : cases) EXPECT_EQ(foldLines(c.steps), c.lines) << c.name;
}

// Without a provider and headless, boxes are printed on standard error.
class PrintedBoxes : public ::testing::Test {
 protected:
  // Everything owed by earlier tests is printed before the capture starts.
  void SetUp() override { print(information("start")); }

  static platform::MessageBoxRequest report(const std::string& text) {
    platform::MessageBoxRequest r{"Error", text, platform::BoxIcon::Error, platform::BoxButtons::Ok, {}, {}, true};
    r.reportKey = text;
    return r;
  }
  static platform::MessageBoxRequest information(const std::string& text) {
    return {"Information", text, platform::BoxIcon::Information, platform::BoxButtons::Ok, {}, {}, false};
  }
  static std::string print(const std::vector<platform::MessageBoxRequest>& boxes) {
    testing::internal::CaptureStderr();
    for (const platform::MessageBoxRequest& r : boxes) platform::showMessageBox(r);
    return testing::internal::GetCapturedStderr();
  }
  static std::string print(const platform::MessageBoxRequest& box) {
    return print(std::vector<platform::MessageBoxRequest>{box});
  }
  static std::string countLine(uint64_t n) { return platform::sjisToUtf8(platform::repeatCountLine(n)) + "\n"; }

  ScopedVariable headless_{"ENGINE_HEADLESS", "1"};
};

TEST_F(PrintedBoxes, ARepeatedReportIsPrintedOnceWithTheLogsCountLines) {
  const std::vector<platform::MessageBoxRequest> loop(2000, report("loop line"));
  const std::string printed = print(loop);
  EXPECT_EQ(printed, "[Error] loop line\n" + countLine(10) + countLine(100) + countLine(1000));
  // The rest of the count comes before the next box, under its report.
  EXPECT_EQ(print(information("done")), countLine(1999) + "[Information] done\n");
}

TEST_F(PrintedBoxes, DistinctReportsAndOtherBoxesAreAllPrinted) {
  const std::string printed = print({report("first"), report("first"), report("second"), information("note"),
                                     information("note"), report("first")});
  EXPECT_EQ(printed, "[Error] first\n" + countLine(1) + "[Error] second\n[Information] note\n[Information] note\n");
  // The last repeat of "first" came below other lines: it is printed whole before the next box.
  EXPECT_EQ(print(information("end")), "[Error] first\n[Information] end\n");
  // A report the player is asked to act on each time is printed each time.
  platform::MessageBoxRequest eachTime = report("write failed");
  eachTime.shownEachTime = true;
  EXPECT_EQ(print({eachTime, eachTime}), "[Error] write failed\n[Error] write failed\n");
}

}  // namespace
