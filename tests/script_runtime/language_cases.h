// Cases written once and run in both embedded languages: the placeholders that turn a case's text
// into its Lua or Squirrel form, and the `line` helper through which a script describes what a
// command returned, in the one form every table of results compares.
#pragma once
#include <string>

enum class Language { Lua, Squirrel };
constexpr Language kLanguages[] = {Language::Lua, Language::Squirrel};

// The text with {load} (loadLua/loadSqu), {func} (funcLua/funcSqu), {ext} (lua/nut) and {name}
// (Lua/Squirrel) filled in for the language.
std::string forLanguage(Language language, std::string text);
const char* languageName(Language language);

// Source of `line(n, call)` in the language: it describes what a command of n results returned, as
// the values joined by commas (a list as {a,b}, a missing value as nil in Lua and null in
// Squirrel), or says how the shape differs from what a command of n results must return (Lua: n
// values; Squirrel: null for n = 0, the value itself for n = 1, one array of n values above that).
// Lua calls it as line(n, command(...)), Squirrel as line(n, command(...)) too.
std::string resultLineHelper(Language language);
// What line(n, ...) prints for a command of n results that returned `values` (joined by commas as
// above), or, with empty values, for one that returned nothing: n nils in Lua, null in Squirrel.
std::string expectedResultLine(Language language, int results, const std::string& values);

// Ends both machines, so a case starts without one.
void dropMachines();
