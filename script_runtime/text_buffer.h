// The own script's text-line buffer: lines of a Shift-JIS or UTF-16 file read, edited, sorted and
// written back by loadText, getText, setText, insertText, addText, sortText, clearText, saveText.
#pragma once
#include <string>
#include <vector>

#include "script_runtime/script_binding.h"

extern std::vector<std::string> g_vecTextLines;  // each line with its line-feed bytes as read
extern int g_nTextEncoding;                     // 0 Shift-JIS, 1 UTF-16 LE, 2 UTF-16 BE

// Splits a file's bytes into lines and tells its encoding by the byte-order bytes.
std::vector<std::string> splitTextLines(const std::string& bytes, int& encoding);
void clearTextLines();

void bodyLoadText(ScriptContext c);
void bodySaveText(ScriptContext c);
void bodyGetText(ScriptContext c);
void bodySetText(ScriptContext c);
void bodyInsertText(ScriptContext c);
void bodyAddText(ScriptContext c);
void bodySortText(ScriptContext c);
void bodyClearText(ScriptContext c);
