// Program starts and document opening through posix_spawn with the program folder's path (or the
// desktop opener's fixed path), UTF-8 arguments and the process's environment.
#include "platform/os/process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "platform/os/path.h"
#include "platform/os/text_encoding.h"

extern char** environ;

namespace platform {
namespace {

ProgramStartHook& startHook() {
  static ProgramStartHook hook;
  return hook;
}

bool endsWithExe(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = char(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
  return tail == ".exe";
}

// Children that were started to open something: reaped when they have ended, so none lingers as
// a zombie for the rest of the run.
std::vector<pid_t>& openers() {
  static std::vector<pid_t> pids;
  return pids;
}

void reapEndedChildren() {
  auto& pids = openers();
  pids.erase(std::remove_if(pids.begin(), pids.end(),
                            [](pid_t pid) {
                              int status = 0;
                              const pid_t r = ::waitpid(pid, &status, WNOHANG);
                              return r == pid || (r < 0 && errno == ECHILD);
                            }),
             pids.end());
}

// Starts path with args (args[0] is the path itself); the pid, or -1.
pid_t spawn(const std::string& path, std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

bool isExecutableFile(const std::string& osPath) {
  struct stat st {};
  return ::stat(osPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(osPath.c_str(), X_OK) == 0;
}

bool isPlainName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name != "." && name != "..";
}

// "scheme:..." with a scheme of two or more characters (one letter and a colon is a drive).
bool isAddress(const std::string& text) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon < 2 || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (size_t i = 1; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// The desktop's opener at its fixed places; empty when none is installed.
std::string findOpener() {
  for (const char* p : {"/usr/bin/xdg-open", "/usr/local/bin/xdg-open", "/bin/xdg-open"})
    if (isExecutableFile(p)) return p;
  return {};
}

// 2 when the file is missing from an existing folder, 3 when its folder is missing too.
int missingCode(const std::string& osPath) {
  const size_t slash = osPath.rfind('/');
  if (slash == std::string::npos || slash == 0) return 2;
  struct stat st {};
  return ::stat(osPath.substr(0, slash).c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 2 : 3;
}

int openDocument(const std::string& sjisFile) {
  std::string target;
  if (isAddress(sjisFile)) {
    target = sjisToUtf8(sjisFile);
  } else {
    target = resolveOsPath(sjisFile);
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) return missingCode(target);
    // The opener would take a leading '-' for an option of its own.
    if (!target.empty() && target[0] == '-') target = "./" + target;
  }
  const std::string opener = findOpener();
  if (startHook()) return startHook()(opener.empty() ? "xdg-open" : opener, {target});
  if (opener.empty()) return 31;
  reapEndedChildren();
  const pid_t pid = spawn(opener, {opener, target});
  if (pid < 0) return 5;
  openers().push_back(pid);
  return 42;
}

}  // namespace

void setProgramStartHook(ProgramStartHook hook) { startHook() = std::move(hook); }

int startProgram(const std::string& sjisName, const std::vector<std::string>& sjisArgs) {
  std::string name = sjisName;
  if (endsWithExe(name)) name.resize(name.size() - 4);
  // Only a plain name of the program folder: a path from outside never picks another program.
  if (!isPlainName(name)) return 2;
  const std::string path = resolveOsPath(programFolder() + name);
  std::vector<std::string> args{path};
  for (const std::string& a : sjisArgs) args.push_back(sjisToUtf8(a));
  if (startHook()) return startHook()(path, std::vector<std::string>(args.begin() + 1, args.end()));
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 2;
  // Not waited for: the engine ends right after starting the settings tool.
  if (spawn(path, args) < 0) return 5;
  return 42;
}

int shellOpen(const std::string& sjisFile, const std::string& sjisParameters) {
  if (sjisFile.empty()) return 2;
  const bool program = endsWithExe(sjisFile) ||
                       (isPlainName(sjisFile) && isExecutableFile(resolveOsPath(programFolder() + sjisFile)));
  if (!program) return openDocument(sjisFile);
  reapEndedChildren();
  return startProgram(sjisFile, splitCommandLine(sjisParameters));
}

std::vector<std::string> splitCommandLine(std::string_view line) {
  std::vector<std::string> out;
  size_t i = 0;
  const size_t n = line.size();
  while (i < n) {
    while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= n) break;
    std::string arg;
    bool quoted = false;
    while (i < n) {
      const unsigned char c = static_cast<unsigned char>(line[i]);
      if (!quoted && (c == ' ' || c == '\t')) break;
      if (isSjisLeadByte(c) && i + 1 < n) {
        arg.append(line.substr(i, 2));
        i += 2;
      } else if (c == '\\') {
        size_t slashes = 0;
        while (i < n && line[i] == '\\') {
          ++slashes;
          ++i;
        }
        if (i < n && line[i] == '"') {
          arg.append(slashes / 2, '\\');
          if (slashes % 2 == 1) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(slashes, '\\');
        }
      } else if (c == '"') {
        if (quoted && i + 1 < n && line[i + 1] == '"') {
          arg += '"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        arg += static_cast<char>(c);
        ++i;
      }
    }
    out.push_back(std::move(arg));
  }
  return out;
}

}  // namespace platform
