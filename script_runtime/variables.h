// Integer and string variables of the own script: numbered (%0-%255, $0-$255) and named, their
// references, declarations, the assignment command and the result helpers other commands use.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

constexpr int kNumberedVarCount = 256;
extern int32_t g_aIntVar[kNumberedVarCount];
extern std::string g_aStringVar[kNumberedVarCount];
extern std::unordered_map<std::string, int32_t> g_mapIntVar;
extern std::unordered_map<std::string, std::string> g_mapStringVar;

// Read a reference from the current token (the one after '%' or '$'); null when it names nothing.
// The last token of the reference stays current.
int32_t* refIntVar();
std::string* refStringVar();
// The whole text must be '%' (or '$') and one reference.
int32_t* parseIntVarRef(const char* text, int length, int flag = 0);
std::string* parseStringVarRef(const char* text, int length, int flag = 0);
// The same for a place a command stores a result into: a reference to a named variable that is not
// declared is reported with its name ("%score 変数が宣言されていません") and gives null; *reported
// (when given) tells whether it was.
int32_t* resultIntVar(const char* text, int length, bool* reported = nullptr);
std::string* resultStringVar(const char* text, int length, bool* reported = nullptr);
// What an integer result place names, to be looked up again later: the index of a numbered
// variable, or -1 and the name of a named one. False when the text names no variable (an
// undeclared name is reported as resultIntVar does).
bool parseIntVarIdentity(const char* text, int length, int* index, std::string* name, bool* reported = nullptr);

// Commands.
void cmdInt(const char* args, int length);
void cmdString(const char* args, int length);
void cmdCal(const char* args, int length);
void cmdVariableExist(const char* args, int length);
void cmdVariableErase(const char* args, int length);

void assignListResults(const std::vector<std::string>& argTexts, const std::vector<std::string>& results);
int32_t valueOfText(const char* text, int length);
std::string textOrStringVar(const char* text, int length);
void clearIntVars();
void clearStringVars();
// Running script, line (from 1), the expression last evaluated and the message, in the "Error" box.
void reportExprError(const char* message);
