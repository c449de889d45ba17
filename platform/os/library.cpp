// dlopen with a path that always holds a '/', so no library search path is ever consulted.
#include "platform/os/library.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include "platform/os/path.h"

// The multiarch folder name of this build's libraries.
#if defined(__x86_64__)
#define ENGINE_MULTIARCH "x86_64-linux-gnu"
#elif defined(__aarch64__)
#define ENGINE_MULTIARCH "aarch64-linux-gnu"
#else
// Elsewhere the two multiarch entries of systemLibraryPresent become "/lib/lib/" and
// "/usr/lib/lib/", so its plain folders do the work there.
#define ENGINE_MULTIARCH "lib"
#endif

namespace platform {
namespace {

// stat follows symbolic links, so a link such as "libx.so" leading to a regular file counts, while
// a folder or a dangling link does not.
bool isRegularFile(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool endsWithDll(std::string_view s) {
  if (s.size() < 4) return false;
  std::string_view tail = s.substr(s.size() - 4);
  // Setting bit 0x20 folds an ASCII capital to its small letter, so ".DLL" and ".Dll" match as
  // well.
  return tail[0] == '.' && (tail[1] | 0x20) == 'd' && (tail[2] | 0x20) == 'l' && (tail[3] | 0x20) == 'l';
}

}  // namespace

bool systemLibraryPresent(std::string_view sjisName) {
  if (endsWithDll(sjisName)) return true;
  if (sjisName.empty()) return false;
  static const char* const kFolders[] = {"/lib/",     "/usr/lib/",        "/lib64/",
                                         "/usr/lib64/", "/usr/local/lib/", "/lib/" ENGINE_MULTIARCH "/",
                                         "/usr/lib/" ENGINE_MULTIARCH "/"};
  for (const char* folder : kFolders)
    if (isRegularFile(resolveOsPath(std::string(folder) + std::string(sjisName)))) return true;
  return false;
}

std::string findLibraryPath(std::string_view name) {
  if (name.empty()) return {};
  std::string n(name);
  // "Sound.DLL" becomes "Sound.so"; a name with another ending is looked up as it stands.
  if (endsWithDll(n)) n.replace(n.size() - 4, 4, ".so");
  if (isAbsolutePath(n)) {
    std::string os = resolveOsPath(n);
    return isRegularFile(os) ? os : std::string();
  }
  std::string folder = programFolder();
  // Without a folder the candidates would be bare or relative names, which dlopen could search for
  // or take from the current folder.
  if (folder.empty()) return {};
  for (const std::string& candidate : {folder + n, folder + "plugin/" + n}) {
    std::string os = resolveOsPath(candidate);
    if (isRegularFile(os)) return os;
  }
  return {};
}

std::vector<std::string> loadedLibraryPaths() {
  std::vector<std::string> paths;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        auto* list = static_cast<std::vector<std::string>*>(out);
        // The main program is reported with an empty name, which this test drops.
        if (info->dlpi_name && info->dlpi_name[0]) list->push_back(info->dlpi_name);
        // A non-zero result would end the iteration at this object.
        return 0;
      },
      &paths);
  return paths;
}

bool keepLibraryLoaded(const std::string& path) {
  // The handle is never closed: RTLD_NODELETE already outlives every dlclose.
  return ::dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

Library::~Library() { unload(); }

Library& Library::operator=(Library&& other) noexcept {
  if (this != &other) {
    // The library held so far is closed first, and the source is emptied below so that only one
    // object closes the handle.
    unload();
    handle_ = other.handle_;
    other.handle_ = nullptr;
    error_ = std::move(other.error_);
  }
  return *this;
}

bool Library::load(std::string_view name) {
  // The old library goes before the lookup, so a failed load leaves nothing loaded and symbols
  // taken earlier must no longer be used.
  unload();
  error_.clear();
  std::string path = findLibraryPath(name);
  if (path.empty()) {
    error_ = "not found";
    return false;
  }
  // RTLD_NOW makes an unresolved function fail here rather than at its first call; RTLD_LOCAL
  // keeps the symbols out of later libraries' lookups.
  handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* e = ::dlerror();
    error_ = e ? e : "cannot be loaded";
    return false;
  }
  return true;
}

void* Library::symbol(const char* name) const { return handle_ ? ::dlsym(handle_, name) : nullptr; }

void Library::unload() {
  if (handle_) ::dlclose(handle_);
  handle_ = nullptr;
}

}  // namespace platform
