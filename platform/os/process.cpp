// Program starts through posix_spawn with the program folder's path, UTF-8 arguments and the
// process's environment.
#include "platform/os/process.h"

#include <spawn.h>
#include <sys/stat.h>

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

}  // namespace

void setProgramStartHook(ProgramStartHook hook) { startHook() = std::move(hook); }

int startProgram(const std::string& sjisName, const std::vector<std::string>& sjisArgs) {
  std::string name = sjisName;
  if (endsWithExe(name)) name.resize(name.size() - 4);
  // Only a plain name of the program folder: a path from outside never picks another program.
  if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name == "." ||
      name == "..")
    return 2;
  const std::string path = resolveOsPath(programFolder() + name);
  std::vector<std::string> args{path};
  for (const std::string& a : sjisArgs) args.push_back(sjisToUtf8(a));
  if (startHook()) return startHook()(path, std::vector<std::string>(args.begin() + 1, args.end()));
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 2;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Not waited for: the engine ends right after starting the settings tool.
  pid_t pid = 0;
  if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return 5;
  return 42;
}

}  // namespace platform
