// Games of our own ended as a desktop or a closed terminal ends them, with SIGTERM, SIGINT and
// SIGHUP: while a box of the settings' reading is up, while the play waits, and in a long loop
// before any window. The settings file is left as it was when its reading never finished, and is
// otherwise written whole, once.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "player_harness.h"
#include "savedata/data_container.h"
#include "support/demo_folder.h"
#include "support/script_games.h"

namespace {

namespace fs = std::filesystem;

// A game folder: the programs, the packed scripts, saves kept in the folder and, when given, a
// settings file as a former run left it.
void makeGame(const TempDir& game, const ScriptFiles& scripts, const std::string& settings = "") {
  installPrograms(game);
  packScripts(game, scripts);
  game.write("save.dat", "");
  if (settings.empty()) return;
  fs::create_directories(game.path() / "save");
  ASSERT_EQ(saveDataZlib(game.file("save/setting.dat").c_str(), 1, settings), 0);
}

std::string settingsPath(const TempDir& game) { return game.file("save/setting.dat"); }

// The settings file's text; empty when it cannot be read.
std::string readSettings(const TempDir& game) {
  uint8_t* buffer = nullptr;
  uint32_t length = 0;
  if (loadDataZlib(settingsPath(game).c_str(), 1, &buffer, &length) != 0) return "";
  return std::string(reinterpret_cast<const char*>(buffer), length);
}

// The value of a "key = value" line, or of the "Integer=" and "String=" lists.
std::string settingLine(const std::string& text, const std::string& key) {
  for (const std::string& start : {key + " = ", key + "="}) {
    const size_t at = text.find("\n" + start) != std::string::npos ? text.find("\n" + start) + 1
                      : text.rfind(start, 0) == 0                   ? 0
                                                                     : std::string::npos;
    if (at == std::string::npos) continue;
    const size_t from = at + start.size();
    return text.substr(from, text.find("\r\n", from) - from);
  }
  return "(no " + key + ")";
}

// What a player's earlier runs left: a cursor file that has gone (its reading raises a box), a
// wallpaper, and a variable of each kind the game keeps.
const std::string kFormerSettings =
    "CursorFile = nocursor.png\r\nWallPaper = wall.png\r\nInteger=s_cleared=7,\r\nString=s_route='true_end',\r\n";

// Reads the settings, then plays: a window that waits for the player.
const ScriptFiles kPlayedGame = {
    {"script/0.txt",
     "loadSetting 'M', 'g'\nprint '<loaded>'\ncal %s_cleared = %s_cleared + 1\nscreen 640, 360, 640, 2\n"
     "print '<waiting>'\n*wait\neventWait %0, %1, %2\ngoto *wait\n"},
};

// A message box of the game: SDL names it in UTF-8 only, which xdotool's name search passes over,
// so the visible top-level windows are asked for their names one by one. 0 when none shows.
unsigned long boxWindow(const XSession& x, const std::string& title) {
  std::string listing, name;
  if (!x.xdotool({"search", "--maxdepth", "1", "--onlyvisible", "--classname", ".*"}, &listing)) return 0;
  std::stringstream ids(listing);
  for (unsigned long id; ids >> id;)
    if (x.xdotool({"getwindowname", std::to_string(id)}, &name) && name == title + "\n") return id;
  return 0;
}

unsigned long waitForBox(const XSession& x, const std::string& title) {
  unsigned long found = 0;
  waitUntil([&] { return (found = boxWindow(x, title)) != 0; });
  return found;
}

class PlayerEnding : public testing::Test {
 protected:
  void SetUp() override {
    if (!kPlayable) GTEST_SKIP() << "played in the normal build";
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
  }

  std::unique_ptr<RunningProgram> start(const TempDir& game, const std::vector<std::string>& more = {}) {
    std::vector<std::string> env = display.environment();
    env.insert(env.end(), more.begin(), more.end());
    auto program = std::make_unique<RunningProgram>(game.file("Release"), std::vector<std::string>{}, env);
    EXPECT_TRUE(program->started());
    return program;
  }

  VirtualDisplay display;
  XSession x{display};
};

// The box about the missing cursor comes from the middle of the settings' reading. Ended there by
// SIGTERM, the run leaves the file byte for byte as it was; answered, the run reads everything, and
// SIGINT during the play writes the settings with what the play changed.
TEST_F(PlayerEnding, ASignalInsideTheSettingsReadingLeavesTheFileAsItWas) {
  TempDir game;
  makeGame(game, kPlayedGame, kFormerSettings);
  const std::string before = TempDir::read(settingsPath(game));

  auto first = start(game);
  const unsigned long box = waitForBox(x, "Error");
  ASSERT_NE(box, 0u) << "no box about the cursor\n" << first->output();
  EXPECT_FALSE(first->waitFor("<loaded>", 0));
  kill(first->pid(), SIGTERM);
  EXPECT_EQ(first->waitForEnd(), 128 + SIGTERM) << first->output();
  EXPECT_EQ(boxWindow(x, "Error"), 0u) << "the box outlived its program";
  EXPECT_TRUE(TempDir::read(settingsPath(game)) == before) << "the file changed:\n" << readSettings(game);
  EXPECT_FALSE(fs::exists(settingsPath(game) + ".tmp"));

  auto second = start(game);
  const unsigned long again = waitForBox(x, "Error");
  ASSERT_NE(again, 0u) << second->output();
  // Its OK by the keyboard, once the box has the focus (no window manager gives it one); pressed
  // again while a box just shown does not take keys yet.
  ASSERT_TRUE(waitUntil([&] {
    x.xdotool({"windowfocus", "--sync", std::to_string(again)});
    x.keys({"Return"});
    return second->waitFor("<loaded>", 1000);
  })) << second->output();
  ASSERT_TRUE(second->waitFor("<waiting>")) << second->output();
  kill(second->pid(), SIGINT);
  EXPECT_EQ(second->waitForEnd(), 128 + SIGINT) << second->output();
  const std::string after = readSettings(game);
  EXPECT_EQ(settingLine(after, "Integer"), "s_cleared=8,") << after;
  EXPECT_EQ(settingLine(after, "String"), "s_route='true_end',") << after;
  EXPECT_EQ(settingLine(after, "WallPaper"), "wall.png") << after;
  EXPECT_EQ(settingLine(after, "CursorFile"), "nocursor.png") << after;
}

// The same signal while the box is held in the middle of showing a frame (a driver that stalls, or
// a machine too busy to come back within the watcher's 300 ms): the watcher ends the run in the
// main thread's stead, and leaves the file as it was too.
TEST_F(PlayerEnding, ASignalWhileTheSettingsBoxIsHeldInAFrameLeavesTheFileAsItWas) {
  TempDir game;
  makeGame(game, kPlayedGame, kFormerSettings);
  const std::string before = TempDir::read(settingsPath(game));
  // Once the marker exists, the box's next frame never comes back from the driver.
  const std::string marker = game.file("hold"), log = game.file("calls.log");
  auto first = start(game, {"LD_PRELOAD=" + std::string(ENGINE_TEST_PLUGIN_DIR) + "/taken_windows.so",
                            "TAKEN_WINDOWS_MARKER=" + marker, "TAKEN_WINDOWS_LOG=" + log,
                            "TAKEN_WINDOWS_CALL=SDL_GL_SwapWindow", "TAKEN_WINDOWS_HANG_AT=1"});
  const unsigned long box = waitForBox(x, "Error");
  ASSERT_NE(box, 0u) << "no box about the cursor\n" << first->output();
  game.write("hold", "");
  // The pointer over the box and off it again asks it for a frame.
  int left = 0, top = 0, w = 0, h = 0;
  ASSERT_TRUE(x.geometry(box, left, top, w, h));
  ASSERT_TRUE(waitUntil([&] {
    x.moveTo(left + w / 2, top + h - 20);
    x.moveTo(left + 10, top + 10);
    return TempDir::read(log).find(" hung\n") != std::string::npos;
  })) << "the box drew no frame\n" << first->output();
  kill(first->pid(), SIGTERM);
  EXPECT_EQ(first->waitForEnd(), 128 + SIGTERM) << first->output();
  EXPECT_TRUE(TempDir::read(settingsPath(game)) == before) << "the file changed:\n" << readSettings(game);
  EXPECT_FALSE(fs::exists(settingsPath(game) + ".tmp"));
}

// Signals that keep coming, every 20 ms, from before the end until after it: the program's code.
int signalUntilEnd(RunningProgram& program, int sig) {
  for (int i = 0; i < 3000; ++i) {
    kill(program.pid(), sig);
    if (const int code = program.waitForEnd(20); code >= 0) return code;
  }
  return program.waitForEnd();
}

// The items of an "Integer=" or "String=" list by name: "name=value,name=value,...".
std::map<std::string, std::string> listItems(const std::string& list) {
  std::map<std::string, std::string> items;
  for (size_t at = 0; at < list.size();) {
    const size_t eq = list.find('=', at);
    if (eq == std::string::npos) break;
    // A quoted text may hold commas: it ends at its closing quote.
    size_t end = list[eq + 1] == '\'' ? list.find('\'', eq + 2) + 1 : list.find(',', eq);
    if (end == 0 || end == std::string::npos) end = list.size();
    items[list.substr(at, eq - at)] = list.substr(eq + 1, end - eq - 1);
    at = end + 1;
  }
  return items;
}

// Start scripts that read the settings and then make kept variables: s_v1, s_v2, ... (named by
// their hexadecimal numbers) in a loop with no window, or a hundred long texts s_t1 ... s_t64
// before a window that waits, so that the end's writing takes a while (each 327,680 bytes). Signals keep coming from
// before the end until after it. The run ends with 128 + SIGTERM, and the file holds one whole
// state: every variable made until the end, with its value.
TEST_F(PlayerEnding, SignalsThatKeepComingEndTheRunWithOneWholeWrite) {
  const struct {
    const char* what;
    const char* script;
    size_t texts;  // the long texts it makes (the loop makes numbers instead)
  } cases[] = {
      {"a long loop before any window",
       "loadSetting 'M', 'g'\nprint '<ready>'\n"
       "for %0, 1, 100000 : itos16 $1, %0 : cal $0 = 's_v' + $1 : int $0 = %0 : next\n"
       "*spin\ncal %1 = %1 + 1\ngoto *spin\n",
       0},
      {"a window that waits, its end writing long texts",
       "loadSetting 'M', 'g'\ncal $2 = 'kept text '\nfor %0, 1, 15 : cal $2 = $2 + $2 : next\n"
       "for %0, 1, 100 : itos16 $1, %0 : cal $0 = 's_t' + $1 : string $0 = $2 : next\n"
       "screen 640, 360, 640, 2\nprint '<ready>'\n*wait\neventWait %0, %1, %2\ngoto *wait\n",
       100},
  };
  std::string text = "kept text ";
  for (int i = 0; i < 15; ++i) text += text;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir game;
    makeGame(game, {{"script/0.txt", c.script}});
    auto program = start(game);
    ASSERT_TRUE(program->waitFor("<ready>")) << program->output();
    EXPECT_EQ(signalUntilEnd(*program, SIGTERM), 128 + SIGTERM) << program->output();
    const std::string written = readSettings(game);
    ASSERT_FALSE(written.empty()) << "the file cannot be read";
    std::map<int, int> numbers;
    for (const auto& [name, value] : listItems(settingLine(written, "Integer"))) {
      ASSERT_EQ(name.rfind("s_v", 0), 0u) << name;
      numbers[std::stoi(name.substr(3), nullptr, 16)] = std::stoi(value);
    }
    for (const auto& [n, value] : numbers) ASSERT_EQ(value, n);
    if (!numbers.empty()) {
      EXPECT_EQ(int(numbers.size()), numbers.rbegin()->first) << "a gap among the numbers";
    }
    const std::map<std::string, std::string> texts = listItems(settingLine(written, "String"));
    EXPECT_EQ(texts.size(), c.texts);
    EXPECT_EQ(numbers.empty(), c.texts != 0);
    for (const auto& [name, value] : texts) EXPECT_TRUE(value == "'" + text + "'") << name << " is cut or mixed";
  }
}

// A game whose window waits in a Lua or a Squirrel loop that never returns to the engine (or never
// calls it at all): a signal ends it as the close box does, with the settings and the kept variable
// written once (which the watcher's end after 5 s would not write, however busy the machine), and
// with no error shown or logged for the unwound script.
TEST_F(PlayerEnding, ASignalEndsALuaOrSquirrelLoopWithEverythingWritten) {
  const struct {
    const char* what;
    const char* load;
    const char* file;
    const char* loop;
    int sig;
  } cases[] = {
      {"Lua, waiting for events", "loadLua", "loop.lua",
       "print('<looping>')\n"
       "while true do local b = eventWait() if b == 261 then break end draw2() sleep(16) end\n",
       SIGTERM},
      {"Lua, sleeping", "loadLua", "loop.lua", "print('<looping>')\nwhile true do sleep(10) end\n", SIGINT},
      {"Squirrel, waiting for events", "loadSqu", "loop.nut",
       "print(\"<looping>\");\n"
       "while (true) { local b = eventWait(); if (b != null && b[0] == 261) break; draw2(); sleep(16); }\n",
       SIGINT},
      {"Squirrel, sleeping", "loadSqu", "loop.nut", "print(\"<looping>\");\nwhile (true) sleep(10);\n", SIGTERM},
      // Loops that never call the engine, nor let the window's events be read.
      {"Lua, a busy loop", "loadLua", "loop.lua", "print('<looping>')\nlocal x = 0 while true do x = x + 1 end\n", SIGINT},
      {"Squirrel, a busy loop in try", "loadSqu", "loop.nut",
       "print(\"<looping>\");\nwhile (true) try { local x = 0; while (true) x++; } catch (e) {}\n", SIGTERM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir game;
    makeGame(game, {{"script/0.txt", std::string("loadSetting 'M', 'g'\nint s_count = 5\nscreen 640, 360, 640, 2\n") +
                                         c.load + " '" + c.file + "'\nprint '<after>'\n"}});
    game.write(c.file, c.loop);
    auto program = start(game);
    ASSERT_TRUE(program->waitFor("<looping>")) << program->output();
    ASSERT_NE(x.waitForWindow("."), 0u) << program->output();
    kill(program->pid(), c.sig);
    EXPECT_EQ(program->waitForEnd(), 128 + c.sig) << program->output();
    EXPECT_EQ(settingLine(readSettings(game), "Integer"), "s_count=5,");
    EXPECT_EQ(program->output().find("<after>"), std::string::npos) << program->output();
    // The log holds the system's facts; a report of the script would name its file.
    const std::string log = TempDir::read(game.file("Information.txt"));
    EXPECT_EQ(log.find(c.file), std::string::npos) << log;
  }
}

// The settings tool started by the game's 設定 starts the game again when it closes, but not when
// a signal (a log-out, a closed terminal) ends it. The game here is a stand-in that notes its start.
TEST_F(PlayerEnding, TheSettingsToolEndedByASignalStartsNoGame) {
  TempDir game;
  installPrograms(game);
  packScripts(game, {{"script/0.txt", "setWindowText 'Ending'\nloadSetting 'M', 'g'\nscreen 640, 360, 640, 2\n"}});
  game.write("save.dat", "");
  fs::remove(game.path() / "Release");
  const std::string started = game.file("started.txt");
  game.write("Release", "#!/bin/sh\necho started > '" + started + "'\n");
  fs::permissions(game.path() / "Release", fs::perms::owner_all);

  // Closed by its キャンセル (client 400, 348): the game starts again (the stand-in works).
  // Ended by SIGTERM or SIGHUP: nothing starts.
  for (const int sig : {0, SIGTERM, SIGHUP}) {
    const bool bySignal = sig != 0;
    SCOPED_TRACE(bySignal ? sigabbrev_np(sig) : "キャンセル");
    fs::remove(started);
    RunningProgram tool(game.file("Setting"), {"Release"}, display.environment());
    const std::unique_ptr<GameScreen> client = waitForSettingTool(x);
    ASSERT_NE(client, nullptr) << tool.output();
    if (bySignal) kill(tool.pid(), sig);
    else client->clickAt(400, 348);
    EXPECT_EQ(tool.waitForEnd(), bySignal ? 128 + sig : 0) << tool.output();
    EXPECT_FALSE(tool.killedBySignal()) << "the signal killed it";
    EXPECT_EQ(waitUntil([&] { return fs::exists(started); }, bySignal ? 1500 : kPatience), !bySignal);
  }
}

// Closed by the player, the tool that cannot start the game again says so in a box each time it
// is closed; answered by Return, the tool ends as it would.
TEST_F(PlayerEnding, TheSettingsToolThatCannotStartTheGameAgainSaysSo) {
  TempDir game;
  installPrograms(game);
  packScripts(game, {{"script/0.txt", "setWindowText 'Ending'\nloadSetting 'M', 'g'\nscreen 640, 360, 640, 2\n"}});
  game.write("save.dat", "");
  fs::remove(game.path() / "Release");
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    RunningProgram tool(game.file("Setting"), {"Release"}, display.environment());
    const std::unique_ptr<GameScreen> client = waitForSettingTool(x);
    ASSERT_NE(client, nullptr) << tool.output();
    client->clickAt(400, 348);  // キャンセル
    const unsigned long box = x.waitForWindow("^Error$");
    ASSERT_NE(box, 0u) << "no box\n" << tool.output();
    x.xdotool({"windowfocus", "--sync", std::to_string(box)});
    waitForBoxFace(x, box);
    x.xdotool({"key", "Return"});
    EXPECT_EQ(tool.waitForEnd(), 0) << tool.output();
    const std::string log = TempDir::read(game.file("Information.txt"));
    EXPECT_NE(log.find("Release を開けませんでした"), std::string::npos) << log;
  }
}

// The settings tool and the launcher at rest on a real display, where their loops wait in the X
// connection (a wait that a signal does not cut short): a signal ends each within a second or so
// with 128 + the signal, not after the 5 s the watcher gives a program that does not answer. The
// bound leaves room below the watcher's 5 s: with ten test programs and six busy loops on four
// cores an end took over 2 s.
TEST_F(PlayerEnding, TheToolsAtRestEndPromptlyAtASignal) {
  TempDir game;
  installPrograms(game);
  fs::create_symlink(fs::path(ENGINE_BIN_DIR) / "Launcher", game.path() / "Launcher");
  packScripts(game, {{"script/0.txt", "setWindowText 'Ending'\nloadSetting 'M', 'g'\nscreen 640, 360, 640, 2\n"}});
  game.write("save.dat", "");
  // Its table as loose files: "launcher/" (the program holds the name in its own case).
  game.write("launcher/Launcher.csv", ",200,100\nbtn,開始,60,40,,1\n");
  const struct {
    const char* program;
    const char* window;  // its name, as xdotool matches it
    int sig;
  } cases[] = {
      {"Setting", "^Engine Setting$", SIGTERM},
      {"Setting", "^Engine Setting$", SIGHUP},
      {"Launcher", "^Launcher$", SIGTERM},
      {"Launcher", "^Launcher$", SIGHUP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + ", " + sigabbrev_np(c.sig));
    RunningProgram tool(game.file(c.program), {}, display.environment());
    ASSERT_NE(x.waitForWindow(c.window), 0u) << tool.output();
    // At rest: its window drawn, it takes next to no processor time.
    ASSERT_TRUE(waitUntil([&] { return cpuShare(tool.pid(), 300) < 0.05; })) << tool.output();
    kill(tool.pid(), c.sig);
    EXPECT_EQ(tool.waitForEnd(4000), 128 + c.sig) << "not ended within 4 s\n" << tool.output();
    EXPECT_FALSE(tool.killedBySignal()) << "the signal killed it";
  }
}

}  // namespace
