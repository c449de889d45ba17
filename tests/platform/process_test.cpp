// Starting programs and opening documents as the Windows shell would, with every start caught by
// the test: program names, ".exe" names, parameters, documents, URLs and what does not exist.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/os/library.h"
#include "platform/os/path.h"
#include "platform/os/process.h"
#include "support/temp_dir.h"

namespace {

// One call of the start hook, kept so that a case can compare the path and the arguments it was
// given.
struct Start {
  std::string path;
  std::vector<std::string> args;
};

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::filesystem::current_path();
    folder_ = dir.path().string() + "/";
    // Programs are looked up in the folder part of this path; no file named Launcher is made
    // there.
    platform::setProgramPath((folder_ + "Launcher").c_str());
    std::filesystem::current_path(dir.path());
    // Stands in for the real start. Its 42 comes back through shellExecute, so a case with 42 got
    // as far as a start, and one with 2 was refused before it.
    platform::setProgramStartHook([this](const std::string& path, const std::vector<std::string>& args) {
      starts.push_back({path, args});
      return 42;
    });
    dir.write("Setting", "program");
    dir.write("tool", "#!/bin/sh\n");
    std::filesystem::permissions(folder_ + "tool", std::filesystem::perms::owner_all);
    dir.write("notes.txt", "text");
    dir.write("-dash.txt", "text");
    std::filesystem::create_directories(dir.path() / "sub");
  }
  // Runs before the fixture's members are destroyed: the hook, which holds this, is cleared while
  // starts still exists, and the current folder is left before dir goes.
  void TearDown() override {
    platform::setProgramStartHook(nullptr);
    platform::setProgramPath(nullptr);
    std::filesystem::current_path(saved_);
  }
  TempDir dir;
  std::vector<Start> starts;
  std::string folder_;

 private:
  std::filesystem::path saved_;
};

TEST_F(ShellTest, ProgramsDocumentsAndUrlsStartWithoutAShell) {
  // Documents are expected under the folder's resolved path, programs under the path given to
  // setProgramPath. The two differ where the temporary folder is reached through a link.
  const std::string real = std::filesystem::canonical(dir.path()).string() + "/";
  struct Case {
    const char* file;
    const char* params;
    int result;
    std::string started;  // empty: nothing starts
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"Setting.exe", "Launcher.exe", 42, folder_ + "Setting", {"Launcher.exe"}},
      {"SETTING.EXE", "", 42, folder_ + "Setting", {}},
      // Blanks split, double quotes keep a blank, Shift-JIS arrives as UTF-8.
      {"tool.exe", " a  \"b c\" 日本 ", 42, folder_ + "tool", {"a", "b c", "\xE6\x97\xA5\xE6\x9C\xAC"}},
      {"tool", "x", 42, folder_ + "tool", {"x"}},
      {"notes.txt", "ignored", 42, "/usr/bin/xdg-open", {real + "notes.txt"}},
      {"-dash.txt", "", 42, "/usr/bin/xdg-open", {real + "-dash.txt"}},
      {"https://example.com/a?b=1;c", "", 42, "/usr/bin/xdg-open", {"https://example.com/a?b=1;c"}},
      {"missing.txt", "", 2, "", {}},
      {"../Setting.exe", "", 2, "", {}},
      {"", "", 2, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Emptied for each case, so the size of 1 checked below counts this case's start alone.
    starts.clear();
    EXPECT_EQ(platform::shellExecute(c.file, c.params), c.result);
    if (c.started.empty()) {
      EXPECT_TRUE(starts.empty());
      continue;
    }
    // Ends the test when nothing was recorded, as starts[0] below would then be out of range.
    ASSERT_EQ(starts.size(), 1u);
    // The opener is whichever system folder holds it.
    if (c.started.find("xdg-open") != std::string::npos)
      EXPECT_EQ(std::filesystem::path(starts[0].path).filename(), "xdg-open");
    else
      EXPECT_EQ(starts[0].path, c.started);
    EXPECT_EQ(starts[0].args, c.args);
  }
}

TEST_F(ShellTest, TargetsExistAsTheShellWouldFindThem) {
  // A program name is matched without its ".exe", in either case: "setting.Exe" finds the file
  // Setting. A folder counts as a target too, an empty name does not.
  const std::pair<const char*, bool> cases[] = {
      {"Setting.exe", true}, {"setting.Exe", true}, {"Other.exe", false}, {"notes.txt", true},
      {"sub", true},         {"none", false},       {"", false},          {"../x.exe", false},
  };
  for (const auto& [file, exists] : cases) EXPECT_EQ(platform::shellTargetExists(file), exists) << file;
}

TEST(SystemLibrary, WindowsRuntimesCountAsPresentOthersAreLookedFor) {
  // The two DLL names are expected present with no such file set up by the test; the ".so" names
  // depend on what the system has.
  const std::pair<const char*, bool> cases[] = {
      {"d3d9.dll", true}, {"D3DX9_43.DLL", true}, {"libc.so.6", true}, {"libnot-installed-anywhere.so.7", false},
      {"", false},
  };
  for (const auto& [name, present] : cases) EXPECT_EQ(platform::systemLibraryPresent(name), present) << name;
}

}  // namespace
