// The three programs started where no display can be opened and the environment names no runtime
// folder (a service, a plain ssh session, a DISPLAY left over from a session that ended): each says
// why in one line on standard error, and nothing else, and ends with 1, a failed start.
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

TEST(ProgramStart, WithoutADisplayEachProgramSaysWhyInOneLineAndFails) {
  TempDir game;
  packScripts(game, {{"script/0.txt", "setWindowText 'Start'\nscreen 640, 360, 640, 2\nprint 'shown'\n"}});
  game.write("save.dat", "");
  fs::copy_file(fs::path(ENGINE_BIN_DIR) / "Launcher.dat", game.path() / "Launcher.dat");
  for (const char* program : {"Release", "Setting", "Launcher"})
    fs::create_symlink(fs::path(ENGINE_BIN_DIR) / program, game.path() / program);
  std::vector<std::string> base;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "SDL_VIDEODRIVER" && name != "XDG_RUNTIME_DIR" &&
        name != "ENGINE_HEADLESS" && name != "TMPDIR")
      base.push_back(entry);
  }
  TempDir tmp;
  base.push_back("TMPDIR=" + tmp.path().string());
  // A display number no server listens on.
  int unused = 987;
  while (fs::exists("/tmp/.X11-unix/X" + std::to_string(unused))) ++unused;
  const std::string noServer = ":" + std::to_string(unused);

  // The line names what the environment asked for: a display that is set is not blamed on being unset.
  struct Case {
    std::string variable;  // added to the environment; empty for none
    std::string line;      // what standard error holds, whole
  } cases[] = {
      {"", "ディスプレイを開けません: DISPLAY も WAYLAND_DISPLAY も設定されていません\n"},
      {"DISPLAY=" + noServer, "ディスプレイを開けません: DISPLAY=" + noServer + " の X サーバーに接続できません\n"},
      {"WAYLAND_DISPLAY=nowhere-0", "ディスプレイを開けません: WAYLAND_DISPLAY=nowhere-0 に接続できません\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> env = base;
    if (!c.variable.empty()) env.push_back(c.variable);
    for (const char* program : {"Release", "Setting", "Launcher"}) {
      SCOPED_TRACE(std::string(program) + " " + c.variable);
      const ProcessResult r = runProcess(game.file(program), {}, 30000, &env);
      const std::string errors = platform::utf8ToSjis(r.errors).value_or("(not Shift-JIS)");
      EXPECT_EQ(r.exitCode, 1) << errors;
      EXPECT_EQ(errors, c.line);
      EXPECT_EQ(r.output.find("shown"), std::string::npos);
    }
  }
  // The runtime folder the programs gave themselves: private to the user.
  struct stat st {};
  ASSERT_EQ(stat(tmp.file("runtime-" + std::to_string(geteuid())).c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
