// The engine program with a Lua or Squirrel run that ends the game or calls itself without end:
// `end` inside the run ends the game at once, whatever the script catches, with the settings written
// and exit 0; an endless recursion is one short report at the own-script line that ran it, the story
// goes on and the program's memory stays small.
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/script_games.h"
#include "support/setting_lines.h"
#include "support/temp_dir.h"

namespace {

int64_t nowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The most memory the process has held so far (VmHWM), in bytes; 0 once it has ended.
int64_t peakResidentBytes(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  return 0;
}

constexpr int64_t kMemoryLimit = int64_t(1) << 30;  // a run that holds more is ended at once

struct MachineRun {
  ProcessResult result;
  int64_t endMs = -1;           // from the mark's print to the program's end; -1 when never printed
  int64_t peakAfterMark = 0;    // the program's peak memory, read after the mark was printed
};

// Plays the game packed in its folder, reading the program's memory every 10 ms.
MachineRun play(const TempDir& game, const std::string& script, const std::string& mark) {
  game.write("save.dat", "");  // save data in the program folder: no first-run question
  packScripts(game, {{"script/0.txt", script}});
  std::filesystem::create_symlink(std::string(ENGINE_BIN_DIR) + "/Release", game.path() / "Release");
  MachineRun run;
  int64_t seenAt = -1;
  run.result = runProcessWatched(game.file("Release"), {}, 60000, 10, [&](int pid, const std::string& out) {
    const int64_t peak = peakResidentBytes(pid);
    if (seenAt < 0 && out.find(mark) != std::string::npos) seenAt = nowMs();
    if (seenAt >= 0) run.peakAfterMark = std::max(run.peakAfterMark, peak);
    return peak < kMemoryLimit;
  });
  if (seenAt >= 0) run.endMs = nowMs() - seenAt;
  return run;
}

std::string settingsText(const TempDir& game) { return containerText(game.file("save/setting.dat")).value_or(""); }

size_t occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// The start script keeps a variable (written at any end), then runs the script machine's code;
// "<after>" would show that the own script went on after it.
std::string gameScript(const std::string& run) {
  return "loadSetting 'M', 'g'\nint s_count = 5\n" + run + "\nprint '<after>'\n";
}

// A loop that prints its passes and calls `end` at its 20th; "<after end>" goes out through the
// language's own library, which the end of the engine's calls does not stop.
const std::string kLuaLoop =
    "io.write('<start>') io.flush()\n"
    "local i = 0\n"
    "while true do\n"
    "  i = i + 1\n"
    "  print('<' .. i .. '>')\n"
    "  if i == 20 then {end} io.write('<after end>') io.flush() end\n"
    "end\n";
const std::string kSquirrelLoop =
    "function mark(s) { foreach (c in s) ::stdout.writen(c, 'c'); ::stdout.flush(); }\n"
    "mark(\"<start>\");\n"
    "local i = 0;\n"
    "while (true) {\n"
    "  i++;\n"
    "  print(\"<\" + i + \">\");\n"
    "  if (i == 20) { {end} mark(\"<after end>\"); }\n"
    "}\n";

std::string withEnd(std::string loop, const std::string& end) { return loop.replace(loop.find("{end}"), 5, end); }
std::string inFunction(const std::string& head, const std::string& body, const std::string& tail) {
  return head + body + tail;
}

}  // namespace

TEST(MachineRunsInRelease, EndInsideLuaOrSquirrelEndsTheGameAtOnce) {
  const std::string luaEnd = withEnd(kLuaLoop, "_G['end']()");
  const std::string squirrelEnd = withEnd(kSquirrelLoop, "::end();");
  const struct {
    const char* what;
    const char* run;  // the start script's lines that run the loop
    ScriptFiles files;
  } cases[] = {
      {"Lua, a file", "loadLua 'loop.lua'", {{"loop.lua", luaEnd}}},
      // The script's pcall catches the end; the next instruction raises it again.
      {"Lua, end under pcall", "loadLua 'loop.lua'", {{"loop.lua", withEnd(kLuaLoop, "pcall(_G['end'])")}}},
      // The run ends before the statement after the bound word: a second bound word is not called.
      {"Lua, a word bound by funcLua", "loadLua 'loop.lua'\nfuncLua 'loop', 0\nloop\nloop",
       {{"loop.lua", inFunction("function loop()\n", luaEnd, "end\n")}}},
      {"Squirrel, a file", "loadSqu 'loop.nut'", {{"loop.nut", squirrelEnd}}},
      // Below a native call the end cannot suspend the machine: it is thrown, past the script's catch.
      {"Squirrel, end in try below a native call", "loadSqu 'loop.nut'",
       {{"loop.nut", withEnd(kSquirrelLoop, "[0].map(function(v) { try { ::end(); } catch (e) {} mark(\"<caught>\"); return v; });")}}},
      // The inner machine's end also ends the outer run, which would spin on without calling the engine.
      {"Lua, a Squirrel file run from Lua", "loadLua 'outer.lua'",
       {{"outer.lua", "loadSqu('loop.nut')\nio.write('<after end>') io.flush()\nwhile true do end\n"},
        {"loop.nut", squirrelEnd}}},
      {"Squirrel, a Lua file run from Squirrel", "loadSqu 'outer.nut'",
       {{"outer.nut", "loadLua(\"loop.lua\");\n::stdout.writen('!', 'c');\nwhile (true) {}\n"}, {"loop.lua", luaEnd}}},
      {"Squirrel, a word bound by funcSqu", "loadSqu 'loop.nut'\nfuncSqu 'loop', 0\nloop",
       {{"loop.nut", "function mark(s) { foreach (c in s) ::stdout.writen(c, 'c'); ::stdout.flush(); }\n" +
                         inFunction("function loop() {\n", squirrelEnd.substr(squirrelEnd.find('\n') + 1), "}\n")}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir game;
    for (const auto& [path, text] : c.files) game.write(path, text);
    const MachineRun run = play(game, gameScript(c.run), "<20>");
    EXPECT_EQ(run.result.exitCode, 0) << run.result.errors;
    EXPECT_NE(run.result.output.find("<start>"), std::string::npos) << run.result.output;
    ASSERT_GE(run.endMs, 0) << "the loop never reached its 20th pass:\n" << run.result.output << run.result.errors;
    EXPECT_LT(run.endMs, 15000);
    for (const char* never : {"<21>", "<after end>", "<caught>", "<after>", "!"})
      EXPECT_EQ(run.result.output.find(never), std::string::npos) << never << " in " << run.result.output;
    EXPECT_NE(settingsText(game).find("\nInteger=s_count=5,"), std::string::npos) << "the settings were not written";
    EXPECT_EQ(run.result.errors, "") << "the end was reported as an error";
    EXPECT_EQ(TempDir::read(game.file("Information.txt")), "");
  }
}

TEST(MachineRunsInRelease, AnEndlessRecursionIsReportedAtItsLineAndTheStoryGoesOnInLittleMemory) {
  const ScriptFiles luaFile = {{"deep.lua", "function deep(n) return deep(n + 1) + 1 end\n"}};
  const ScriptFiles squirrelFile = {{"deep.nut", "function deep(n) { return deep(n + 1) + 1; }\n"}};
  const ScriptFiles luaRun = {{"deep.lua", luaFile[0].second + "deep(1)\n"}};
  const ScriptFiles squirrelRun = {{"deep.nut", squirrelFile[0].second + "deep(1);\n"}};
  const ScriptFiles squirrelPair = {{"ab.nut",
                                     "function a(n) { return b(n + 1) + 1; }\n"
                                     "function b(n) { return a(n + 1) + 1; }\n"
                                     "a(1);\n"}};
  // Squirrel's call stack of 10000 levels keeps its innermost and outermost ones, and the locals.
  const std::string deepCall = "*FUNCTION [deep()] deep.nut line [1]\n";
  const std::string overflow = "\nAN ERROR HAS OCCURRED [stack overflow]\n\nCALLSTACK\n";
  const std::string leftOut = "... 9990 calls left out\n";
  const struct {
    const char* what;
    const char* run;    // the start script's lines from its third, the recursion's at `line`
    const char* line;   // where the report places it
    ScriptFiles files;
    std::vector<std::string> report;  // what the report holds, in this order, before `line`
  } cases[] = {
      {"Squirrel, a file", "loadSqu 'deep.nut'", "script/0.txt[3] loadSqu", squirrelRun,
       {"deep.nut を実行出来ませんでした\n" + overflow + deepCall, leftOut + deepCall,
        deepCall + "*FUNCTION [main()] deep.nut line [2]\n\nLOCALS\n[n] 9999\n"}},
      {"Squirrel, a word bound by funcSqu", "loadSqu 'deep.nut'\nfuncSqu 'deep', 0\ndeep 1", "script/0.txt[5] deep",
       squirrelFile, {"sq_call\n" + overflow + deepCall, leftOut + deepCall, deepCall + "\nLOCALS\n[n] 10000\n"}},
      {"Squirrel, two functions calling each other", "loadSqu 'ab.nut'", "script/0.txt[3] loadSqu", squirrelPair,
       {"ab.nut を実行出来ませんでした\n" + overflow +
            "*FUNCTION [a()] ab.nut line [1]\n*FUNCTION [b()] ab.nut line [2]\n",
        leftOut + "*FUNCTION [b()] ab.nut line [2]\n",
        "*FUNCTION [b()] ab.nut line [2]\n*FUNCTION [a()] ab.nut line [1]\n*FUNCTION [main()] ab.nut line [3]\n"
        "\nLOCALS\n"}},
      {"Lua, a file", "loadLua 'deep.lua'", "script/0.txt[3] loadLua", luaRun, {"deep.lua\"]:1: stack overflow"}},
      {"Lua, a word bound by funcLua", "loadLua 'deep.lua'\nfuncLua 'deep', 0\ndeep 1", "script/0.txt[5] deep",
       luaFile, {"deep.lua\"]:1: stack overflow"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir game;
    for (const auto& [path, text] : c.files) game.write(path, text);
    // The pause lets the memory be read after the recursion, while the program still runs.
    const MachineRun run = play(game, gameScript(std::string(c.run) + "\nprint '<next>'\nsleep 300"), "<next>");
    EXPECT_EQ(run.result.exitCode, 0) << run.result.errors;
    EXPECT_NE(run.result.output.find("<next>"), std::string::npos) << "the story did not go on";
    EXPECT_NE(run.result.output.find("<after>"), std::string::npos);
    EXPECT_LT(run.result.output.size(), 4096u) << "the console gets the error text as the report does";
    EXPECT_GT(run.peakAfterMark, 0) << "the memory was not read after the recursion";
    EXPECT_LT(run.peakAfterMark, kMemoryLimit / 2);
    const std::string log = TempDir::read(game.file("Information.txt"));
    EXPECT_EQ(occurrences(log, "stack overflow"), 1u) << log;
    size_t at = 0;
    for (const std::string& part : c.report) {
      const size_t found = log.find(part, at);
      EXPECT_NE(found, std::string::npos) << "[" << part << "] after " << at << " in " << log;
      if (found != std::string::npos) at = found + part.size();
    }
    EXPECT_NE(log.find(c.line, at), std::string::npos) << log;
    EXPECT_NE(settingsText(game).find("\nInteger=s_count=5,"), std::string::npos) << "the settings were not written";
  }
}
