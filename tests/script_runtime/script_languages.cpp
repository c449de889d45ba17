// Engine calls written in the own script, Lua or Squirrel.
#include "script_languages.h"

const char* languageName(ScriptLanguage language) {
  switch (language) {
    case ScriptLanguage::Lua: return "Lua";
    case ScriptLanguage::Squirrel: return "Squirrel";
    default: return "own script";
  }
}

std::string callStatement(ScriptLanguage language, const std::string& command, const std::string& args) {
  // The own script separates command and arguments by a space, left out when there are none: "f 1,
  // 2" here, "f(1, 2)" below.
  if (language == ScriptLanguage::Own) return command + (args.empty() ? "" : " " + args) + "\n";
  return command + "(" + args + ")\n";
}

std::string printResults(ScriptLanguage language, const std::string& command, const std::string& inputs,
                         const std::string& kinds) {
  const size_t n = kinds.size();
  if (language == ScriptLanguage::Own) {
    // With inputs "5" and kinds "is" the call ends in "5, %0, $1" and the print reads "%0, ',',
    // $1".
    std::string places, shown;
    for (size_t i = 0; i < n; ++i) {
      const std::string var = (kinds[i] == 's' ? "$" : "%") + std::to_string(i);
      // The first place takes a comma only if inputs stand before it.
      places += (places.empty() && inputs.empty() ? "" : ", ") + var;
      shown += (i ? ", ',', " : "") + var;
    }
    return command + " " + inputs + places + "\nprint " + shown + "\n";
  }
  if (language == ScriptLanguage::Lua) {
    std::string names, shown;
    for (size_t i = 0; i < n; ++i) {
      names += (i ? ", r" : "r") + std::to_string(i);
      shown += (i ? ", ',', r" : "r") + std::to_string(i);
    }
    // The do block keeps r0, r1 local to this statement; kinds needs at least one letter, as local
    // needs a name.
    return "do local " + names + " = " + command + "(" + inputs + ") print(" + shown + ") end\n";
  }
  // A single result is no array, so it is not indexed; adding it to "" makes it text.
  if (n == 1) return "print(\"\" + " + command + "(" + inputs + "));\n";
  std::string shown = "\"\"";
  for (size_t i = 0; i < n; ++i) shown += (i ? " + \",\" + r[" : " + r[") + std::to_string(i) + "]";
  // The braces limit r to this block, so several such statements can follow each other in one
  // file.
  return "{ local r = " + command + "(" + inputs + "); print(" + shown + "); }\n";
}

void LanguageScript::writeFiles(const TempDir& dir) const {
  // Only the side files are written; script0 is left to the caller to pack.
  for (const auto& [name, text] : files) dir.write(name, text);
}

LanguageScript scriptInLanguage(ScriptLanguage language, const std::string& before, const std::string& statements,
                                const std::string& after) {
  switch (language) {
    case ScriptLanguage::Lua:
      // The file name is fixed, so two of these in one folder would overwrite each other.
      return {before + "loadLua 'lang/row.lua'\n" + after, {{"lang/row.lua", statements}}};
    case ScriptLanguage::Squirrel:
      return {before + "loadSqu 'lang/row.nut'\n" + after, {{"lang/row.nut", statements}}};
    default:
      return {before + statements + after, {}};
  }
}
