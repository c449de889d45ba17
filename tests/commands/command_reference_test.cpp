// The authors' command reference, docs/commands.md, against the command tables as the program has
// them: every engine command, base-library command and Lua/Squirrel system function has its entry.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commands/command_entry.h"
#include "script_runtime/base_library.h"
#include "script_runtime/lua/lua_system_functions.h"

namespace {

// The names that begin an entry: a table row whose first cell is the name in backticks, or a list
// item that starts with it. A name met anywhere else on a line (prose, a later cell) is no entry.
std::vector<std::string> entryNames(const std::string& text) {
  static const std::regex entry(R"(^\s*(?:\|\s*`([^`]+)`\s*\||[-*]\s+`([^`]+)`))");
  std::vector<std::string> names;
  std::istringstream lines(text);
  std::string line;
  std::smatch m;
  while (std::getline(lines, line))
    if (std::regex_search(line, m, entry)) names.push_back(m[1].matched ? m[1].str() : m[2].str());
  return names;
}

std::string readReference() {
  std::ifstream in(std::string(ENGINE_SOURCE_DIR) + "/docs/commands.md", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct NameTable {
  const char* source;
  std::vector<std::string> names;
};

// The three tables a script can call into, enumerated from the running code.
std::vector<NameTable> commandTables() {
  std::vector<NameTable> tables(3);
  size_t n = 0;
  tables[0].source = "commands/command_registry.cpp";
  const CommandEntry* engine = commandTable(&n);
  for (size_t i = 0; i < n; ++i) tables[0].names.push_back(engine[i].name);
  tables[1].source = "script_runtime/base_library.cpp";
  const BaseCommand* base = baseCommandTable(&n);
  for (size_t i = 0; i < n; ++i) tables[1].names.push_back(base[i].name);
  tables[2].source = "the Lua and Squirrel system functions";
  const LuaSystemFunction* system = luaSystemFunctions(&n);
  for (size_t i = 0; i < n; ++i) tables[2].names.push_back(system[i].name);
  return tables;
}

std::string listed(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

}  // namespace

TEST(CommandReference, EntriesAreTheNamesThatBeginARowOrAListItem) {
  const std::string text =
      "| command | arguments |\n"
      "|---|---|\n"
      "| `sp_x` | n, x (real) |\n"
      "|`sd`|channel|\n"
      "- `print` value, ... writes the values\n"
      "  * `getText` →$s, line\n"
      "| event | `draw` | only named in a later cell |\n"
      "Prose that names `eventWait` is no entry, nor is `effect` at a line's start.\n"
      "`effect` (under system and input)\n"
      "- **kind** names `sp` in passing\n";
  EXPECT_EQ(entryNames(text), (std::vector<std::string>{"sp_x", "sd", "print", "getText"}));
}

TEST(CommandReference, EveryCommandOfTheTablesHasAnEntry) {
  const std::string text = readReference();
  ASSERT_FALSE(text.empty()) << "docs/commands.md is missing or empty";
  const std::vector<std::string> entries = entryNames(text);
  const std::set<std::string> documented(entries.begin(), entries.end());
  size_t total = 0;
  for (const NameTable& table : commandTables()) {
    std::vector<std::string> missing;
    for (const std::string& name : table.names)
      if (!documented.count(name)) missing.push_back(name);
    total += table.names.size();
    EXPECT_TRUE(missing.empty()) << "docs/commands.md has no entry for these commands of " << table.source << ": "
                                 << listed(missing);
  }
  EXPECT_EQ(total, 300u + 66u + 34u);
}

// An entry for a name no table has (a typo, a command taken away) or a second entry for one name
// would send an author to a command that is not there, or to two descriptions of one.
TEST(CommandReference, EveryEntryNamesACommandOnce) {
  std::set<std::string> known;
  for (const NameTable& table : commandTables()) known.insert(table.names.begin(), table.names.end());
  std::map<std::string, int> seen;
  std::vector<std::string> unknown, twice;
  for (const std::string& name : entryNames(readReference())) {
    if (!known.count(name)) unknown.push_back(name);
    if (++seen[name] == 2) twice.push_back(name);
  }
  EXPECT_TRUE(unknown.empty()) << "docs/commands.md has entries for names that are no command: " << listed(unknown);
  EXPECT_TRUE(twice.empty()) << "docs/commands.md has more than one entry for: " << listed(twice);
}
