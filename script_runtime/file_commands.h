// File and folder commands of the base library: path parts, existence, copy, move, delete, whole
// files into and out of string variables, and the own script's file list.
#pragma once
#include <string>
#include <vector>

#include "core/paths.h"
#include "script_runtime/script_binding.h"

extern PathParts g_pathParts;                  // the last path a path command parsed
extern std::vector<std::string> g_vecFileList;  // filled by setFileList, read by getFileList

void clearFileList();

void bodyGetParentFolderName(ScriptContext c);
void bodyGetBaseName(ScriptContext c);
void bodyGetExtensionName(ScriptContext c);
void bodyGetFileName(ScriptContext c);
// 1 when the name (its '\\' read as '/') is an entry of the archive index, or a file (not a folder)
// on disk in the program folder; on disk, its "z/" variant when the display scale above 1 takes it.
int existFile2(std::string name);
void bodyExistFile(ScriptContext c);
void bodyExistFile2(ScriptContext c);  // the same, as the engine command
void bodyCopyFile(ScriptContext c);
void bodyMoveFile(ScriptContext c);
void bodyDeleteFile(ScriptContext c);
void bodyLoadFile(ScriptContext c);
void bodySaveFile(ScriptContext c);
void bodySetFileList(ScriptContext c);
void bodyGetFileList(ScriptContext c);      // own script: one entry of the list
void bodyGetFileListList(ScriptContext c);  // Lua and Squirrel: a fresh listing as a list
