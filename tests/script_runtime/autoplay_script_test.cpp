// The headless play of tools/play.sh (tools/autoplay.sh) run against a build folder: the demo plays
// itself through from a folder of its own, and the program folder keeps no saves of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A build folder whose bin/ holds what the build puts there for playing (links to this build's),
// with the empty save.dat that keeps a player's files in bin/save.
void makeBuildFolder(const TempDir& build) {
  const fs::path bin = build.path() / "bin";
  fs::create_directories(bin);
  for (const char* name : {"Release", "Setting", "script.dat", "arc0.dat", "arc1.dat", "plugin", "lua", "squirrel", "sound"})
    fs::create_symlink(fs::path(ENGINE_BIN_DIR) / name, bin / name);
  build.write("bin/save.dat", "");
}

// Guards a player's first run: the auto play of a machine without a display used to play in bin/,
// leaving every page marked read, its settings and its slot 90 in bin/save, where the player's own
// game then skipped text it had never shown.
TEST(AutoplayScript, ThePlayLeavesNothingInTheProgramFoldersSaves) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the whole demo runs in the normal build";
#endif
  TempDir build;
  makeBuildFolder(build);
  const ProcessResult r =
      runProcess("/bin/bash", {std::string(ENGINE_SOURCE_DIR) + "/tools/autoplay.sh", build.path().string()}, 200000);
  ASSERT_EQ(r.exitCode, 0) << r.output << r.errors;
  EXPECT_FALSE(fs::exists(build.path() / "bin/save")) << "the auto play wrote into the program folder's saves";
  // Its own folder has what the play wrote: the read flags, the settings and the auto save.
  for (const char* file : {"already.dat", "setting.dat", "save090.dat"})
    EXPECT_TRUE(fs::is_regular_file(build.path() / "demo-autoplay/save" / file)) << file;
  EXPECT_TRUE(fs::is_regular_file(build.path() / "demo-shots/ending.png")) << r.output;
  EXPECT_FALSE(fs::exists(build.path() / "demo-autoplay/autoplay.txt")) << "a later start there would play itself";
}

}  // namespace
