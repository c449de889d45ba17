// Program starts through posix_spawn with the program folder's path, UTF-8 arguments and the
// process's environment; documents and URLs through the desktop's opener, never a shell. Also the
// program's ignored write signals, which its children do not inherit.
#include "platform/os/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string_view>

#include "platform/os/path.h"
#include "platform/os/text_encoding.h"

extern char** environ;

namespace platform {
namespace {

// The opener is looked for in the system's own folders only, never on PATH.
const char* const kOpeners[] = {"/usr/bin/xdg-open", "/bin/xdg-open", "/usr/local/bin/xdg-open"};

ProgramStartHook& startHook() {
  static ProgramStartHook hook;
  return hook;
}

constexpr int kWriteSignals[] = {SIGXFSZ, SIGPIPE};

// A bit (1 << signal) for each signal this program ignores where it was started with the default
// action: an ignored signal survives exec, and a program we start must not get our choice.
std::atomic<uint64_t> g_signalsIgnoredByUs{0};

// The started program's signal actions: those this program was started with.
void setStartSignals(posix_spawnattr_t& attributes) {
  const uint64_t ours = g_signalsIgnoredByUs.load();
  if (ours == 0) return;
  sigset_t restored;
  sigemptyset(&restored);
  for (int sig : kWriteSignals)
    if (ours & (uint64_t(1) << sig)) sigaddset(&restored, sig);
  posix_spawnattr_setsigdefault(&attributes, &restored);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
}

std::vector<pid_t>& startedPrograms() {
  static std::vector<pid_t> pids;
  return pids;
}

bool endsWithExe(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = char(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
  return tail == ".exe";
}

bool isPlainName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name != "." && name != "..";
}

bool statPath(const std::string& osPath, struct stat& st) { return ::stat(osPath.c_str(), &st) == 0; }

bool isExecutableFile(const std::string& osPath) {
  struct stat st {};
  return statPath(osPath, st) && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
}

// "scheme://...": letters first, then letters, digits, '+', '-' or '.'.
bool isUrl(const std::string& text) {
  const size_t colon = text.find("://");
  if (colon == std::string::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) return false;
  }
  return true;
}

// Starts the OS path with the UTF-8 arguments after it; the hook sees it instead when set.
int spawn(const std::string& osPath, const std::vector<std::string>& utf8Args) {
  if (startHook()) return startHook()(osPath, utf8Args);
  std::vector<std::string> args{osPath};
  args.insert(args.end(), utf8Args.begin(), utf8Args.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Not waited for here: the caller goes on (or ends) while the program runs.
  pid_t pid = 0;
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) return 5;
  setStartSignals(attributes);
  const int spawned = posix_spawn(&pid, osPath.c_str(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return 5;
  startedPrograms().push_back(pid);
  return 42;
}

std::string findOpener() {
  for (const char* opener : kOpeners)
    if (isExecutableFile(opener)) return opener;
  return {};
}

int openWithOpener(const std::string& utf8Target) {
  std::string opener = findOpener();
  if (opener.empty()) {
    if (!startHook()) return kNoOpener;
    opener = kOpeners[0];
  }
  return spawn(opener, {utf8Target});
}

// 2 (file not found) when the file's folder exists, 3 (path not found) when it does not.
int missingCode(const std::string& osPath) {
  const size_t slash = osPath.rfind('/');
  struct stat st {};
  if (slash == std::string::npos || slash == 0) return 2;
  return statPath(osPath.substr(0, slash), st) && S_ISDIR(st.st_mode) ? 2 : 3;
}

// A relative name is taken from the current folder, as the shell does without a folder.
std::string documentOsPath(const std::string& sjisFile) {
  std::string path = resolveOsPath(isAbsolutePath(sjisFile) ? sjisFile : currentFolder() + sjisFile);
  // Never an argument the opener could take for an option.
  if (!path.empty() && path[0] != '/') path = "./" + path;
  return path;
}

}  // namespace

void ignoreWriteSignals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int sig : kWriteSignals) {
    struct sigaction before {};
    if (sigaction(sig, &ignore, &before) == 0 && before.sa_handler == SIG_DFL)
      g_signalsIgnoredByUs.fetch_or(uint64_t(1) << sig);
  }
}

void setProgramStartHook(ProgramStartHook hook) { startHook() = std::move(hook); }

int startProgram(const std::string& sjisName, const std::vector<std::string>& sjisArgs) {
  std::string name = sjisName;
  if (endsWithExe(name)) name.resize(name.size() - 4);
  // Only a plain name of the program folder: a path from outside never picks another program.
  if (!isPlainName(name)) return 2;
  const std::string path = resolveOsPath(programFolder() + name);
  std::vector<std::string> args;
  for (const std::string& a : sjisArgs) args.push_back(sjisToUtf8(a));
  if (!startHook()) {
    struct stat st {};
    if (!statPath(path, st) || !S_ISREG(st.st_mode)) return 2;
  }
  return spawn(path, args);
}

int shellExecute(const std::string& sjisFile, const std::string& sjisParams) {
  if (sjisFile.empty()) return 2;
  if (endsWithExe(sjisFile)) return startProgram(sjisFile, splitCommandLine(sjisParams));
  if (isUrl(sjisFile)) return openWithOpener(sjisToUtf8(sjisFile));
  if (isPlainName(sjisFile) && isExecutableFile(resolveOsPath(programFolder() + sjisFile)))
    return startProgram(sjisFile, splitCommandLine(sjisParams));
  const std::string path = documentOsPath(sjisFile);
  struct stat st {};
  if (!statPath(path, st)) return missingCode(path);
  return openWithOpener(path);
}

bool shellTargetExists(const std::string& sjisFile) {
  if (sjisFile.empty()) return false;
  struct stat st {};
  if (endsWithExe(sjisFile)) {
    const std::string name = sjisFile.substr(0, sjisFile.size() - 4);
    return isPlainName(name) && statPath(resolveOsPath(programFolder() + name), st) && S_ISREG(st.st_mode);
  }
  return statPath(documentOsPath(sjisFile), st);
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
        for (; i < n && line[i] == '\\'; ++i) ++slashes;
        const bool quote = i < n && line[i] == '"';
        arg.append(quote ? slashes / 2 : slashes, '\\');
        if (quote && slashes % 2 == 1) {
          arg += '"';
          ++i;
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

void reapStartedPrograms() {
  auto& pids = startedPrograms();
  pids.erase(std::remove_if(pids.begin(), pids.end(), [](pid_t pid) {
               int status = 0;
               return ::waitpid(pid, &status, WNOHANG) != 0;  // ended, or no longer ours to wait for
             }),
             pids.end());
}

}  // namespace platform
