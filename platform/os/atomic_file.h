// Writing a file whole: the bytes go to a temporary file beside the target, reach the disk, and only
// then take the target's name, so a crash, a power cut or a late write error keeps the old file.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

// A file written beside its target and put in its place by commit(); dropped when not committed.
// One writer of a target at a time: a second one waits for the first.
class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Starts the temporary file of the target (an engine path); false with errno set.
  bool open(std::string_view path);
  // Appends bytes; a failure sticks, and commit() then fails too.
  bool write(const void* data, size_t size);
  // The file as a stdio stream, for writers that take one; use it instead of write(). Null when
  // not open or when the stream cannot be made.
  std::FILE* stream();
  // Gives the target the written bytes once they are on the disk. False (errno set) when any step
  // failed: the target keeps what it held, and the temporary file is gone.
  bool commit();
  // Drops the temporary file; the target is untouched.
  void discard();

 private:
  bool fail();
  bool finishData();

  int lockFd_ = -1;  // holds the temporary's lock until it has the target's name
  int dataFd_ = -1;  // the bytes go through this one, closed (and checked) before the rename
  std::FILE* stream_ = nullptr;  // owns dataFd_ once made
  bool failed_ = false;
  int error_ = 0;
  std::string target_, temp_;  // as the operating system names them
};

// Writes the bytes whole through an AtomicFile; false (errno set) with the old file kept.
bool writeFileAtomically(std::string_view path, std::string_view bytes);
// Syncs the entry that names the OS path: its folder, as far as the disk allows (nothing is reported).
void syncFolderOf(const std::string& osPath);
// Removes the temporary file that a write of the target killed half-way left beside it, unless a
// write holds it now. True when one was removed.
bool removeStaleTemporary(std::string_view path);

}  // namespace platform
