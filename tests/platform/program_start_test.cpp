// The three programs started where no display can be opened and the environment names no runtime
// folder (a service, a plain ssh session, a DISPLAY left over from a session that ended): each says
// why in one line on standard error, and nothing else, and ends with 1, a failed start.
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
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

bool answers(int fd, const sockaddr* address, socklen_t length) {
  const bool connected = fd >= 0 && connect(fd, address, length) == 0;
  if (fd >= 0) close(fd);
  return connected;
}

// Anything an X client would reach for display number n: its socket file, its abstract socket, or
// its TCP port on this machine (Xlib falls back to that, and a listener there that does not speak
// X holds the client forever).
bool displayAnswers(int n) {
  const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
  if (fs::exists(path)) return true;
  sockaddr_un unix{};
  unix.sun_family = AF_UNIX;
  std::memcpy(unix.sun_path + 1, path.data(), path.size());
  if (answers(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0), reinterpret_cast<sockaddr*>(&unix),
              socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size())))
    return true;
  sockaddr_in tcp{};
  tcp.sin_family = AF_INET;
  tcp.sin_port = htons(uint16_t(6000 + n));
  tcp.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return answers(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0), reinterpret_cast<sockaddr*>(&tcp), sizeof tcp);
}

// A program that does not end by itself is shown where each of its threads is before it is killed.
ProcessResult runTellingWhereStuck(const std::string& program, const std::vector<std::string>& environment) {
  constexpr int kLimitMs = 30000;
  std::string stacks;
  auto nowMs = [] {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
  };
  const int64_t started = nowMs();
  ProcessResult r = runProcessWatched(
      program, {}, kLimitMs + 30000, 500,
      [&](int pid, const std::string&) {
        if (nowMs() - started < kLimitMs) return true;
        stacks = threadStacks(pid);
        return false;
      },
      &environment);
  if (!stacks.empty()) r.errors += "\n[still running after 30 s]\n" + stacks;
  return r;
}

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
  // A display number nothing answers on.
  int unused = 987;
  while (displayAnswers(unused)) ++unused;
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
      const ProcessResult r = runTellingWhereStuck(game.file(program), env);
      const std::string errors = platform::utf8ToSjis(r.errors).value_or(r.errors);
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
