// The packer: writes game archives and the script container from a folder of loose files.
//   pack archive [--plain] OUTPUT ROOT [PATH...]
//   pack scripts [--title TEXT] OUTPUT ROOT [PATH...]
#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/archive_writer.h"
#include "core/game_title.h"
#include "core/paths.h"
#include "platform/os/atomic_file.h"
#include "platform/os/file_system.h"
#include "platform/os/path.h"
#include "platform/os/text_encoding.h"

namespace {

const char kUsage[] =
    "usage:\n"
    "  pack archive [--plain] OUTPUT ROOT [PATH...]\n"
    "  pack scripts [--title TEXT] OUTPUT ROOT [PATH...]\n"
    "Packs the files below ROOT (or only the files and folders PATH inside it), each under its path\n"
    "relative to ROOT with '/' separators, as the scripts name it (for example bg/ev01.png).\n"
    "archive: a game archive (arc0.dat .. arc8.dat); entries are scrambled unless --plain.\n"
    "scripts: the script container (script.dat); each script is compressed and scrambled with the\n"
    "         key of the game title (default: the title built into the engine).\n";

int usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// Command-line texts are UTF-8; the engine's paths and keys are Shift-JIS.
bool toSjis(const char* utf8, std::string& out) {
  auto s = platform::utf8ToSjis(utf8);
  if (!s) {
    std::fprintf(stderr, "pack: %s: cannot be written in Shift-JIS\n", utf8);
    return false;
  }
  out = *s;
  return true;
}

// "/a/./b//c/../d" -> "/a/b/d" ('/' is never a Shift-JIS trail byte, so a plain split is safe).
std::string normalise(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(start, slash - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = slash + 1;
  }
  std::string out;
  for (const auto& p : parts) out += "/" + p;
  return out;
}

bool collect(const std::string& root, const std::string& sub, const std::string& skip, std::vector<PackItem>& items,
             bool scrambled) {
  std::string start = root + sub;
  int kind = getPathKind(start.c_str());
  if (kind == -1) {
    std::fprintf(stderr, "pack: %s: no such file or folder\n", platform::sjisToUtf8(start).c_str());
    return false;
  }
  if (kind == 1 && !start.empty() && start.back() != '/') start += '/';
  for (std::string& file : listFiles(start.c_str(), "*", 1, "/")) {
    toSlashPath(file);
    if (file == skip || file == skip + ".tmp") continue;  // the output and its temporary file
    PackItem item;
    item.path = file.substr(root.size());
    item.sourceFile = file;
    item.scrambled = scrambled;
    items.push_back(std::move(item));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  std::string verb = argv[1];
  if (verb != "archive" && verb != "scripts") return usage();
  bool plain = false;
  std::string title = kGameTitle;
  int i = 2;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    if (verb == "archive" && !std::strcmp(argv[i], "--plain")) {
      plain = true;
    } else if (verb == "scripts" && !std::strcmp(argv[i], "--title") && i + 1 < argc) {
      if (!toSjis(argv[++i], title)) return 1;
    } else {
      return usage();
    }
  }
  if (argc - i < 2) return usage();
  std::string output, root;
  if (!toSjis(argv[i], output) || !toSjis(argv[i + 1], root)) return 1;
  toSlashPath(output);
  toSlashPath(root);
  // Both absolute, so the output is recognised (and skipped) when it lies inside the root.
  if (output[0] != '/') output = platform::currentFolder() + output;
  if (root[0] != '/') root = platform::currentFolder() + root;
  output = normalise(output);
  root = normalise(root);
  if (getPathKind(root.c_str()) != 1) {
    std::fprintf(stderr, "pack: %s: not a folder\n", argv[i + 1]);
    return 1;
  }
  if (root.back() != '/') root += '/';
  const std::string& skip = output;

  std::vector<PackItem> items;
  if (i + 2 == argc) {
    if (!collect(root, "", skip, items, !plain)) return 1;
  }
  for (int k = i + 2; k < argc; ++k) {
    std::string sub;
    if (!toSjis(argv[k], sub)) return 1;
    toSlashPath(sub);
    // PATH selects inside ROOT: a path that climbs out of it ("../") would pack foreign files.
    const std::string inside = normalise(root + sub);
    if (inside + "/" != root && inside.compare(0, root.size(), root) != 0) {
      std::fprintf(stderr, "pack: %s: not inside %s\n", argv[k], argv[i + 1]);
      return 1;
    }
    if (!collect(root, inside.substr(std::min(inside.size(), root.size())), skip, items, !plain)) return 1;
  }
  if (items.empty()) {
    std::fputs("pack: nothing to pack\n", stderr);
    return 1;
  }

  platform::AtomicFile file;
  std::FILE* out = file.open(output) ? file.stream() : nullptr;
  if (!out) {
    std::fprintf(stderr, "pack: %s: %s\n", argv[i], std::strerror(errno));
    return 1;
  }
  std::string error;
  bool ok = verb == "archive" ? writeArchive(out, items, &error) : writeScriptContainer(out, items, title, &error);
  if (ok && !file.commit()) {
    ok = false;
    error = std::string("write error: ") + std::strerror(errno);
  }
  if (!ok) {
    std::fprintf(stderr, "pack: %s\n", platform::sjisToUtf8(error.empty() ? "cannot write " + output : error).c_str());
    return 1;
  }
  std::printf("pack: %zu files into %s\n", items.size(), argv[i]);
  return 0;
}
