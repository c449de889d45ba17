// The two languages' forms of a case and the result description both share.
#include "language_cases.h"

#include "script_runtime/lua/lua_state.h"
#include "script_runtime/squirrel/squirrel_vm.h"

namespace {

// The search goes on behind the inserted text, so a replacement that contains the pattern is not
// replaced again. The pattern must not be empty, since that matches everywhere.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// select('#', ...) also counts nils at the end, which the length of a table could miss. The extra
// parentheses around select keep only the first of the values it returns.
const char kLuaLine[] =
    "local function describe(v)\n"
    "  if type(v) ~= 'table' then return tostring(v) end\n"
    "  local parts = {}\n"
    "  for i = 1, #v do parts[i] = describe(v[i]) end\n"
    "  return '{' .. table.concat(parts, ',') .. '}'\n"
    "end\n"
    "function line(n, ...)\n"
    "  local count = select('#', ...)\n"
    "  if count ~= n then return count .. ' values' end\n"
    "  local parts = {}\n"
    "  for i = 1, count do parts[i] = describe((select(i, ...))) end\n"
    "  return table.concat(parts, ',')\n"
    "end\n";

// A Squirrel function returns one value, so two or more results are expected as an array of
// exactly n elements: line(2, [1, [2, 3]]) gives 1,{2,3}.
const char kSquirrelLine[] =
    "function describe(v) {\n"
    "  if (v == null) return \"null\";\n"
    "  if (typeof v != \"array\") return v.tostring();\n"
    "  local s = \"\";\n"
    "  foreach (i, e in v) s += (i > 0 ? \",\" : \"\") + describe(e);\n"
    "  return \"{\" + s + \"}\";\n"
    "}\n"
    "function line(n, r) {\n"
    "  if (n < 2 || r == null) return (n == 0 && r != null) ? \"a value: \" + describe(r) : describe(r);\n"
    "  if (typeof r != \"array\" || r.len() != n) return \"not an array of \" + n + \": \" + describe(r);\n"
    "  local s = \"\";\n"
    "  foreach (i, e in r) s += (i > 0 ? \",\" : \"\") + describe(e);\n"
    "  return s;\n"
    "}\n";

}  // namespace

const char* languageName(Language language) { return language == Language::Lua ? "Lua" : "Squirrel"; }

std::string forLanguage(Language language, std::string text) {
  const bool lua = language == Language::Lua;
  replaceAll(text, "{load}", lua ? "loadLua" : "loadSqu");
  replaceAll(text, "{func}", lua ? "funcLua" : "funcSqu");
  replaceAll(text, "{ext}", lua ? "lua" : "nut");
  replaceAll(text, "{name}", languageName(language));
  return text;
}

std::string resultLineHelper(Language language) { return language == Language::Lua ? kLuaLine : kSquirrelLine; }

// Without values Lua gives one nil per result, so 3 becomes nil,nil,nil, whereas Squirrel gives a
// single null whatever the count.
std::string expectedResultLine(Language language, int results, const std::string& values) {
  if (language == Language::Squirrel) return results == 0 || values.empty() ? "null" : values;
  if (results == 0 || !values.empty()) return values;
  std::string nils = "nil";
  for (int k = 1; k < results; ++k) nils += ",nil";
  return nils;
}

// Both languages are shut down, so a caller need not know which one a case used.
void dropMachines() {
  endSquirrelVM();
  closeEndedSquirrelVM();
  endLuaState();
  closeEndedLuaState();
}
