// A private runtime folder for a process whose environment names none.
#include "platform/os/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace platform {
namespace {

bool isFolder(const char* path) {
  struct stat st {};
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder is ours alone: a real folder (no link), owned by us, closed to everyone else.
bool privateFolder(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
  return (st.st_mode & 077) == 0 || chmod(path.c_str(), 0700) == 0;
}

}  // namespace

void ensureRuntimeFolder() {
  const char* current = std::getenv("XDG_RUNTIME_DIR");
  if (current && current[0] == '/' && isFolder(current)) return;
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = tmp && tmp[0] == '/' && isFolder(tmp) ? tmp : "/tmp";
  std::string folder = base + "/runtime-" + std::to_string(geteuid());
  mkdir(folder.c_str(), 0700);
  if (!privateFolder(folder)) {
    // Someone else holds that name: a folder of a name nobody can guess instead.
    std::string pattern = folder + "-XXXXXX";
    if (!mkdtemp(pattern.data())) return;
    folder = pattern;
  }
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

}  // namespace platform
