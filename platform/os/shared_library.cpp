// Shared libraries by explicit path through dlopen; the program folder from /proc/self/exe.
#include "platform/os/shared_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace platform {

std::string executableFolder() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  std::string path(buf, size_t(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

std::string sharedLibraryPath(const std::string& path) {
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  if (p.size() >= 4) {
    std::string ext = p.substr(p.size() - 4);
    for (char& c : ext) c = char(tolower(static_cast<unsigned char>(c)));
    if (ext == ".dll") p = p.substr(0, p.size() - 4) + ".so";
  }
  if (p.empty() || p[0] != '/') p = executableFolder() + p;
  return p;
}

void* openSharedLibrary(const std::string& path) {
  // A path with a '/' is never looked up on the system's search path.
  return dlopen(sharedLibraryPath(path).c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* findLibrarySymbol(void* library, const char* name) {
  return library ? dlsym(library, name) : nullptr;
}

void closeSharedLibrary(void* library) {
  if (library) dlclose(library);
}

}  // namespace platform
