// A Lua thread named as the running one after the end signal came (while its file still loaded, or
// while a bound call's arguments were got ready): the signal's handler found no thread to stop, so
// the naming stops it, at its first instruction. Run in a forked child that watches the signals as
// the engine does; a loop that nothing stopped would be ended by the watcher with 128 + 15.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <lua.hpp>

#include "platform/window/end_signals.h"
#include "script_runtime/lua/lua_end.h"
#include "script_runtime/script_machines.h"

namespace {

// The child's exit codes besides the watcher's.
constexpr int kStopped = 10;   // the run failed with the end
constexpr int kFinished = 11;  // the run ended by itself

[[noreturn]] void runNamedAfterSignal(bool signalFirst, const char* code) {
  platform::watchEndSignals();
  platform::setEndGraceMs(3000);
  platform::g_pfnInterruptMainThread = interruptLuaRun;
  lua_State* L = luaL_newstate();
  if (!L || luaL_loadstring(L, code) != LUA_OK) _exit(1);
  if (signalFirst) raise(SIGTERM);  // its handler runs before raise returns: no thread is named yet
  int status;
  {
    RunningLua running(L);
    status = lua_pcall(L, 0, 0, 0);
  }
  _exit(status == LUA_OK ? kFinished : kStopped);
}

}  // namespace

TEST(LuaEndSignal, AThreadNamedAfterTheSignalStopsAtOnce) {
  const struct {
    const char* what;
    bool signalFirst;
    const char* code;
    int exitCode;
  } cases[] = {
      {"a loop that never calls the engine, named after the signal", true, "local x = 0 while true do x = x + 1 end",
       kStopped},
      {"a short run with no signal", false, "local x = 0 for i = 1, 1000 do x = x + i end", kFinished},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) runNamedAfterSignal(c.signalFirst, c.code);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
  }
}
