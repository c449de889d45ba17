// Control flow of the own script: jumps to labels, gosub and return, if chains, counted loops,
// defsub words and their parameters, and the request to switch script slots.
#pragma once
#include <cstdint>

// The key of the script in the running slot.
uint64_t runningScriptId();

// The position a state taken now resumes from, as saves and backlog pages record it.
struct ResumePoint {
  uint64_t script = 0;  // 0 in older saves: none named, read as the start script
  int line = 0;
};
// While a page is shown: the page's own script and the line before its first; else, inside a
// gosub, the line before the outermost frame's return; else the running script and the line after
// the current one.
ResumePoint resumePoint();
void selectScript(uint64_t id);
void jumpToLabel(const char* text);
void callLabel(uint32_t key);
// Sets the position to the one after the current statement, in the running script: a statement
// that ends something where it stands (a jump's end) goes on there, also after a call it queues.
void resumeAfterStatement();
void assignParams(const char* names, int namesLen, const char* values, int valuesLen, char separator);

void cmdGoto(const char* args, int length);
void cmdGosub(const char* args, int length);
void cmdReturn(const char* args, int length);
void cmdLabelExist(const char* args, int length);
void cmdIf(const char* args, int length);
void cmdElseif(const char* args, int length);
void cmdElse(const char* args, int length);
void cmdFor(const char* args, int length);
void cmdNext(const char* args, int length);
void cmdBreak(const char* args, int length);
void cmdContinue(const char* args, int length);
void cmdDefsub(const char* args, int length);
void cmdUndefsub(const char* args, int length);
void cmdGetParam(const char* args, int length);
