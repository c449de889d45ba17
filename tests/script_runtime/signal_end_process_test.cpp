// The engine program ended by SIGTERM, SIGINT or SIGHUP while a Lua or Squirrel run never returns to
// it: the run ends where it stands, also in a loop that never calls the engine, whatever the script
// catches, and the program writes what the run keeps once and exits with 128 + the signal, without
// an author's error. And a console that goes away (SIGPIPE) ends nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/child_programs.h"
#include "support/process.h"
#include "support/scoped_variable.h"
#include "support/script_games.h"
#include "support/setting_lines.h"
#include "support/temp_dir.h"

namespace {

int64_t nowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

std::string settingsText(const TempDir& game) { return containerText(game.file("save/setting.dat")).value_or(""); }

// A thread of the program other than its main one; 0 when there is none.
int otherThread(int pid) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    const int tid = std::stoi(task.path().filename().string());
    if (tid != pid) return tid;
  }
  return 0;
}

// The signal as a desktop sends it (to the process, which hands it to the main thread as a rule),
// or to another of its threads: that thread's handler must pass it on to the main thread.
void sendSignal(int pid, int sig, bool toAnotherThread) {
  const int tid = toAnotherThread ? otherThread(pid) : 0;
  // A thread that ended meanwhile cannot take it: the process does.
  if (tid == 0 || syscall(SYS_tgkill, pid, tid, sig) != 0) kill(pid, sig);
}

struct SignalledRun {
  ProcessResult result;
  int64_t endMs = -1;  // from the signal to the program's end; -1 when no signal was sent
  std::map<std::string, int64_t> seenMs;  // when each noted mark was printed, from the start
};

// Plays the game (its folder holds the program) and sends the signal delayMs after the script
// printed the mark; notes when it printed the noted marks.
SignalledRun playAndSignalAfter(const TempDir& game, const std::string& mark, int64_t delayMs, int sig,
                                bool toAnotherThread, const std::vector<std::string>& noted = {}) {
  const int64_t start = nowMs();
  int64_t seenAt = -1, sentAt = -1;
  SignalledRun run;
  run.result = runProcessWatched(game.file("Release"), {}, 60000, 10, [&](int pid, const std::string& out) {
    for (const std::string& m : noted)
      if (!run.seenMs.count(m) && out.find(m) != std::string::npos) run.seenMs[m] = nowMs() - start;
    if (seenAt < 0 && out.find(mark) != std::string::npos) seenAt = nowMs();
    if (seenAt >= 0 && sentAt < 0 && nowMs() - seenAt >= delayMs) {
      sendSignal(pid, sig, toAnotherThread);
      sentAt = nowMs();
    }
    return true;
  });
  if (sentAt >= 0) run.endMs = nowMs() - sentAt;
  return run;
}

// Sends the signal a while after the script printed "<looping>", so that it comes inside the loop,
// not at the print before it.
SignalledRun playAndSignal(const TempDir& game, int sig, bool toAnotherThread) {
  std::filesystem::create_symlink(std::string(ENGINE_BIN_DIR) + "/Release", game.path() / "Release");
  return playAndSignalAfter(game, "<looping>", 200, sig, toAnotherThread);
}

// A run ended by the signal as the close box ends it: its code, within 2 s (the watcher would end a
// main thread that does not answer after 5 s, writing nothing; with eight busy loops beside the
// program on two cores such ends took up to 1.3 s) or the bound given, the settings with the kept
// variable written, the own script not gone on, and no error shown or logged for the unwound script.
void expectEndedBySignal(const TempDir& game, const SignalledRun& run, int sig, int64_t withinMs = 2000) {
  EXPECT_EQ(run.result.exitCode, 128 + sig) << run.result.errors;
  EXPECT_LT(run.endMs, withinMs);
  EXPECT_NE(settingsText(game).find("\nInteger=s_count=5,"), std::string::npos) << "the settings were not written";
  EXPECT_EQ(run.result.output.find("<after>"), std::string::npos);
  EXPECT_EQ(run.result.errors, "") << "the end was reported as an error";
  EXPECT_EQ(TempDir::read(game.file("Information.txt")), "");
}

// What a log-out or a kill sends (SIGTERM), Ctrl+C (SIGINT) and a closed terminal (SIGHUP).
constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The start script keeps a variable, then runs the loop; "<after>" would show that the own script
// went on after the run.
std::string loopingGameScript(const std::string& run) {
  return "loadSetting 'M', 'g'\nint s_count = 5\n" + run + "\nprint '<after>'\n";
}

// Runs the program with its standard output on a pipe whose reader has gone before it started, as
// a closed terminal's or a log reader's, SIGPIPE at its default action as a shell gives it, and its
// standard error into a file. Its exit code; -1 when a signal ended it or it did not end in time.
int runWithTheConsoleGone(const std::string& program, const std::string& errorsFile) {
  int out[2];
  if (pipe(out) != 0) return -1;
  close(out[0]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t byDefault;
  sigemptyset(&byDefault);
  sigaddset(&byDefault, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &byDefault);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = -1;
  const int spawned = spawnInOwnGroup(pid, program, &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(out[1]);
  if (spawned != 0) return -1;
  int status = 0;
  for (const int64_t deadline = nowMs() + 60000; waitpid(pid, &status, WNOHANG) != pid;) {
    if (nowMs() > deadline) {
      killChild(pid);
      return -1;
    }
    const timespec tick{0, 10000000};
    nanosleep(&tick, nullptr);
  }
  endChildGroup(pid);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(SignalledRelease, ALoopInLuaOrSquirrelEndsWhetherOrNotItCallsTheEngine) {
  const struct {
    const char* what;
    const char* run;  // the start script's line that runs the loop
    ScriptFiles files;
  } cases[] = {
      {"Lua, sleeping", "loadLua 'loop.lua'", {{"loop.lua", "print('<looping>')\nwhile true do sleep(10) end\n"}}},
      // pcall catches the end; the next instruction outside it raises it again.
      {"Lua, every call under pcall", "loadLua 'loop.lua'",
       {{"loop.lua", "print('<looping>')\nwhile true do pcall(sleep, 10) end\n"}}},
      {"Lua, in a coroutine resumed under pcall", "loadLua 'loop.lua'",
       {{"loop.lua",
         "local co = coroutine.wrap(function() while true do sleep(10) coroutine.yield() end end)\n"
         "print('<looping>')\nwhile true do pcall(co) end\n"}}},
      // The inner run ends first; the outer one would then spin without calling the engine.
      {"Lua, a file run from Lua", "loadLua 'outer.lua'",
       {{"outer.lua", "loadLua('inner.lua')\nwhile true do end\n"},
        {"inner.lua", "print('<looping>')\nwhile true do sleep(10) end\n"}}},
      {"Lua, a word bound by funcLua", "loadLua 'spin.lua'\nfuncLua 'spin', 0\nspin",
       {{"spin.lua", "function spin() print('<looping>') while true do sleep(10) end end\n"}}},
      {"Squirrel, sleeping", "loadSqu 'loop.nut'", {{"loop.nut", "print(\"<looping>\");\nwhile (true) sleep(10);\n"}}},
      {"Squirrel, every call in try", "loadSqu 'loop.nut'",
       {{"loop.nut", "print(\"<looping>\");\nwhile (true) { try { sleep(10); } catch (e) {} }\n"}}},
      {"Squirrel, a file run from Squirrel", "loadSqu 'outer.nut'",
       {{"outer.nut", "loadSqu(\"inner.nut\");\nwhile (true) {}\n"},
        {"inner.nut", "print(\"<looping>\");\nwhile (true) sleep(10);\n"}}},
      {"Squirrel, a word bound by funcSqu", "loadSqu 'spin.nut'\nfuncSqu 'spin', 0\nspin",
       {{"spin.nut", "function spin() { print(\"<looping>\"); while (true) sleep(10); }\n"}}},
      // Loops that never call the engine: the signal stops them where they stand.
      {"Lua, a busy loop", "loadLua 'loop.lua'", {{"loop.lua", "print('<looping>')\nlocal x = 0 while true do x = x + 1 end\n"}}},
      // The end comes in the inner coroutine; each caller catches it and would spin on.
      {"Lua, a busy loop in a coroutine of a coroutine, each resumed under pcall", "loadLua 'loop.lua'",
       {{"loop.lua",
         "local inner = coroutine.wrap(function() print('<looping>') local x = 0 while true do x = x + 1 end end)\n"
         "local outer = coroutine.create(function() while true do pcall(inner) end end)\n"
         "while true do pcall(coroutine.resume, outer) end\n"}}},
      {"Squirrel, a busy loop", "loadSqu 'loop.nut'",
       {{"loop.nut", "print(\"<looping>\");\nlocal x = 0; while (true) { x++; }\n"}}},
      {"Squirrel, a file run from Squirrel, every call in try", "loadSqu 'outer.nut'",
       {{"outer.nut", "while (true) { try { loadSqu(\"inner.nut\"); } catch (e) {} }\n"},
        {"inner.nut", "print(\"<looping>\");\nwhile (true) { try { sleep(10); } catch (e) {} }\n"}}},
      {"Squirrel, a busy loop in try, in a word bound by funcSqu", "loadSqu 'spin.nut'\nfuncSqu 'spin', 0\nspin",
       {{"spin.nut",
         "function spin() { print(\"<looping>\"); while (true) try { local x = 0; while (true) x++; } catch (e) {} }\n"}}},
  };
  // Every end signal, each sent to the process and to another thread, by turns.
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.what);
    const int sig = kEndSignals[i % std::size(kEndSignals)];
    const bool toAnotherThread = i / std::size(kEndSignals) % 2 == 1;
    TempDir game;
    game.write("save.dat", "");
    for (const auto& [path, text] : c.files) game.write(path, text);
    packScripts(game, {{"script/0.txt", loopingGameScript(c.run)}});
    const SignalledRun run = playAndSignal(game, sig, toAnotherThread);
    ASSERT_GE(run.endMs, 0) << "the loop never ran:\n" << run.result.output << run.result.errors;
    expectEndedBySignal(game, run, sig);
  }
}

namespace {

// A Lua or Squirrel file of some tens of megabytes whose load (reading, the Shift-JIS pass,
// compiling) takes seconds, ending in a loop that never calls the engine. The lines that fill the
// file are a function's that is never called, so the load is all that comes before the loop.
struct BigScript {
  const char* what;
  const char* file;
  const char* load;   // the start script's line that loads it
  const char* first;  // the file's first line
  const char* line;   // repeated to fill the file
  // The mark through the language's own library (a call of the engine would end the run by itself),
  // then a loop that calls nothing.
  const char* last;
};

constexpr BigScript kBigLua{"Lua", "big.lua", "loadLua 'big.lua'", "local function filler()\n", "v = (v or 0) + 1\n",
                            "end\nio.write('<loaded>') io.flush()\nlocal x = 0 while true do x = x + 1 end\n"};
constexpr BigScript kBigSquirrel{"Squirrel", "big.nut", "loadSqu 'big.nut'", "v <- 0;\nfunction filler() {\n",
                                 "v = v + 1;\n", "}\nprint(\"<loaded>\");\nlocal x = 0; while (true) x++;\n"};

#if defined(__SANITIZE_ADDRESS__)
// The sanitized compile is some times slower: a third of the file takes as long to load.
constexpr size_t kBigFile = 8u << 20;
#else
constexpr size_t kBigFile = 24u << 20;
#endif

void writeBigScriptGame(const TempDir& game, const BigScript& script) {
  game.write("save.dat", "");
  std::string big = script.first;
  big.reserve(kBigFile + 128);
  while (big.size() < kBigFile) big += script.line;
  big += script.last;
  game.write(script.file, big);
  packScripts(game, {{"script/0.txt", loopingGameScript(std::string("print '<loading>'\n") + script.load)}});
  std::filesystem::create_symlink(std::string(ENGINE_BIN_DIR) + "/Release", game.path() / "Release");
}

// Times of the game run whole, with the signal in the loop after the load, as this machine runs
// it now: the load (the shorter of two runs) and such an end (the longer).
struct LoadTimes {
  int64_t loadMs = INT64_MAX;
  int64_t loopEndMs = 0;
};

LoadTimes timeTheLoad(const TempDir& game) {
  LoadTimes t;
  for (int i = 0; i < 2; ++i) {
    SignalledRun whole = playAndSignalAfter(game, "<loaded>", 100, SIGTERM, false, {"<loading>", "<loaded>"});
    EXPECT_EQ(whole.result.exitCode, 128 + SIGTERM) << whole.result.output << whole.result.errors;
    EXPECT_EQ(whole.seenMs.size(), 2u) << whole.result.output;
    if (whole.seenMs.size() != 2u) continue;
    t.loadMs = std::min(t.loadMs, whole.seenMs["<loaded>"] - whole.seenMs["<loading>"]);
    t.loopEndMs = std::max(t.loopEndMs, whole.endMs);
  }
  std::filesystem::remove_all(game.path() / "save");
  return t;
}

}  // namespace

// A signal at any moment of a large file's load ends the run about as quickly as one inside the
// loop, with the settings written, and the loop never starts. Both ends are timed in the same run,
// as a busy machine slows them alike: one in the load may take what one in the loop took plus half
// the load (a file compiled whole would take the rest of the load: the signals in its first quarter
// tell).
TEST(SignalledRelease, ASignalWhileALuaOrSquirrelFileLoadsEndsTheRun) {
  for (const BigScript& c : {kBigLua, kBigSquirrel}) {
    SCOPED_TRACE(c.what);
    TempDir game;
    writeBigScriptGame(game, c);
    const LoadTimes times = timeTheLoad(game);
    ASSERT_LT(times.loadMs, INT64_MAX);

    int endedInTheLoad = 0, turn = 0;
    const int64_t loadMs = times.loadMs;
    for (const int64_t at : {int64_t(0), loadMs / 8, loadMs / 4, loadMs / 2, loadMs * 3 / 4, loadMs * 7 / 8}) {
      SCOPED_TRACE("signal " + std::to_string(at) + " ms into a load of " + std::to_string(loadMs) +
                   " ms; one in the loop ended in " + std::to_string(times.loopEndMs) + " ms");
      const int sig = kEndSignals[turn % std::size(kEndSignals)];
      const bool toAnotherThread = turn++ % 2 == 1;
      std::filesystem::remove_all(game.path() / "save");
      const SignalledRun run = playAndSignalAfter(game, "<loading>", at, sig, toAnotherThread);
      ASSERT_GE(run.endMs, 0) << "the load never began:\n" << run.result.output << run.result.errors;
      expectEndedBySignal(game, run, sig, times.loopEndMs + loadMs / 2);
      if (run.result.output.find("<loaded>") == std::string::npos) ++endedInTheLoad;
    }
    EXPECT_GE(endedInTheLoad, 3) << "the signals came after the load";
  }
}

// Past a Squirrel file's last byte the compiler builds each function's code in one piece, looking
// for no end: a large function's took over 5 s beside a second CI run. The copy of that code is held
// for 10 s (held_copy) and the signal comes meanwhile: the run still ends within 2 s of what one in
// the loop took, with the settings written (the watcher would end it after 5 s, writing nothing).
// Measured with six busy loops beside the test on its three cores (a load of 20 to 28 on the machine):
// such ends took 0.35 to 0.5 s, once 1.5 s.
TEST(SignalledRelease, ASignalWhileSquirrelBuildsALargeFunctionEndsTheRun) {
  TempDir game;
  writeBigScriptGame(game, kBigSquirrel);
  const LoadTimes times = timeTheLoad(game);
  ASSERT_LT(times.loadMs, INT64_MAX);
  // Only the code of the filling function is that large: some times the file's size, where nothing
  // the program copies before comes near the file's size.
  ScopedVariable bytes("HELD_COPY_BYTES", std::to_string(kBigFile));
  ScopedVariable preload("LD_PRELOAD", std::string(ENGINE_TEST_PLUGIN_DIR) + "/held_copy.so");
  const char* asan = std::getenv("ASAN_OPTIONS");
  ScopedVariable asanOptions("ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0");
  for (const int sig : kEndSignals) {
    SCOPED_TRACE("signal " + std::to_string(sig) + "; one in the loop ended in " + std::to_string(times.loopEndMs) +
                 " ms");
    std::filesystem::remove_all(game.path() / "save");
    const SignalledRun run = playAndSignalAfter(game, "<held>", 0, sig, sig == SIGTERM);
    ASSERT_GE(run.endMs, 0) << "the copy was never held:\n" << run.result.output << run.result.errors;
    expectEndedBySignal(game, run, sig, times.loopEndMs + 2000);
    EXPECT_EQ(run.result.output.find("<loaded>"), std::string::npos);
  }
}

// The game's console goes away (its terminal closed, its log reader ended): the lines it prints from
// then on are dropped, and the game plays on to its end, which writes its settings.
TEST(ReleaseConsole, AGameWhoseConsoleHasGonePlaysOnAndWritesItsSettings) {
  TempDir game;
  game.write("save.dat", "");
  packScripts(game, {{"script/0.txt",
                      "loadSetting 'M', 'g'\nprint '<first line>'\nint s_count = 4\n"
                      "for %0, 1, 100 : print 'a line nobody reads' : next\ncal %s_count = %s_count + 1\n"}});
  std::filesystem::create_symlink(std::string(ENGINE_BIN_DIR) + "/Release", game.path() / "Release");
  const std::string errors = game.file("errors.txt");
  EXPECT_EQ(runWithTheConsoleGone(game.file("Release"), errors), 0) << TempDir::read(errors);
  EXPECT_NE(settingsText(game).find("\nInteger=s_count=5,"), std::string::npos) << "the settings were not written";
  EXPECT_EQ(TempDir::read(errors), "");
  EXPECT_EQ(TempDir::read(game.file("Information.txt")), "");
}
