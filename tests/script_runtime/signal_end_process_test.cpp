// The engine program ended by SIGTERM or SIGINT while a Lua or Squirrel run never returns to it:
// the run ends where it stands, also in a loop that never calls the engine, whatever the script
// catches, and the program writes what the run keeps once and exits with 128 + the signal, without
// an author's error.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/file_access.h"
#include "savedata/data_container.h"
#include "support/process.h"
#include "support/script_games.h"
#include "support/temp_dir.h"

namespace {

int64_t nowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

std::string settingsText(const TempDir& game) {
  uint8_t* block = nullptr;
  uint32_t n = 0;
  if (loadDataZlib(game.file("save/setting.dat").c_str(), 1, &block, &n) != 0) return "";
  std::string text(reinterpret_cast<char*>(block), n);
  freeMemory(block);
  return text;
}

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
};

// Plays the game and sends the signal a while after the script printed "<looping>", so that it
// comes inside the loop, not at the print before it.
SignalledRun playAndSignal(const TempDir& game, int sig, bool toAnotherThread) {
  std::filesystem::create_symlink(std::string(ENGINE_BIN_DIR) + "/Release", game.path() / "Release");
  int64_t seenAt = -1, sentAt = -1;
  SignalledRun run;
  run.result = runProcessWatched(game.file("Release"), {}, 30000, 20, [&](int pid, const std::string& out) {
    if (seenAt < 0 && out.find("<looping>") != std::string::npos) seenAt = nowMs();
    if (seenAt >= 0 && sentAt < 0 && nowMs() - seenAt >= 200) {
      sendSignal(pid, sig, toAnotherThread);
      sentAt = nowMs();
    }
    return true;
  });
  if (sentAt >= 0) run.endMs = nowMs() - sentAt;
  return run;
}

// The start script keeps a variable, then runs the loop; "<after>" would show that the own script
// went on after the run.
std::string loopingGameScript(const std::string& run) {
  return "loadSetting 'M', 'g'\nint s_count = 5\n" + run + "\nprint '<after>'\n";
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
  // Both signals, each sent to the process and to another thread, by turns.
  int sig = SIGTERM;
  bool toAnotherThread = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sig = sig == SIGTERM ? SIGINT : SIGTERM;
    if (sig == SIGINT) toAnotherThread = !toAnotherThread;
    TempDir game;
    game.write("save.dat", "");
    for (const auto& [path, text] : c.files) game.write(path, text);
    packScripts(game, {{"script/0.txt", loopingGameScript(c.run)}});
    const SignalledRun run = playAndSignal(game, sig, toAnotherThread);
    ASSERT_GE(run.endMs, 0) << "the loop never ran:\n" << run.result.output << run.result.errors;
    EXPECT_EQ(run.result.exitCode, 128 + sig) << run.result.errors;
    // The watcher would end a main thread that does not answer after 5 s, writing nothing.
    EXPECT_LT(run.endMs, 2000);
    EXPECT_NE(settingsText(game).find("\nInteger=s_count=5,"), std::string::npos) << "the settings were not written";
    EXPECT_EQ(run.result.output.find("<after>"), std::string::npos);
    EXPECT_EQ(run.result.errors, "") << "the end was reported as an error";
    EXPECT_EQ(TempDir::read(game.file("Information.txt")), "");
  }
}
