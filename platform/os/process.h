// Starting programs of the program folder with an argument vector (never through a shell).
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Starts a program of the program folder ("Setting.exe" means the program "Setting") with the given
// Shift-JIS arguments; returns a value above 32 on success, as the Windows shell does, else 2 (not
// found) or 5 (could not be started).
int startProgram(const std::string& sjisName, const std::vector<std::string>& sjisArgs);

// Tests see every start here instead of a real process (an empty function restores real starts);
// the hook's result is returned.
using ProgramStartHook = std::function<int(const std::string& osPath, const std::vector<std::string>& args)>;
void setProgramStartHook(ProgramStartHook hook);

}  // namespace platform
