// The command table: every name registered by its exact bytes in order, the own-script-only
// commands, and what the Lua and Squirrel entries return through their bindings.
#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "commands/command_entry.h"
#include "commands/command_registry.h"
#include "script_runtime/lua/lua_binding.h"
#include "script_runtime/squirrel/squirrel_binding.h"
#include "core/crc.h"
#include "core/error_report.h"
#include "core/file_access.h"
#include "core/game_title.h"
#include "platform/ui/message_box.h"
#include "platform/window/message_pump.h"
#include "savedata/settings_store.h"
#include "script_runtime/script_state.h"
#include "script_runtime/variables.h"
#include "support/temp_dir.h"

namespace {

// Checks the engine's command table from both sides: names, order and hash keys against the map
// own-script commands run through, and the Lua and Squirrel entries by calling them in fresh
// virtual machines. callLua and callSquirrel each bind a new machine, call one entry and describe
// what came back. The script binding they switch is global, so both return to the own-script
// binding before closing their machine. The message box provider and flags such as g_bEndScript
// are global too, and a test that sets one clears it by hand.
std::vector<const CommandEntry*> table() {
  size_t n = 0;
  const CommandEntry* t = commandTable(&n);
  std::vector<const CommandEntry*> out;
  for (size_t i = 0; i < n; ++i) out.push_back(&t[i]);
  return out;
}

// The reference is to the table's own row, not into the temporary vector, which holds only
// pointers. An unknown name throws, so a typo in a test fails at once.
const CommandEntry& entry(const std::string& name) {
  for (const CommandEntry* e : table())
    if (name == e->name) return *e;
  throw std::runtime_error("no command " + name);
}

// The vectors run in parallel, one element per returned value: index 0 is Lua stack index 1. A
// value that is no integer has 0 in ints, and one that is neither string nor number has "" in
// strings.
struct LuaCall {
  int count = 0;
  std::vector<int> types;
  std::vector<lua_Integer> ints;
  std::vector<std::string> strings;
};

// Calls a command's Lua entry with integer arguments under a protected call.
LuaCall callLua(const std::string& name, std::vector<int> args) {
  lua_State* s = luaL_newstate();
  bindLua(s);
  lua_pushcfunction(s, entry(name).luaEntry);
  for (int a : args) lua_pushinteger(s, a);
  LuaCall r;
  EXPECT_EQ(lua_pcall(s, int(args.size()), LUA_MULTRET, 0), LUA_OK) << name;
  // LUA_MULTRET keeps every result and lua_pcall removes the function and its arguments, so the
  // stack height is the number of results.
  r.count = lua_gettop(s);
  for (int i = 1; i <= r.count; ++i) {
    // The type is read before the text because lua_tostring turns a number on the stack into a
    // string in place; read afterwards, LUA_TNUMBER would show as LUA_TSTRING.
    r.types.push_back(lua_type(s, i));
    r.ints.push_back(lua_tointeger(s, i));
    r.strings.push_back(lua_isstring(s, i) ? lua_tostring(s, i) : "");
  }
  // Commands run after this must not go through a binding made for the machine closed on the next
  // line.
  bindOwnScript();
  lua_close(s);
  return r;
}

// Bodies of two results, the second time stopping after the first value (as at an error).
void twoResults(ScriptContext c) {
  g_scriptBinding.newList(c);
  g_scriptBinding.setInt(c, 2, 7);
  g_scriptBinding.appendList(c, 2);
  g_scriptBinding.setInt(c, 3, 8);
  g_scriptBinding.appendList(c, 3);
}
void stopsAfterOne(ScriptContext c) {
  g_scriptBinding.newList(c);
  g_scriptBinding.setInt(c, 2, 7);
  g_scriptBinding.appendList(c, 2);
}
// Sets a value without opening a list. Used with a result count of 1 and of 0, it shows that the
// count given to the template, not the body, decides whether anything is returned.
void oneResult(ScriptContext c) { g_scriptBinding.setInt(c, 2, 5); }
void pushesNothing(ScriptContext) {}

// Calls a Squirrel entry with `this` and integer arguments; the returned value described as
// "null", a number, or "[a,b]" with null for a missing element.
std::string callSquirrel(SQFUNCTION entry, std::vector<int> args) {
  HSQUIRRELVM v = sq_open(64);
  bindSquirrel(v);
  sq_newclosure(v, entry, 0);
  // Squirrel counts `this` as a parameter: the root table stands in for it, so two integers make a
  // call with three.
  sq_pushroottable(v);
  for (int a : args) sq_pushinteger(v, a);
  std::string out = "call failed";
  if (SQ_SUCCEEDED(sq_call(v, SQInteger(args.size()) + 1, SQTrue, SQFalse))) {
    auto describe = [v](SQInteger index) -> std::string {
      SQInteger n = 0;
      // Null is tested first because sq_getinteger fails on it and the element would read "?"
      // instead.
      if (sq_gettype(v, index) == OT_NULL) return "null";
      return SQ_SUCCEEDED(sq_getinteger(v, index, &n)) ? std::to_string(n) : "?";
    };
    if (sq_gettype(v, -1) == OT_ARRAY) {
      out = "[";
      for (SQInteger i = 0; i < sq_getsize(v, -1); ++i) {
        sq_pushinteger(v, i);
        // sq_get replaces the key on top with the element, so the array stays at -2 until the pop
        // brings it back to -1 for the next size check.
        sq_get(v, -2);
        out += (i ? "," : "") + describe(-1);
        sq_pop(v, 1);
      }
      out += "]";
    } else {
      out = describe(-1);
    }
  }
  bindOwnScript();
  sq_close(v);
  return out;
}

// Collects the text of each message box while in scope and answers OK. The provider holds this
// object's address, so the log must stay where it was built, and the destructor takes the provider
// out before texts is destroyed.
struct BoxLog {
  std::vector<std::string> texts;
  BoxLog() {
    platform::setMessageBoxProvider([this](const platform::MessageBoxRequest& b) {
      texts.push_back(b.text);
      return int(platform::kBoxOk);
    });
  }
  ~BoxLog() { platform::setMessageBoxProvider(nullptr); }
};

}  // namespace

TEST(CommandTable, EveryNameResolvesByItsExactBytes) {
  const auto t = table();
  ASSERT_EQ(t.size(), 300u);
  std::unordered_map<uint32_t, CommandHandler> map;
  registerCommands(map);
  EXPECT_TRUE(map.count(crc32_hash("int"))) << "the base library comes first";
  std::set<uint32_t> keys;
  for (const CommandEntry* e : t) {
    const uint32_t key = crc32Key(e->name);
    // The map holds one handler per key, so two names with the same hash would leave one command
    // unreachable.
    EXPECT_TRUE(keys.insert(key).second) << e->name << ": two names under one key";
    ASSERT_TRUE(map.count(key)) << e->name;
    EXPECT_EQ(map.at(key), e->ownEntry) << e->name;
    // The case of the first letter is flipped, getTag to GetTag for instance, and that name must
    // not be found: lookup goes by exact bytes, without case folding.
    std::string variant = e->name;
    for (char& ch : variant)
      if (std::isalpha(static_cast<unsigned char>(ch))) {
        ch = char(std::islower(static_cast<unsigned char>(ch)) ? std::toupper(ch) : std::tolower(ch));
        break;
      }
    EXPECT_FALSE(map.count(crc32Key(variant))) << variant;
  }
  // Registration order: blocks of families, as scripts and tools rely on.
  EXPECT_STREQ(t.front()->name, "getTag");
  // The size check alone would miss a move: a row taken from before index 39 and put at the end
  // still leaves 300 rows, but setAuto would then stand at 38.
  EXPECT_STREQ(t[39]->name, "setAuto");
  EXPECT_STREQ(t[128]->name, "makeSave");
  EXPECT_STREQ(t[145]->name, "getCurrentDirectory");
  EXPECT_STREQ(t[146]->name, "loadSetting");
  EXPECT_STREQ(t[299]->name, "systemMessage");
}

TEST(CommandTable, OwnScriptOnlyCommandsAndResultCounts) {
  std::set<std::string> ownOnly;
  int withLua = 0;
  for (const CommandEntry* e : table()) {
    if (!e->luaEntry) ownOnly.insert(e->name);
    withLua += e->luaEntry != nullptr;
    EXPECT_EQ(e->squirrelEntry != nullptr, e->luaEntry != nullptr) << e->name << ": Squirrel has what Lua has";
  }
  EXPECT_EQ(ownOnly, (std::set<std::string>{"getTag", "systemMessage"}));
  // The 300 rows less the two own-script-only names.
  EXPECT_EQ(withLua, 298);
  struct Case {
    const char* name;
    int results;
  } cases[] = {
      {"getMessLast", 2}, {"getAlreadyReadFlag", 2}, {"getCursorPos", 2}, {"sp_gxy", 2}, {"sp_gwh", 2},
      {"eventWait", 3},   {"eventWaitPT", 3},        {"eventWaitDD", 4},  {"eventWaitPD", 4},
      {"existFile2", 1},  {"getEffectSkip", 1},      {"sp_exist", 1},     {"sd_getFile", 1},
      {"setMessSpeed", 0}, {"sp_x", 0},              {"saveSetting", 0},  {"loadSetting", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(entry(c.name).luaResults, c.results) << c.name;
}

TEST(CommandEntries, LuaEntriesReturnTheirResultCountAndPadAfterAnError) {
  BoxLog boxes;
  resetSettings();
  g_nEffectSkip = 2;
  // Zero is chosen on purpose, to tell a real 0 from a padded nil below.
  g_anConfirmDialog[4] = 0;

  LuaCall r = callLua("getEffectSkip", {});
  ASSERT_EQ(r.count, 1);
  EXPECT_EQ(r.ints[0], 2);

  r = callLua("getConfirmDialog", {4});
  ASSERT_EQ(r.count, 1);
  // lua_tointeger gives 0 for nil as well, so without the type check a missing result would pass.
  EXPECT_EQ(r.types[0], LUA_TNUMBER);
  EXPECT_EQ(r.ints[0], 0);

  r = callLua("setPointWait", {260});
  EXPECT_EQ(r.count, 0);
  // 260 reads back as 4, which is 260 - 256: only the low byte is kept.
  EXPECT_EQ(g_nPointWait, 4);

  r = callLua("getGameName", {});
  ASSERT_EQ(r.count, 1);
  EXPECT_EQ(r.strings[0], kGameTitle);
  EXPECT_TRUE(boxes.texts.empty());

  // A body that stops at its error leaves results unset: the caller still gets its count, as nil.
  // So does an event wait that meets the quit message.
  for (auto [name, results] : {std::pair<const char*, int>{"loadSaveText", 1}, {"eventWaitDD", 4}, {"sp_ga", 1}}) {
    // Posted before the call, so the wait meets it at once instead of waiting for input that no
    // one gives in a test.
    if (std::string(name) == "eventWaitDD") platform::postQuitMessage(0);
    r = callLua(name, {1});
    ASSERT_EQ(r.count, results) << name;
    for (int t : r.types) EXPECT_EQ(t, LUA_TNIL) << name;
  }
  EXPECT_EQ(g_bEndScript, 1) << "the quit message ends the script";
  g_bEndScript = 0;
  // Three calls, two boxes: loadSaveText and sp_ga stop at an error, while the quit message is no
  // error. The first box names save001.txt because the argument was 1.
  ASSERT_EQ(boxes.texts.size(), 2u);
  EXPECT_NE(boxes.texts[0].find("save001.txt"), std::string::npos) << "no such slot: no comment to return";
  resetSettings();
}

TEST(CommandEntries, ErrorContextNames) {
  BoxLog boxes;
  std::unordered_map<uint32_t, CommandHandler> map;
  registerCommands(map);
  auto run = [&map](const char* name, const char* args) {
    map.at(crc32_hash(name))(args, int(std::strlen(args)));
  };
  run("getEffectCancel", "%0");
  // The name kept for error texts need not be the script name: getEffectCancel leaves off its
  // "get", getVoVolume does not.
  EXPECT_STREQ(g_szErrorCmd, "EffectCancel");
  run("getVoVolume", "%0");
  EXPECT_STREQ(g_szErrorCmd, "getVoVolume");
  // saveSetting and saveAlready keep the name of the command before them.
  TempDir dir;
  // Both paths point into the temporary folder so the two saves write there, and are cleared at
  // the end so that no later test uses them.
  g_szSaveFolder = dir.path().string() + "/save/";
  g_szSettingPath = g_szSaveFolder + "setting.dat";
  run("saveSetting", "");
  run("saveAlready", "");
  EXPECT_STREQ(g_szErrorCmd, "getVoVolume");
  EXPECT_TRUE(boxes.texts.empty());
  g_szSaveFolder.clear();
  g_szSettingPath.clear();
}

TEST(CommandEntries, LoadSettingEndsTheRunWhenTheQuestionIsClosed) {
  TempDir program;
  const std::string savedBase = g_szBaseDir;
  g_szBaseDir = program.path().string() + "/";
  g_szSaveDir.clear();
  g_szSettingPath.clear();
  g_bEndScript = 0;
  std::vector<std::string> asked;
  // Answers Cancel where BoxLog would answer OK, which is how closing the question is played here.
  platform::setMessageBoxProvider([&asked](const platform::MessageBoxRequest& b) {
    asked.push_back(b.text);
    return int(platform::kBoxCancel);
  });
  std::unordered_map<uint32_t, CommandHandler> map;
  registerCommands(map);
  const char args[] = "\"maker\", \"game\"";
  // The length leaves out the terminating zero that sizeof counts.
  map.at(crc32_hash("loadSetting"))(args, int(sizeof args - 1));
  // Taken out before the checks, since the provider refers to the local vector.
  platform::setMessageBoxProvider(nullptr);
  EXPECT_EQ(g_bEndScript, 1);
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_TRUE(g_szSettingPath.empty()) << "nothing chosen, nothing loaded";
  EXPECT_FALSE(std::filesystem::exists(program.path() / "save.dat"));
  g_bEndScript = 0;
  g_szBaseDir = savedBase;
}

TEST(CommandEntries, LuaListResultsStandAboveTheirTable) {
  struct Case {
    const char* name;
    LuaEntry entry;
    std::vector<int> types;
  } cases[] = {
      {"both values", luaEntry<twoResults, 2>, {LUA_TNUMBER, LUA_TNUMBER}},
      {"stopped after one", luaEntry<stopsAfterOne, 2>, {LUA_TNUMBER, LUA_TNIL}},
  };
  // callLua finds entries by name in the command table, and these template instances are not in
  // it, so the call is written out here.
  for (const Case& c : cases) {
    lua_State* s = luaL_newstate();
    bindLua(s);
    lua_pushcfunction(s, c.entry);
    lua_pushinteger(s, 1);
    ASSERT_EQ(lua_pcall(s, 1, LUA_MULTRET, 0), LUA_OK) << c.name;
    std::vector<int> types;
    for (int i = 1; i <= lua_gettop(s); ++i) types.push_back(lua_type(s, i));
    EXPECT_EQ(types, c.types) << c.name;
    // The first value stays first in both cases: padding goes after what the body produced, and
    // the list table itself is not among the results.
    EXPECT_EQ(lua_tointeger(s, 1), 7) << c.name;
    bindOwnScript();
    lua_close(s);
  }
}

// What a Squirrel script receives: null without results or when the body pushed nothing, the one
// value, or one array of exactly the result count (padded when the body stopped after some) - never
// an argument handed back.
TEST(CommandEntries, SquirrelEntriesReturnNullOneValueOrOneArrayOfTheirCount) {
  struct Case {
    const char* name;
    SQFUNCTION entry;
    const char* returned;
  } cases[] = {
      {"both values", squirrelEntry<twoResults, 2>, "[7,8]"},
      {"stopped after one", squirrelEntry<stopsAfterOne, 2>, "[7,null]"},
      {"several, none pushed", squirrelEntry<pushesNothing, 2>, "null"},
      {"one value", squirrelEntry<oneResult, 1>, "5"},
      {"one, none pushed", squirrelEntry<pushesNothing, 1>, "null"},
      {"no results", squirrelEntry<oneResult, 0>, "null"},
  };
  // The arguments 41 and 42 differ from every value the bodies set, so an argument handed back
  // would show in the text.
  for (const Case& c : cases) EXPECT_EQ(callSquirrel(c.entry, {41, 42}), c.returned) << c.name;

  BoxLog boxes;
  resetSettings();
  EXPECT_EQ(callSquirrel(entry("sp_ga").squirrelEntry, {5}), "null") << "an empty slot";
  platform::postQuitMessage(0);
  EXPECT_EQ(callSquirrel(entry("eventWaitDD").squirrelEntry, {}), "null") << "the quit message";
  EXPECT_EQ(g_bEndScript, 1);
  g_bEndScript = 0;
  EXPECT_EQ(boxes.texts.size(), 1u);
}
