// The error log under repeated reports: it stays small, every report is in it, and every count line
// sits under the report it counts, also across other writers' lines, a new file and a new folder.
#include "core/error_log.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/error_report.h"
#include "core/file_access.h"
#include "platform/os/repeat_fold.h"
#include "platform/os/text_encoding.h"
#include "support/temp_dir.h"

namespace {

constexpr const char* kCountPrefix = "(上の報告はこのあと計 ";
constexpr const char* kCountSuffix = " 回繰り返されました)";

// How often each report came, read back from a log: each whole text is one, and the count lines
// under a text give the total of its repeats since that text, so the last of them counts. A count
// line with no text above it, or one that tells less than the line before it, is a failure.
std::map<std::string, uint64_t> occurrencesIn(const std::string& log) {
  std::map<std::string, uint64_t> out;
  std::string owner;
  uint64_t atText = 0, told = 0;  // the owner's occurrences up to its text; the total told under it
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    start = end + 1;
    const std::string prefix = kCountPrefix, suffix = kCountSuffix;
    if (line.rfind(prefix, 0) == 0) {
      EXPECT_FALSE(owner.empty()) << "a count line with no report above it";
      EXPECT_TRUE(line.ends_with(suffix)) << line;
      const uint64_t total = std::stoull(line.substr(prefix.size()));
      EXPECT_GT(total, told) << "a count line below one that told more: " << line;
      told = total;
      out[owner] = atText + total;
    } else {
      owner = line;
      atText = ++out[line];
      told = 0;
    }
  }
  return out;
}

class ErrorLog : public ::testing::Test {
 protected:
  void SetUp() override {
    g_szBaseDir = dir.path().string() + "/";
    g_szSaveDir.clear();
  }
  void TearDown() override {
    g_szBaseDir.clear();
    g_szSaveDir.clear();
  }
  std::string log() const { return TempDir::read(dir.file("Information.txt")); }
  TempDir dir;
};

// A report as a wait loop raises it, about a hundred bytes.
std::string report(char name) {
  return std::string(1, name) + " 未対応の命令です script/0.txt[12] bogus_cmd, called from script/title.txt[40]";
}

TEST_F(ErrorLog, RepeatsAreFoldedAndNoReportIsLost) {
  struct Run {
    std::string text;
    int times;
  };
  struct Case {
    const char* name;
    std::vector<Run> runs;  // played `rounds` times
    int rounds;
    size_t maxBytes;  // the log before the counts still owed are written
  } cases[] = {
      // Ten seconds of one report at 60 a second.
      {"one report", {{report('A'), 600}}, 1, 400},
      {"two alternating", {{report('A'), 1}, {report('B'), 1}}, 300, 800},
      {"bursts and a rare one", {{report('A'), 15}, {report('B'), 1}}, 40, 1200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    g_szBaseDir = folder.path().string() + "/";
    std::map<std::string, uint64_t> expected;
    for (int round = 0; round < c.rounds; ++round)
      for (const Run& run : c.runs)
        for (int i = 0; i < run.times; ++i) {
          appendErrorLog(run.text);
          ++expected[run.text];
        }
    const std::string path = folder.file("Information.txt");
    EXPECT_LE(TempDir::read(path).size(), c.maxBytes);
    flushErrorLog();
    const std::string whole = TempDir::read(path);
    EXPECT_EQ(occurrencesIn(whole), expected) << whole;
    // The first report is the file's first line: repeats never come before their report.
    EXPECT_EQ(whole.rfind(c.runs[0].text + "\n", 0), 0u) << whole;
  }
}

// Turns of one report: its text, then lines after 10, 100, 1000... repeats, each telling the total
// of repeats so far in the log's language, and the last one the count at the end.
TEST_F(ErrorLog, CountLinesComeAfterTenHundredAThousandRepeatsAndTellTheTotal) {
  const struct {
    uint64_t repeats;
    std::vector<uint64_t> lines;
  } cases[] = {
      {9, {9}},
      {10, {10}},
      {1095, {10, 100, 1000, 1095}},
      {1000, {10, 100, 1000}},
  };
  const std::string a = report('A');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.repeats);
    TempDir folder;
    g_szBaseDir = folder.path().string() + "/";
    for (uint64_t i = 0; i <= c.repeats; ++i) appendErrorLog(a);
    flushErrorLog();
    std::string expected = a + "\n";
    for (uint64_t n : c.lines) expected += "(上の報告はこのあと計 " + std::to_string(n) + " 回繰り返されました)\n";
    EXPECT_EQ(TempDir::read(folder.file("Information.txt")), expected);
  }
}

// Past 100,000 repeats the lines come every 100,000 (hours of a loop apart).
TEST(ErrorLogCountLines, ComeAtTenTimesTheLastUpTo100000ThenEvery100000) {
  const std::pair<uint64_t, uint64_t> steps[] = {
      {10, 100}, {100, 1000}, {1000, 10000}, {10000, 100000}, {100000, 200000}, {200000, 300000}, {900000, 1000000},
  };
  for (const auto& [line, next] : steps) EXPECT_EQ(platform::countLineAfter(line), next) << line;
}

TEST_F(ErrorLog, DistinctReportsAreEachWrittenWhole) {
  // A loop whose report changes each time (a counter in it) beside one that does not.
  for (int i = 0; i < 50; ++i) {
    appendErrorLog("report " + std::to_string(i));
    appendErrorLog(report('A'));
  }
  flushErrorLog();
  std::map<std::string, uint64_t> expected{{report('A'), 50}};
  for (int i = 0; i < 50; ++i) expected["report " + std::to_string(i)] = 1;
  EXPECT_EQ(occurrencesIn(log()), expected) << log();
}

TEST_F(ErrorLog, CountsStayUnderTheirReportAcrossOtherWritersAndNewFiles) {
  const std::string a = report('A');
  for (int i = 0; i < 3; ++i) appendErrorLog(a);
  // Another writer's line (the system report's settings lines): the count must not sit under it.
  std::FILE* f = std::fopen(dir.file("Information.txt").c_str(), "a");
  ASSERT_NE(f, nullptr);
  std::fputs("FullScreen0 FullMode0\n", f);
  std::fclose(f);
  for (int i = 0; i < 10; ++i) appendErrorLog(a);
  flushErrorLog();
  std::map<std::string, uint64_t> counts = occurrencesIn(log());
  EXPECT_EQ(counts[a], 13u) << log();
  EXPECT_EQ(counts["FullScreen0 FullMode0"], 1u) << log();

  // The file made anew (the system report at each screen): the run's report and count lines follow
  // its new first lines again, without the other writer's, and the next report is written whole.
  std::string reports = log();
  reports.erase(reports.find("FullScreen0 FullMode0\n"), std::string("FullScreen0 FullMode0\n").size());
  f = std::fopen(dir.file("Information.txt").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("CPU : test\n", f);
  std::fclose(f);
  restartErrorLog();
  appendErrorLog(a);
  appendErrorLog(a);
  flushErrorLog();
  EXPECT_EQ(log(), "CPU : test\n" + reports + a + "\n" + platform::repeatCountLine(1) + "\n");

  // A save folder chosen: the counts owed go to the old file (the total under the text there), the
  // report is written whole in the new.
  appendErrorLog(a);
  std::filesystem::create_directories(dir.path() / "save");
  g_szSaveDir = dir.file("save") + "/";
  appendErrorLog(a);
  EXPECT_EQ(log(), "CPU : test\n" + reports + a + "\n" + platform::repeatCountLine(1) + "\n" +
                       platform::repeatCountLine(2) + "\n");
  EXPECT_EQ(TempDir::read(dir.file("save/Information.txt")), a + "\n");
}

// A report the disk refused (here a file-size limit the log has reached) leaves the log as it was:
// once the disk takes writes again, the report's repeats come under its text written whole, never
// as a count line under a report the log lost.
TEST_F(ErrorLog, ARepeatOfAReportTheDiskRefusedIsWrittenWhole) {
  const std::string a = report('A');
  {
    // The limit's signal ignored, as the programs ignore it: a write past it fails.
    struct sigaction ignore {}, restoreSignal {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &restoreSignal), 0);
    rlimit limit{}, restoreLimit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &restoreLimit), 0);
    limit = restoreLimit;
    limit.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    appendErrorLog(a);
    appendErrorLog(a);
    setrlimit(RLIMIT_FSIZE, &restoreLimit);
    sigaction(SIGXFSZ, &restoreSignal, nullptr);
  }
  appendErrorLog(a);
  flushErrorLog();
  // The first report is lost with the write that failed; the two repeats after it are in the log.
  EXPECT_EQ(log(), a + "\n" + platform::repeatCountLine(1) + "\n");
}

// A log that cannot be opened (a folder holds its name) is said on standard error once a run,
// whatever number of reports and writers meet it; a new run says it again.
TEST_F(ErrorLog, ALogThatCannotBeOpenedIsSaidOnceARun) {
  std::filesystem::create_directories(dir.path() / "Information.txt");
  const std::string said = dir.file("Information.txt") + " に書き込めませんでした。ここから後の記録は欠けています(Is a directory)\n";
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    startErrorLogRun();
    testing::internal::CaptureStderr();
    appendErrorLog(report('A'));
    appendErrorLog(report('B'));
    appendErrorLog(report('A'));
    { const LogAppender lines(errorLogPath()); }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), platform::sjisToUtf8(said));
  }
}

// A new file takes up the run's first lines, up to 1 MiB, and says how many came after them; a new
// run takes up none of the last one's.
TEST_F(ErrorLog, ANewFileTakesUpTheRunsFirstLinesAndCountsTheRest) {
  const std::string big(400 * 1024, 'x');
  for (const std::string& text : {"1" + big, "2" + big, "3" + big, std::string("4 short")}) appendErrorLog(text);
  auto makeAnew = [&] {
    std::FILE* f = std::fopen(dir.file("Information.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("CPU : test\n", f);
    std::fclose(f);
    restartErrorLog();
  };
  makeAnew();
  EXPECT_EQ(log(), "CPU : test\n1" + big + "\n2" + big + "\n(この実行の報告のうち 2 行は記録が大きすぎるため省きました)\n");
  startErrorLogRun();
  makeAnew();
  EXPECT_EQ(log(), "CPU : test\n");
}

}  // namespace
