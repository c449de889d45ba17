// Shared libraries loaded by explicit path (plug-ins), and the program folder they are found in.
#pragma once
#include <string>

namespace platform {

// "plugin/NAME.dll" names the shared library "plugin/NAME.so"; a relative path is taken from the
// program folder, never from the system's library search.
std::string sharedLibraryPath(const std::string& path);
// Null when the library cannot be loaded.
void* openSharedLibrary(const std::string& path);
void* findLibrarySymbol(void* library, const char* name);
void closeSharedLibrary(void* library);
// The folder of the running program, with '/' separators and a trailing '/'.
std::string executableFolder();

}  // namespace platform
