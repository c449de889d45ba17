// The settings file "save/setting.dat": 99 lines of a key, " = " and a value, then the save-slot
// protection and the script's "s_" variables, CR LF line ends, in the compressed container.
#pragma once
#include <cstddef>
#include <string>

// The text of the file from the current settings (TotalTime counts the time of this run).
std::string composeSettingText();
// Writes the file at g_szSettingPath, creating the save folder first. False after a reported
// failure: the player's settings were not kept.
bool saveSettingData();
// Reads the game's own file (path null) or another game's file (then only the settings are taken,
// never the save protection or the variables). 1 when read or missing, 0 after a reported failure;
// the game's own file that fails is renamed to "setting.dat.bad" beside it, so the next write does
// not replace it. Values that are unsafe to use (the ranges of kSettingsTable) take their defaults.
int loadSettingData(const char* path);
// Takes the settings (and, for the game's own file, the lists) from a file's text.
void applySettingText(const char* text, size_t length, bool ownFile);
