// Game files: the archive index built from "arc0.dat" to "arc8.dat", file access through the index
// and then the disk, the shared file buffer, and what plug-ins call to read files the same way.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <boost/unordered_map.hpp>
#include <boost/unordered_set.hpp>

// The fixed mask of the entry count of the archives, the script container and the launcher's archive.
constexpr uint32_t kArchiveCountMask = 0x6D3A95C1u;
// Bytes of one index record: key 8, flag 1, offset 4, size 4, unpacked size 4.
constexpr uint32_t kArchiveRecordSize = 21;

// One file inside an archive or inside "script.dat".
struct ArchiveEntry {
  std::string archivePath;  // the archive holding it (empty in the script index)
  uint8_t scrambled = 0;
  uint32_t offset = 0;    // still XORed with a byte of the path (see openFile)
  uint32_t size = 0;      // still XORed with a byte of the path
  uint32_t origSize = 0;  // unpacked size (script container entries)
};
using ArchiveMap = boost::unordered_map<uint64_t, ArchiveEntry>;

// Archive index: built at start, read-only afterwards (worker threads read it without locks). The maps
// are constructed with this file's other statics; nothing touches them before the entry runs, since
// lookups wait for g_bArchive (constant-initialised to 0), which only loadArchiveIndex sets.
extern ArchiveMap g_mapArchive;
extern int g_bArchive;  // 1 once an archive was opened; no lookup before
// What the damaged archives lost, built with the index: the keys of the entries an index listed past
// its archive's end (left out of g_mapArchive), and the size of each archive that had such entries.
extern boost::unordered_set<uint64_t> g_setArchiveLost;
extern boost::unordered_map<std::string, uint64_t> g_mapDamagedArchive;
// The script container's index, filled by the script loader; emptied with the archive index.
extern ArchiveMap g_mapScriptIndex;
// The shared file buffer (16-byte aligned, grows only, main thread only) and its capacity.
extern uint8_t* g_pFileMemory;
extern uint32_t g_nFileMemorySize;
// The program folder ('/' separators, trailing '/'), set by the entry before any file is read.
extern std::string g_szBaseDir;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

void loadArchiveIndex();
// Reads the index of one archive (the stream at its start) into the map, each entry naming
// archivePath; a later key replaces an earlier one. False when the archive is damaged, after a
// report whose text ends in `where`. Entries whose bytes lie past the archive's end are left out
// (reported once) and their keys added to *dropped when it is given.
bool readArchiveIndexInto(std::FILE* f, const std::string& archivePath, ArchiveMap& index, const char* where,
                          std::vector<uint64_t>* dropped = nullptr);
// Opens a game file at its first byte. *size in: 0 for all, or the bytes wanted (cut to the file or
// entry); out: the bytes to read. *key out: the CRC-64 key for an archive entry, 0 for a disk file.
// Null after an error report.
FilePtr openFile(const char* path, uint32_t* size, uint64_t* key);
// Reads a file whole (or its first *size bytes) into the shared buffer (pass &g_pFileMemory and
// &g_nFileMemorySize) or a caller's buffer (grown as needed; release it with freeMemory). 1, or 0
// after an error report.
int loadFile(const char* path, uint8_t** buffer, uint32_t* size, uint32_t* capacity);
int loadFileString(const char* path, std::string& out);
// 1 when openFile would find the path (an archive entry keyed by its bytes as written, else a file
// in the program folder), 0 otherwise; reports nothing.
int gameFileExists(const char* path);
void clearFileIndexes();
// 1 when the path names a file a damaged archive lost: listed by its index, its bytes past the
// archive's end. Such a file is not looked for on disk; the archive was reported damaged once, so
// the failures that follow from it go to the log only.
int gameFileLost(const char* path);
void getFileMemory(uint8_t*** buffer, uint32_t** capacity);
void freeMemory(void* buffer);

// Our helpers: a 16-byte-aligned buffer as loadFile allocates it (null when it cannot), and the
// scramble of archive entries (its own inverse) over `size` bytes with the path's bytes.
uint8_t* allocateFileMemory(size_t size);
void scrambleArchiveData(uint8_t* data, size_t size, const char* path, size_t pathLength);
// The same for the bytes [begin, end) of an entry of `total` bytes, held in `chunk`.
void scrambleArchiveRange(uint8_t* chunk, size_t begin, size_t end, size_t total, const char* path,
                          size_t pathLength);
