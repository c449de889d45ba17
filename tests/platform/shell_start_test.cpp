// Starting programs without a shell: the command-line split a Windows program would make, the
// failure codes of missing files and folders, and real starts of a program of the program folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/path.h"
#include "platform/os/process.h"
#include "support/temp_dir.h"

namespace {

using platform::splitCommandLine;
using Args = std::vector<std::string>;

TEST(CommandLine, SplitsAsAWindowsProgramDoes) {
  const struct {
    const char* line;
    Args want;
  } cases[] = {
      {"", {}},
      {"  a  b\tc ", {"a", "b", "c"}},
      {"\"two words\" x", {"two words", "x"}},
      {"a\"b c\"d", {"ab cd"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"\\\\\"quoted\\\\\"", {"\\quoted\\"}},        // 2n backslashes before a quote: n, and the quote groups
      {"\\\"literal\\\"", {"\"literal\""}},           // 2n + 1: n and a literal quote
      {"c:\\path\\to\\ x", {"c:\\path\\to\\", "x"}},  // backslashes before no quote stay
      {"\"\" x", {"", "x"}},                          // an empty quoted argument
      {"\x95\x5C \x83\x5C", {"\x95\x5C", "\x83\x5C"}},  // Shift-JIS characters whose second byte is '\'
      {"; rm -rf / & echo $HOME", {";", "rm", "-rf", "/", "&", "echo", "$HOME"}},  // no shell reads them
  };
  for (const auto& c : cases) EXPECT_EQ(splitCommandLine(c.line), c.want) << c.line;
}

class ShellStart : public ::testing::Test {
 protected:
  void SetUp() override { platform::setProgramPath((program_.path().string() + "/Release").c_str()); }
  void TearDown() override {
    platform::setProgramStartHook(nullptr);
    platform::setProgramPath(nullptr);
  }
  TempDir program_;
};

// A missing document: 2 when its folder exists, 3 when the folder is missing too; nothing starts.
TEST_F(ShellStart, MissingFilesAndFolders) {
  int starts = 0;
  platform::setProgramStartHook([&starts](const std::string&, const Args&) { return ++starts, 42; });
  EXPECT_EQ(platform::shellExecute(program_.file("none.txt"), ""), 2);
  EXPECT_EQ(platform::shellExecute(program_.file("no/folder/none.txt"), ""), 3);
  EXPECT_EQ(platform::shellExecute("sub/Setting.exe", ""), 2) << "a program is a plain name of the program folder";
  EXPECT_EQ(starts, 0);
}

// A real program started from the program folder receives its arguments as they were split.
TEST_F(ShellStart, AProgramOfTheProgramFolderRunsWithItsArguments) {
  const std::string out = program_.file("args.txt");
  const std::string tool = program_.write("tool", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > \"" + out + ".part\"\nmv \"" + out +
                                                       ".part\" \"" + out + "\"\n");
  ::chmod(tool.c_str(), 0755);
  EXPECT_GT(platform::shellExecute("tool.exe", "one \"two three\" $HOME;x"), 32);
  const uint32_t start = platform::timeMs();
  while (TempDir::read(out).empty() && platform::timeMs() - start < 5000) platform::sleepMs(5);
  EXPECT_EQ(TempDir::read(out), "[one]\n[two three]\n[$HOME;x]\n");
  EXPECT_EQ(platform::shellExecute("absent.exe", ""), 2);
}

// The engine ignores the file-size signal and the broken pipe's for itself; a program it starts gets
// the actions it was started with (here the defaults), although an ignored signal would survive the
// start.
TEST_F(ShellStart, AStartedProgramGetsTheWriteSignalsBack) {
  const int signals[] = {SIGXFSZ, SIGPIPE};
  struct sigaction byDefault {}, before[2] {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  for (int i = 0; i < 2; ++i) ASSERT_EQ(sigaction(signals[i], &byDefault, &before[i]), 0);
  platform::ignoreWriteSignals();
  for (int sig : signals) {
    struct sigaction now {};
    ASSERT_EQ(sigaction(sig, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_IGN) << strsignal(sig);
  }
  const std::string out = program_.file("ignored.txt");
  const std::string tool = program_.write("tool", "#!/bin/sh\nsed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status > \"" +
                                                       out + ".part\"\nmv \"" + out + ".part\" \"" + out + "\"\n");
  ::chmod(tool.c_str(), 0755);
  EXPECT_GT(platform::startProgram("tool", {}), 32);
  const uint32_t start = platform::timeMs();
  while (TempDir::read(out).empty() && platform::timeMs() - start < 5000) platform::sleepMs(5);
  for (int i = 0; i < 2; ++i) sigaction(signals[i], &before[i], nullptr);
  const std::string ignored = TempDir::read(out);
  ASSERT_FALSE(ignored.empty()) << "the program did not run";
  for (int sig : signals)
    EXPECT_EQ(std::stoull(ignored, nullptr, 16) & (1ull << (sig - 1)), 0u) << strsignal(sig) << ", SigIgn " << ignored;
}

}  // namespace
