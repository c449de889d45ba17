// The read-text flags file "already.dat" in the save folder: per script one line of "S", its
// identity in base 32, "=" and one digit per text block in line order, CR LF.
#pragma once
#include <cstddef>
#include <string>

// The file's text from g_mapScriptInfo.
std::string composeAlreadyText();
// Writes the file (the body of saveAlready); the save folder is made first.
void saveAlreadyData();
// Reads the file when it exists and sets the flags of the scripts it names.
void loadAlreadyData();
// True when the game keeps its read flags from run to run: its file was there when the settings
// were read, or saveAlready ran in this run. A signal's end writes them then, as the script's own
// ends do; a game that never writes them keeps them for one run only.
bool gameKeepsReadFlags();
// A new run: nothing is known of the game's flags file yet.
void forgetReadFlagsKept();
// Sets the flags from a file's text; a script that no longer exists is reported and skipped.
void applyAlreadyText(const char* text, size_t length);
