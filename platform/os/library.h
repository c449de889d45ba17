// Shared libraries loaded by explicit path only: a library named "NAME.dll" is the shared library
// "NAME.so"; a relative path is looked up in the program folder, then in its "plugin" folder.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The OS path a library name is loaded from (UTF-8); empty when no such file exists.
std::string findLibraryPath(std::string_view name);

// The file paths of the shared objects loaded into the process now (the program itself excluded).
std::vector<std::string> loadedLibraryPaths();
// Keeps an already loaded shared object in the process until it ends, whoever unloads it later.
bool keepLibraryLoaded(const std::string& path);
// Whether a system library the game asks for is installed. No Direct3D or other Windows runtime
// exists here and none is needed, so a "NAME.dll" counts as present; another name is looked for in
// the standard library folders.
bool systemLibraryPresent(std::string_view sjisName);

// Owns one loaded library; unloads it when destroyed.
class Library {
 public:
  Library() = default;
  ~Library();
  Library(Library&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Library& operator=(Library&& other) noexcept;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // Loads the library (name in Shift-JIS); false with a reason in error() when it cannot be loaded.
  bool load(std::string_view name);
  void* symbol(const char* name) const;
  bool loaded() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }
  void unload();

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace platform
