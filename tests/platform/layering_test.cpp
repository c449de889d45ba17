// Only the platform layer calls the operating system: the engine's other folders and its plug-ins
// include no system or window-library header and call no POSIX function of the standard headers.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

// Searches source text for forbidden includes and calls, without preprocessing or parsing it. One
// test walks the folders, cuts each line at its first "//" and hands the rest to the header check
// and the call finder. Each hit is a non-fatal failure with path and line number, so a single run
// lists them all. The other test feeds the call finder fixed lines, since a finder that matched
// nothing would let the scan pass.
constexpr const char* kFolders[] = {"commands", "core", "display", "image", "launcher", "plugins",
                                    "savedata", "script_runtime", "settings_tool", "sound", "sprite"};

// Compared as prefixes of the name after the bracket: "sys/" covers that whole directory, and
// "SDL" covers SDL.h as well as SDL_ttf.h.
constexpr std::string_view kHeaders[] = {"unistd.h", "fcntl.h", "dirent.h", "dlfcn.h", "pthread.h",
                                         "signal.h", "csignal", "spawn.h", "poll.h", "sched.h",
                                         "cpuid.h", "sys/", "SDL", "X11/", "GL/", "EGL/", "epoxy/"};

// POSIX functions that the standard C headers declare too (the others need a header above).
constexpr std::string_view kCalls[] = {"fseeko",   "ftello",   "fileno",  "fdopen",  "popen",   "pclose",
                                       "localtime_r", "gmtime_r", "setenv", "unsetenv", "putenv", "realpath",
                                       "mkstemp",  "mkdtemp",  "strerror_r"};

// The cast matters where char is signed: bytes of UTF-8 text would be negative there, which
// isalnum does not accept.
bool isNamePart(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A call of the function itself: not a longer name, a member, a method of a class of ours.
bool callsFunction(std::string_view line, std::string_view name) {
  // A rejected match only moves the search on by one character, so a real call later on the same
  // line is still found.
  for (size_t at = line.find(name); at != std::string_view::npos; at = line.find(name, at + 1)) {
    const char before = at ? line[at - 1] : ' ';
    if (isNamePart(before) || before == '.' || before == '>') continue;
    // Global qualification counts as a call, a named scope does not: in "::fseeko (" the name is
    // at 2 with nothing before the colons, while in "Movie::open(" the "e" before them rejects it.
    if (before == ':' && (at < 2 || line[at - 2] != ':' || (at > 2 && isNamePart(line[at - 3])))) continue;
    size_t after = at + name.size();
    while (after < line.size() && line[after] == ' ') ++after;
    if (after < line.size() && line[after] == '(') return true;
  }
  return false;
}

std::string systemHeader(std::string_view line) {
  const size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos || line.substr(start).rfind("#include <", 0) != 0) return "";
  // 10 is the length of "#include <".
  const std::string_view header = line.substr(start + 10);
  for (std::string_view h : kHeaders)
    if (header.rfind(h, 0) == 0) return std::string(h);
  return "";
}

TEST(Layering, NoOperatingSystemCallAbovePlatform) {
  namespace fs = std::filesystem;
  int files = 0;
  for (const char* folder : kFolders) {
    // A folder that does not exist makes the iterator throw, so renaming one fails the test until
    // the list follows.
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(ENGINE_SOURCE_DIR) / folder)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".cpp" && ext != ".h" && ext != ".c") continue;
      ++files;
      std::ifstream in(entry.path());
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        const std::string_view code = std::string_view(line).substr(0, line.find("//"));
        if (const std::string header = systemHeader(code); !header.empty())
          ADD_FAILURE() << entry.path().string() << ":" << number << " includes <" << header << "...>";
        for (std::string_view name : kCalls)
          if (callsFunction(code, name)) ADD_FAILURE() << entry.path().string() << ":" << number << " calls " << name;
      }
    }
  }
  // Keeps the scan from passing because it read almost nothing, as with a wrong source root.
  EXPECT_GT(files, 300);
}

TEST(Layering, TheCallFinderTellsCallsFromOtherNames) {
  struct Case {
    const char* line;
    const char* name;
    bool call;
  } cases[] = {
      {"  if (fseeko(f, 0, SEEK_SET) != 0)", "fseeko", true},
      {"::fseeko (f, 0, SEEK_SET);", "fseeko", true},
      {"std::string fseeko;", "fseeko", false},
      {"x = file.open(path);", "open", false},
      {"p->open(path);", "open", false},
      {"bool Movie::open() {", "open", false},
      {"reopen(path);", "open", false},
      {"stat_total(1);", "stat", false},
  };
  for (const Case& c : cases) EXPECT_EQ(callsFunction(c.line, c.name), c.call) << c.line;
}

}  // namespace
