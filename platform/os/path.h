// Engine paths (Shift-JIS, '/' or '\') to operating-system paths (UTF-8, '/'), with the case-blind
// lookup a Windows file system gives; the program folder and the user's Documents folder.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// A Shift-JIS lead byte: the byte after it belongs to the same character, whatever its value.
inline bool isSjisLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// '\' becomes '/' (never the trail byte of a double-byte character); CP932 becomes UTF-8.
std::string toOsPath(std::string_view path);
// The path as the desktop writes it, for a text the user reads: '\' becomes '/' (never a trail
// byte); still Shift-JIS.
std::string shownPath(std::string_view path);

// The OS path to use for an engine path: the converted path when it exists; otherwise each component
// is looked up again ignoring ASCII case; components that exist in no case are kept as written, so
// a new file is created inside the existing folder of other case.
std::string resolveOsPath(std::string_view path);

// A path is absolute when it begins with '/' or '\', or holds a drive or scheme colon.
bool isAbsolutePath(std::string_view path);

// Records the path the program was started by (argv[0]); call first thing in main. Null, or a
// name without '/', leaves the folder of the running executable.
void setProgramPath(const char* argv0);
// The program folder in Shift-JIS with '/' separators and a trailing '/'; a symbolic link the program
// was started through is not resolved. Empty when it cannot be told.
std::string programFolder();
// The running program's file name without its folder (Shift-JIS); empty when it cannot be told.
std::string programFileName();
// The user's Documents folder (XDG's, else $HOME/Documents) in Shift-JIS, no trailing separator;
// empty when it cannot be told or named in Shift-JIS.
std::string documentsFolder();

// The current folder (Shift-JIS, '/' separators, trailing '/'), and changing it.
std::string currentFolder();
bool setCurrentFolder(std::string_view path);

}  // namespace platform
