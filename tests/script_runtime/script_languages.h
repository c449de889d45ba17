// The same engine calls written in the own script, Lua or Squirrel, for tables whose rows differ
// only in the language: results are printed, so every language's run ends in the same output.
#pragma once
#include <string>

#include "support/script_games.h"
#include "support/temp_dir.h"

enum class ScriptLanguage { Own, Lua, Squirrel };

const char* languageName(ScriptLanguage language);

// A statement calling the command with its arguments written as the own script writes them
// (numbers and double-quoted texts read the same in all three languages).
std::string callStatement(ScriptLanguage language, const std::string& command, const std::string& args);

// Statements that call the command with its inputs and print its results joined by ","; kinds
// has one letter per result, 'i' a number and 's' a text. The own script takes them into %n or
// $n (n the result's index); Lua receives them as values; Squirrel as the one value or, for
// several, one array.
std::string printResults(ScriptLanguage language, const std::string& command, const std::string& inputs,
                         const std::string& kinds);

// The start script running the statements in the language between own-script lines, and the
// files beside it: Lua and Squirrel statements go into a file of their own in the game folder,
// loaded where they stand.
struct LanguageScript {
  std::string script0;
  ScriptFiles files;
  // Writes the files into the folder.
  void writeFiles(const TempDir& dir) const;
};
LanguageScript scriptInLanguage(ScriptLanguage language, const std::string& before, const std::string& statements,
                                const std::string& after = "");
