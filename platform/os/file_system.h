// File and folder services on engine paths (Shift-JIS): opening streams, what a path names, folder
// chains, copy, move, remove, file times, folder listings with Windows wildcards.
#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Opens a file with a C stdio mode. Reading modes open regular files only (a folder fails with
// EISDIR, as Windows refuses to open one). Null on failure with errno set.
std::FILE* openStream(std::string_view path, const char* mode);

// Size of the regular file behind an open stream.
std::optional<uint64_t> streamSize(std::FILE* f);
// Moves an open stream to a byte offset from the file's start, past 2 GiB too; false on failure.
bool seekStream(std::FILE* f, uint64_t offset);

// A regular file read by offset: no shared position, so several threads may read it at once.
class RandomAccessFile {
 public:
  RandomAccessFile() = default;
  ~RandomAccessFile();
  RandomAccessFile(RandomAccessFile&& other) noexcept;
  RandomAccessFile& operator=(RandomAccessFile&& other) noexcept;
  RandomAccessFile(const RandomAccessFile&) = delete;
  RandomAccessFile& operator=(const RandomAccessFile&) = delete;

  // Regular files only; false with errno set.
  bool open(std::string_view path);
  bool isOpen() const { return fd_ >= 0; }
  uint64_t size() const { return size_; }
  // Reads up to n bytes at the offset; fewer only at the end of the file or on an error.
  size_t readAt(uint64_t offset, void* buffer, size_t n) const;

 private:
  void close();
  int fd_ = -1;
  uint64_t size_ = 0;
};

enum class PathKind { Missing = -1, File = 0, Folder = 1 };
PathKind pathKind(std::string_view path);

// Creates the folder and every missing parent; true when it exists afterwards.
bool createFolders(std::string_view path);
// Copies a regular file, replacing an existing target (written beside it, then renamed over it).
bool copyFileReplacing(std::string_view from, std::string_view to);
// Renames a file or folder; fails (EEXIST) when the target exists, as Windows' rename does.
bool moveFileNoReplace(std::string_view from, std::string_view to);
// Renames a file over an existing target (the last step of writing a file whole).
bool renameReplacing(std::string_view from, std::string_view to);
// Removes a file (never a folder, as Windows' remove).
bool removeFile(std::string_view path);
// Last-write time of a regular file in milliseconds since 1970-01-01 UTC.
std::optional<int64_t> fileTimeMs(std::string_view path);
// Size of a regular file in bytes.
std::optional<uint64_t> fileSize(std::string_view path);

struct FolderEntry {
  std::string name;  // Shift-JIS
  bool isFolder = false;
  bool isLink = false;  // a symbolic link (isFolder tells what it leads to)
};
// Entries of a folder, without "." and ".."; names that Shift-JIS cannot write are left out.
std::vector<FolderEntry> listFolder(std::string_view folder);
// Windows wildcard match: '*' any run, '?' one character, ASCII case ignored, double-byte
// characters matched whole.
bool matchWildcard(std::string_view pattern, std::string_view name);

}  // namespace platform
