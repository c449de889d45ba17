// Interpreter state of the own script: the running position, the loaded script slots, labels,
// read flags, the command maps and the call and loop stacks. Read by the error report and the
// save states.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "script_runtime/script_slot.h"

// ---- Running position ----
extern int g_nScriptSlot;        // 0, 1 or 2
extern int g_nScriptLine;        // current line index in the slot
extern int g_nStatement;         // token index of the current statement (even)
extern int g_nTokenCount;        // tokens of the current line
extern int g_nEndOfLine;         // 0 go on; 1 next line at g_nStatement; 2 same, set by a load
extern int g_nScriptRequest;     // 0 none; 1..3 switch to slot request-1; 4 load g_idSlot2Script
extern int g_bEndScript;         // end flag
extern uint32_t g_nPendingLabel; // label to gosub at the next slot switch (after a load)
extern int g_nPreparedTextLine;  // text line whose bookkeeping is done; -1 none
extern int g_nPageStartLine;     // script line where the page now shown began
extern uint64_t g_idPageScript;  // the script that line is in (its suffix label may run in another)
extern int g_nTextOffset;        // byte offset where the layout starts or resumes
extern uint32_t g_nPreMessLabel, g_nSufMessLabel;
extern int g_bTextAlreadyRead;
extern int g_nSpeakerLen;

// ---- Loaded scripts ----
extern std::vector<ScriptSlot> g_vecScript;   // slots 0, 1, 2 (ScriptSlot: script_slot.h)

struct ScriptLabel {
  std::string name;
  uint64_t script = 0;
  int line = 0;
};
extern std::unordered_map<uint32_t, ScriptLabel> g_mapLabel;
using ReadFlagMap = std::map<int, int>;       // first line of a text block -> read flag
extern std::unordered_map<uint64_t, ReadFlagMap> g_mapScriptInfo;
extern std::unordered_map<uint64_t, std::string> g_mapScriptName;  // id -> display name

extern uint64_t g_idStartScript;   // "script/0.txt"
extern uint64_t g_idSecondScript;  // "script/1.txt"
extern uint64_t g_idSlot2Script;
extern char g_szScriptName[128];   // display name of the script in slot 2

// ---- Commands ----
using CommandHandler = void (*)(const char* args, int length);
extern std::unordered_map<uint32_t, CommandHandler> g_mapCommand;
extern std::unordered_map<uint32_t, int> g_mapDefsub;
extern char g_szDefsubArgs[256];
extern int g_nDefsubArgsLen;

// ---- Calls and loops ----
struct CallFrame {
  int resumeLine = 0;
  int resumeStatement = 0;
  int callerForCount = 0;
};
// A loop names its variable rather than pointing at it: `variableErase` may free a named variable
// while the loop runs, so `next` and `continue` look it up again.
struct ForLoop {
  int loopLine = 0, loopStatement = 0;
  int exitLine = -1, exitStatement = -1;
  int variableIndex = -1;     // a numbered variable %0-%255; -1 for a named one
  std::string variableName;   // the named variable; empty with variableIndex -1: a scratch value
  int32_t end = 0;
  int32_t step = 1;
  int stepNotNegative = 1;
};
extern int g_nCallDepth;
extern std::vector<CallFrame> g_vecCallStack;
extern std::vector<uint64_t> g_vecCallScript;
extern std::vector<int> g_aIfState;  // per call depth; grows with the call stack
extern std::vector<ForLoop> g_vecForLoop;
extern int g_nForDepth;
extern int g_nCallForCount;
extern int g_bSkip;

// Display name of the running slot: "script/0.txt", "script/1.txt" or the slot-2 script's name.
std::string runningScriptName();
// A script's id (the CRC-64 of its path) in base 32, as `pack scripts` lists it.
std::string scriptHashedName(uint64_t id);
// The name every report gives a script: "script/0.txt" and "script/1.txt" for the two start
// scripts, the hashed name for every other.
std::string scriptDisplayName(uint64_t id);
// If-state entry of the current call depth, growing the table as needed.
int& ifStateAtDepth();
