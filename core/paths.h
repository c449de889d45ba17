// Paths, folders and file services: splitting a path, file lists, full paths, what a path names,
// folder chains, copy, rename, remove, file times, little-endian stream reads, the program folder.
// Shift-JIS aware: a '/' or '\' byte inside a double-byte character is never a separator.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct PathParts {
  std::string folder;     // ends with the chosen separator; empty when the path has no folder
  std::string baseName;   // file name without its extension
  std::string extension;  // from the last '.', dot included; empty when none
  std::string fileName;   // baseName + extension
};

// 1, or 0 when the path is empty or (mustExist set) names nothing.
int parsePath(PathParts& parts, const char* path, int mustExist, char sep);

// Flag bits of listFiles: 1 descend into sub-folders, 2 descending order, 4 compare after
// foldKanaCase; bits 8-11 mark the inner calls.
std::vector<std::string> listFiles(const char* folder, const char* pattern, int flags, const char* sep);

// dest := path when it is absolute (a drive or scheme colon, or a leading separator), else base + path.
void makeFullPath(std::string& dest, const char* path, const char* base);
// Cuts the text after the last separator (which stays); 1 when cut, 0 when empty or no separator.
int cutFileName(std::string& path);
// Index of a '/' or '\' that is the path's last byte; 0 when the last byte is no separator.
int findTrailingSeparator(const char* path);
// -1 nothing there, 1 a folder, 0 a file; a trailing separator is dropped before the test.
int getPathKind(const char* path);
char* toSlashPath(char* path);
char* toBackslashPath(char* path);
std::string& toSlashPath(std::string& path);
std::string& toBackslashPath(std::string& path);
// 1 when empty, existing, or every missing folder up to the last separator was created.
int createFolder(const char* path);
int fileCopy(const char* from, const char* to);    // replaces an existing target; non-zero on success
int fileRename(const char* from, const char* to);  // 1, or 0 (also when the target exists)
int fileRemove(const char* path);                  // files only; 1 or 0
uint64_t getFileTimeMs(const char* path);          // last write, ms since 1970 UTC; 0 when unreadable
uint64_t getFileTimeSec(const char* path);
// Little-endian reads; bytes past the end of the stream read as 0. The bool forms tell a short read.
uint8_t readU8(std::FILE* f);
uint32_t readU32(std::FILE* f);
uint64_t readU64(std::FILE* f);
bool readU8(std::FILE* f, uint8_t& value);
bool readU32(std::FILE* f, uint32_t& value);
bool readU64(std::FILE* f, uint64_t& value);
// The program folder with '/' separators and a trailing '/'; empty when it cannot be told.
std::string getExeFolder();
// Writes the bytes with the given stdio mode ("wb", "w", "ab", ...); a whole-file write goes through
// a temporary file. 1 on success, 0 when the file cannot be opened or written.
int writeBufferToFile(const char* path, const std::string& bytes, const char* mode);
