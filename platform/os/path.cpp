// Path conversion at every OS call, the case-blind retry, and the program and Documents folders.
#include "platform/os/path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/os/text_encoding.h"

namespace platform {
namespace {

bool existsOs(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

bool isFolderOs(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 0x20;
    if (y >= 'A' && y <= 'Z') y += 0x20;
    if (x != y) return false;
  }
  return true;
}

// The entry of `folder` (only a sub-folder when folderOnly is set) whose name equals `name` ignoring
// ASCII case (UTF-8 keeps ASCII bytes out of its multi-byte sequences, so byte-wise folding is safe);
// empty when none.
std::string findIgnoringCase(const std::string& folder, std::string_view name, bool folderOnly) {
  // An empty folder means a relative path's first component; otherwise the folder must end with
  // '/', because entry names are appended to it directly.
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return {};
  std::string found;
  while (dirent* e = ::readdir(d)) {
    // When several entries differ only in case, the first one readdir returns wins, and that order
    // is not defined.
    if (equalIgnoringAsciiCase(e->d_name, name) && (!folderOnly || isFolderOs(folder + e->d_name))) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

std::string g_programPath;  // argv[0] made absolute, UTF-8; empty until setProgramPath

std::string withTrailingSlash(std::string s) {
  // '/' is 0x2F, below the Shift-JIS trail bytes, which start at 0x40, so the last byte cannot be
  // half of a character.
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

}  // namespace

std::string shownPath(std::string_view path) {
  std::string s;
  s.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    unsigned char b = path[i];
    // For the bytes 0x95 0x5C the second looks like '\' but belongs to the character, so both are
    // copied unchanged. A lead byte at the very end has no partner and is copied alone.
    if (isSjisLeadByte(b) && i + 1 < path.size()) {
      s += char(b);
      s += path[++i];
    } else {
      s += b == '\\' ? '/' : char(b);
    }
  }
  return s;
}

std::string toOsPath(std::string_view path) {
  // Separators are replaced while the text is still Shift-JIS, since the lead-byte test would
  // misread UTF-8 bytes.
  std::string s = shownPath(path);
  const bool ascii = std::none_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  return ascii ? s : sjisToUtf8(s);
}

std::string resolveOsPath(std::string_view path) {
  std::string os = toOsPath(path);
  // An exact match skips the folder scans below and wins over names of other case.
  if (os.empty() || existsOs(os)) return os;

  // The parts are views into os, which must stay unchanged while they are used. Empty parts are
  // dropped, so "a//b/" gives "a" and "b".
  std::vector<std::string_view> parts;
  std::string_view rest(os);
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    if (!part.empty()) parts.push_back(part);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  std::string cur = os[0] == '/' ? "/" : "";
  size_t i = 0;
  for (; i < parts.size(); ++i) {
    std::string_view part = parts[i];
    std::string exact = cur + std::string(part);
    // A folder on the way may differ only in case from a file beside it (the program "Launcher" and
    // its folder "launcher/"), as "Launcher.exe" and "Launcher" do on Windows.
    const bool onTheWay = i + 1 < parts.size();
    // "." and ".." are taken as written, because they name no entry to look up.
    if (part == "." || part == ".." || (onTheWay ? isFolderOs(exact) : existsOs(exact))) {
      cur = exact;
    } else {
      std::string other = findIgnoringCase(cur, part, onTheWay);
      // With no folder of that name in any case, an exact file is kept as the component; the next
      // lookup inside it then fails and the rest stays as written.
      if (other.empty() && onTheWay && existsOs(exact)) other = std::string(part);
      if (other.empty()) break;
      cur += other;
    }
    // The slash is added before the next round, since findIgnoringCase and the joins above expect
    // cur to end with one.
    if (i + 1 < parts.size()) cur += '/';
  }
  // Appends what was not found: if only "save" exists, "Save/New/a.dat" becomes "save/New/a.dat".
  for (; i < parts.size(); ++i) {
    cur += parts[i];
    if (i + 1 < parts.size()) cur += '/';
  }
  // Splitting lost a trailing slash, so it is put back for callers that append a name.
  if (os.back() == '/' && (cur.empty() || cur.back() != '/')) cur += '/';
  return cur;
}

bool isAbsolutePath(std::string_view path) {
  if (path.empty()) return false;
  if (path[0] == '/' || path[0] == '\\') return true;
  for (size_t i = 0; i < path.size(); ++i) {
    unsigned char b = path[i];
    if (isSjisLeadByte(b)) {
      ++i;
    } else if (b == ':') {
      return true;
    }
  }
  return false;
}

void setProgramPath(const char* argv0) {
  g_programPath.clear();
  if (!argv0 || !std::strchr(argv0, '/')) return;  // found on PATH: fall back to /proc/self/exe
  std::error_code ec;
  std::filesystem::path p(argv0);
  // The current folder is read at this moment, so a later setCurrentFolder does not shift the
  // program folder. Started as "./bin/game" from "/home/u", the path becomes "/home/u/bin/game".
  if (p.is_relative()) p = std::filesystem::current_path(ec) / p;
  g_programPath = p.lexically_normal().string();
}

std::string programFolder() {
  std::string exe = g_programPath;
  if (exe.empty()) {
    std::error_code ec;
    exe = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (ec) return {};
  }
  size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return {};
  // Cutting just after the last slash keeps it: "/opt/game/run" gives "/opt/game/". A folder that
  // cannot be written in Shift-JIS gives an empty result.
  auto sjis = utf8ToSjis(exe.substr(0, slash + 1));
  return sjis ? *sjis : std::string();
}

std::string programFileName() {
  std::string exe = g_programPath;
  if (exe.empty()) {
    std::error_code ec;
    exe = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (ec) return {};
  }
  // If there is no slash, rfind returns npos, and npos + 1 wraps to 0, so the whole string is
  // taken.
  auto sjis = utf8ToSjis(exe.substr(exe.rfind('/') + 1));
  return sjis ? *sjis : std::string();
}

// The sources are tried in order: the environment variable, the user-dirs.dirs file, then
// "Documents" under HOME. The folder is not checked for existence.
std::string documentsFolder() {
  std::string home;
  if (const char* h = std::getenv("HOME"); h && *h) home = h;
  std::string docs;
  if (const char* x = std::getenv("XDG_DOCUMENTS_DIR"); x && *x) docs = x;
  if (docs.empty()) {
    // user-dirs.dirs holds lines such as XDG_DOCUMENTS_DIR="$HOME/Documents".
    std::string config;
    if (const char* c = std::getenv("XDG_CONFIG_HOME"); c && *c) config = c;
    else if (!home.empty()) config = home + "/.config";
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    while (std::getline(in, line)) {
      // The key must start the line, so commented or indented entries are passed over; the first
      // match ends the search even if its value is unusable.
      if (line.rfind(key, 0) != 0) continue;
      size_t end = line.find('"', key.size());
      if (end == std::string::npos) break;
      std::string value = line.substr(key.size(), end - key.size());
      // "$HOME" is five characters, so with home "/home/u" the value "$HOME/Docs" becomes
      // "/home/u/Docs".
      if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
      // A value that is still relative is ignored, which leaves docs empty for the fallback below.
      if (!value.empty() && value[0] == '/') docs = value;
      break;
    }
  }
  if (docs.empty()) {
    if (home.empty()) return {};
    docs = home + "/Documents";
  }
  while (docs.size() > 1 && docs.back() == '/') docs.pop_back();
  auto sjis = utf8ToSjis(docs);
  return sjis ? *sjis : std::string();
}

std::string currentFolder() {
  std::error_code ec;
  std::string cwd = std::filesystem::current_path(ec).string();
  if (ec) return {};
  auto sjis = utf8ToSjis(cwd);
  return sjis ? withTrailingSlash(*sjis) : std::string();
}

bool setCurrentFolder(std::string_view path) {
  // This changes the folder for the whole process, so relative paths in every thread resolve
  // against the new one afterwards.
  return ::chdir(resolveOsPath(path).c_str()) == 0;
}

}  // namespace platform
