// Starting programs and opening documents without a shell: the command-line split, what goes to a
// program of the program folder and what to the desktop's opener, the failure codes, and a real start.
#include <gtest/gtest.h>
#include <sys/stat.h>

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

class ShellOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setProgramPath((program_.path().string() + "/Release").c_str());
    platform::setProgramStartHook([this](const std::string& path, const Args& args) {
      started_.push_back(path);
      startedArgs_.push_back(args);
      return 42;
    });
  }
  void TearDown() override {
    platform::setProgramStartHook(nullptr);
    platform::setProgramPath(nullptr);
  }
  TempDir program_;
  std::vector<std::string> started_;
  std::vector<Args> startedArgs_;
};

TEST_F(ShellOpen, ProgramsGetAnArgumentVectorAndDocumentsGoToTheOpener) {
  EXPECT_EQ(platform::shellOpen("Setting.exe", "-a \"b c\""), 42);
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0], program_.file("Setting"));
  EXPECT_EQ(startedArgs_[0], (Args{"-a", "b c"}));

  // An executable file of the program folder is a program too, by its plain name.
  const std::string tool = program_.write("tool", "#!/bin/sh\n");
  ::chmod(tool.c_str(), 0755);
  EXPECT_EQ(platform::shellOpen("tool", "x"), 42);
  EXPECT_EQ(started_.back(), tool);
  EXPECT_EQ(startedArgs_.back(), (Args{"x"}));

  // Documents and addresses: one argument, whatever they hold; the parameters are not passed.
  const std::string readme = program_.write("read me; now.txt", "text");
  EXPECT_EQ(platform::shellOpen(readme, "--ignored"), 42);
  EXPECT_NE(started_.back().find("xdg-open"), std::string::npos);
  EXPECT_EQ(startedArgs_.back(), (Args{readme}));
  EXPECT_EQ(platform::shellOpen("https://example.com/?a=1&b=$(x)", ""), 42);
  EXPECT_EQ(startedArgs_.back(), (Args{"https://example.com/?a=1&b=$(x)"}));

  // A relative document that begins with '-' cannot pass for an option of the opener.
  const std::string here = platform::currentFolder();
  ASSERT_TRUE(platform::setCurrentFolder(program_.path().string()));
  program_.write("-n.txt", "x");
  EXPECT_EQ(platform::shellOpen("-n.txt", ""), 42);
  EXPECT_EQ(startedArgs_.back(), (Args{"./-n.txt"}));
  platform::setCurrentFolder(here);

  // Nothing is started for what is not there.
  const size_t before = started_.size();
  const struct {
    std::string file;
    int code;
  } missing[] = {
      {"", 2},
      {program_.file("none.txt"), 2},
      {program_.file("no/folder/none.txt"), 3},
      {"sub/Setting.exe", 2},  // a program is a plain name of the program folder
      {"../Setting.exe", 2},
  };
  for (const auto& m : missing) EXPECT_EQ(platform::shellOpen(m.file, ""), m.code) << m.file;
  EXPECT_EQ(started_.size(), before);
}

// A real program started from the program folder receives its arguments as they were split.
TEST_F(ShellOpen, AProgramOfTheProgramFolderRunsWithItsArguments) {
  platform::setProgramStartHook(nullptr);
  const std::string out = program_.file("args.txt");
  const std::string tool = program_.write("tool", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > \"" + out + ".part\"\nmv \"" + out +
                                                       ".part\" \"" + out + "\"\n");
  ::chmod(tool.c_str(), 0755);
  EXPECT_GT(platform::shellOpen("tool.exe", "one \"two three\" $HOME;x"), 32);
  const uint32_t start = platform::timeMs();
  while (TempDir::read(out).empty() && platform::timeMs() - start < 5000) platform::sleepMs(5);
  EXPECT_EQ(TempDir::read(out), "[one]\n[two three]\n[$HOME;x]\n");
  EXPECT_EQ(platform::shellOpen("absent.exe", ""), 2);
}

}  // namespace
