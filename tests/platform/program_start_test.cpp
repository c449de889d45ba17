// The three programs started where no display can be opened and the environment names no runtime
// folder (a service, a plain ssh session): each says why on standard error, and nothing else, and
// ends with 1, a failed start.
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/text_encoding.h"
#include "support/process.h"
#include "support/script_games.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

TEST(ProgramStart, WithoutADisplayEachProgramSaysWhyAndFails) {
  TempDir game;
  packScripts(game, {{"script/0.txt", "setWindowText 'Start'\nscreen 640, 360, 640, 2\nprint 'shown'\n"}});
  game.write("save.dat", "");
  fs::copy_file(fs::path(ENGINE_BIN_DIR) / "Launcher.dat", game.path() / "Launcher.dat");
  for (const char* program : {"Release", "Setting", "Launcher"})
    fs::create_symlink(fs::path(ENGINE_BIN_DIR) / program, game.path() / program);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "SDL_VIDEODRIVER" && name != "XDG_RUNTIME_DIR" &&
        name != "ENGINE_HEADLESS" && name != "TMPDIR")
      env.push_back(entry);
  }
  TempDir tmp;
  env.push_back("TMPDIR=" + tmp.path().string());

  for (const char* program : {"Release", "Setting", "Launcher"}) {
    SCOPED_TRACE(program);
    const ProcessResult r = runProcess(game.file(program), {}, 30000, &env);
    const std::string errors = platform::utf8ToSjis(r.errors).value_or("(not Shift-JIS)");
    EXPECT_EQ(r.exitCode, 1) << errors;
    EXPECT_NE(errors.find("ディスプレイを開けません"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("XDG_RUNTIME_DIR"), std::string::npos) << errors;
    EXPECT_EQ(r.output.find("shown"), std::string::npos);
  }
  // The runtime folder the programs gave themselves: private to the user.
  struct stat st {};
  ASSERT_EQ(stat(tmp.file("runtime-" + std::to_string(geteuid())).c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
