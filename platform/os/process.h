// Starting programs of the program folder and opening documents, always with an argument vector
// (never through a shell).
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Starts a program of the program folder ("Setting.exe" means the program "Setting") with the given
// Shift-JIS arguments; returns a value above 32 on success, as the Windows shell does, else 2 (not
// found) or 5 (could not be started).
int startProgram(const std::string& sjisName, const std::vector<std::string>& sjisArgs);

// What the desktop shell's "open" does with a file or an address: a program of the program folder
// ("name.exe", or an executable file there) starts with the parameters split into an argument
// vector as a Windows program splits its command line; any other file, or an address such as
// "https://...", goes to the desktop's opener (xdg-open) as its one argument ("./" before a relative
// path that begins with '-'). Neither a shell nor the search path is used. Returns above 32 on
// success, else 2 (file not found), 3 (path not found), 5 (could not be started) or 31 (no opener).
int shellOpen(const std::string& sjisFile, const std::string& sjisParameters);

// Splits a command line as a Windows program does: blanks separate arguments, double quotes group
// them ("" inside quotes is one quote), 2n backslashes before a quote give n backslashes and
// 2n + 1 give n and a literal quote. Shift-JIS characters stay whole.
std::vector<std::string> splitCommandLine(std::string_view line);

// Tests see every start here instead of a real process (an empty function restores real starts);
// the hook's result is returned.
using ProgramStartHook = std::function<int(const std::string& osPath, const std::vector<std::string>& args)>;
void setProgramStartHook(ProgramStartHook hook);

}  // namespace platform
