// The quoted texts of the "String=" lists (the settings file's "s_" and the save state's "g_"
// variables): quoted runs joined by '+', so every text reads back whole through a comma split.
#pragma once
#include <string>
#include <string_view>

// The text as the lists hold it: '...' runs, a run holding an apostrophe in "..."; cut at its first
// line break (the list is one line) and before a lead byte that has no second byte.
std::string quoteSettingText(std::string_view text);
// The text of a value written by quoteSettingText (quoted runs joined by '+', blanks around them);
// false for anything else.
bool parseQuotedTexts(std::string_view value, std::string& out);
