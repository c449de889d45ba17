// Starting programs of the program folder with an argument vector (never through a shell), opening
// documents with the desktop's opener, and the program's own answer to a file-size limit.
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

// What the Windows shell's open does with a file: a name ending in ".exe", or an executable file of
// the program folder, starts that program with the parameters split as a Windows program splits its
// command line (splitCommandLine); a URL, or any other file (relative to the current folder), is
// handed to the desktop's opener as one argument. Above 32 on success; 2 when the file does not
// exist, 3 when its folder does not either, 31 when no opener is installed, 5 when the start fails.
int shellExecute(const std::string& sjisFile, const std::string& sjisParams);
constexpr int kNoOpener = 31;  // shellExecute's result when no desktop opener is installed
// True when the file a shellExecute would open exists (a trailing ".exe" names our program without
// it in the program folder; other names are relative to the current folder).
bool shellTargetExists(const std::string& sjisFile);

// Ignores SIGXFSZ and SIGPIPE from now on: a write past a file-size limit (ulimit -f) then fails
// with EFBIG, which every writer reports with the old file kept, and a line for a console whose
// reader has gone (a closed terminal's pipe, `| head`) fails with EPIPE and is dropped, instead of
// either killing the program with nothing written. Programs started afterwards get the signals'
// actions the program was started with.
void ignoreWriteSignals();

// Collects the exit of every program started so far that has ended, so none stays a zombie while
// the starting program runs on.
void reapStartedPrograms();

// Splits a command line as a Windows program does: blanks separate arguments, double quotes group
// them ("" inside quotes is one quote), 2n backslashes before a quote give n backslashes and
// 2n + 1 give n and a literal quote. Shift-JIS characters stay whole.
std::vector<std::string> splitCommandLine(std::string_view line);

// Tests see every start here instead of a real process (an empty function restores real starts);
// the hook's result is returned. Documents arrive as a start of the opener with the path.
using ProgramStartHook = std::function<int(const std::string& osPath, const std::vector<std::string>& args)>;
void setProgramStartHook(ProgramStartHook hook);

}  // namespace platform
