// The script container "script.dat": its index, loading a script into a slot, cutting it into
// lines and statements, and the scan for labels and text blocks.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "script_runtime/script_state.h"

extern uint64_t g_qwScriptKey;     // CRC-64 of the game title; its low 32 bits unscramble
extern int g_bScriptIndexLoaded;


int loadLabel();
int readScript(uint64_t id, ScriptSlot& slot);
using LineCallback = void (*)(void* context, const char* line, int length, int number);
void splitLines(const char* text, int length, LineCallback callback, void* context);
// The text of a Lua or Squirrel file as its machine reads it: every line (cut by the splitter above)
// followed by one LF; an unterminated last line of one byte is dropped.
std::string rebuildScriptLines(const char* text, int length);
// A Lua or Squirrel file (archives first, then the disk) as rebuildScriptLines gives it; false when it
// could not be read (reported) or the program is asked to end. The pass looks for no end: a signal's
// watcher may end the run in its stead (platform::CuttableWork).
bool readMachineFile(const char* path, std::string& text);
// Splits the line into the slot; false when the slot cannot take it (its text would pass 4 GiB).
bool addScriptLine(ScriptSlot& slot, const char* line, int length, int number);
void splitStatements(ScriptLine& line, const char* text, int length);
// A line that begins with ';' or "//" is a comment: neither text nor a statement, so it opens no
// text block and a label right after it is found.
bool isCommentLine(std::string_view line);
int scanLabels(uint64_t id, const ScriptSlot& slot, std::unordered_map<uint32_t, ScriptLabel>& labels,
               std::unordered_map<uint64_t, std::string>& names, ReadFlagMap& readFlags);
// Grows the shared file buffer to at least n bytes (capacity 0 and null when that fails).
char* reserveFileMemory(uint32_t n);
bool scriptIndexHas(uint64_t id);
void clearScriptIndex();
