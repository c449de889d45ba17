// The running engine program has every hook and start-up table in place: a hook left null passes
// every unit test and still breaks the game.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "script_runner.h"
#include "support/process.h"
#include "support/temp_dir.h"

TEST(EngineWiring, RunningProgramLeavesNoHookNullAndBuildsItsTables) {
  TempDir game;
  packScripts(game, {{"script/0.txt", "print 'up'\nend\n"}});
  std::filesystem::create_symlink(std::string(ENGINE_BIN_DIR) + "/Release", game.path() / "Release");
  const std::string report = game.file("wiring.txt");
  setenv("ENGINE_WIRING_REPORT", report.c_str(), 1);
  ProcessResult r = runProcess((game.path() / "Release").string(), {});
  unsetenv("ENGINE_WIRING_REPORT");
  ASSERT_EQ(r.exitCode, 0) << r.errors;
  ASSERT_EQ(r.output, "up");

  std::istringstream lines(TempDir::read(report));
  int entries = 0;
  for (std::string line; std::getline(lines, line); ++entries) {
    EXPECT_EQ(line.substr(line.size() - 2), "=1") << line << " is not in place in the running program";
  }
  EXPECT_GE(entries, 9);
}
