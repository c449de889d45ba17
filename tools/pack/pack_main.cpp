// The packer: writes game archives and the script container from a folder of loose files; for the
// scripts it names each one's hashed name and warns of lines that are not Shift-JIS text.
//   pack archive [--plain] OUTPUT ROOT [PATH...]
//   pack scripts [--title TEXT] OUTPUT ROOT [PATH...]
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/archive_writer.h"
#include "core/crc.h"
#include "core/encoding.h"
#include "core/game_title.h"
#include "core/paths.h"
#include "platform/os/atomic_file.h"
#include "platform/os/file_system.h"
#include "platform/os/path.h"
#include "platform/os/text_encoding.h"
#include "script_runtime/script_state.h"

namespace {

const char kUsage[] =
    "usage:\n"
    "  pack archive [--plain] OUTPUT ROOT [PATH...]\n"
    "  pack scripts [--title TEXT] OUTPUT ROOT [PATH...]\n"
    "Packs the files below ROOT (or only the files and folders PATH inside it), each under its path\n"
    "relative to ROOT with '/' separators, as the scripts name it (for example bg/ev01.png).\n"
    "archive: a game archive (arc0.dat .. arc8.dat); entries are scrambled unless --plain.\n"
    "scripts: the script container (script.dat); each script is compressed and scrambled with the\n"
    "         key of the game title (default: the title built into the engine). Each script's\n"
    "         hashed name (the name error reports give it) is printed beside its path, and a\n"
    "         script with lines that are not Shift-JIS text is named on standard error.\n";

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

// The engine reads scripts as Shift-JIS: text in another encoding comes out garbled, and a lead
// byte at a line's end takes the line feed with it, merging lines. Says on standard error which
// lines (numbered as an editor shows them) are not Shift-JIS text: those with bytes that are no
// Shift-JIS character, and in a file that reads as UTF-8 every line beyond ASCII.
// The first of the lines found and how many there are in all.
struct LinesFound {
  int first = 0, count = 0;
  void add(int number) {
    if (count++ == 0) first = number;
  }
  std::string more() const { return count > 1 ? " (" + std::to_string(count) + " lines in all)" : ""; }
};

void warnNonSjisLines(const PackItem& item) {
  std::string text;
  if (!readPackItem(item, text, nullptr)) return;  // the writer reports it
  const bool utf8 = platform::isWideUtf8Text(text);
  LinesFound notSjis, carriageReturn;
  int number = 1;
  for (size_t start = 0; start <= text.size(); ++number) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = std::string_view(text).substr(start, end - start);
    const bool beyondAscii = std::any_of(line.begin(), line.end(), [](char c) { return uint8_t(c) >= 0x80; });
    if (findNonSjisByte(line) != std::string_view::npos || (utf8 && beyondAscii)) notSjis.add(number);
    if (!line.empty() && line.back() == '\r') carriageReturn.add(number);
    start = end + 1;
  }
  const std::string path = platform::sjisToUtf8(item.path);
  if (notSjis.count)
    std::fprintf(stderr,
                 "pack: warning: %s: line %d is not Shift-JIS text%s; the engine reads scripts as Shift-JIS "
                 "(CP932): save the file in that encoding\n",
                 path.c_str(), notSjis.first, notSjis.more().c_str());
  // Windows editors end lines with CR LF: the engine keeps the CR in the line, so a label line that
  // ends in one is refused at start and the game does not run.
  if (carriageReturn.count)
    std::fprintf(stderr,
                 "pack: warning: %s: line %d ends in a carriage return%s; the engine reads lines ended by LF "
                 "alone (a label line with a CR is no label): save the file with LF line ends\n",
                 path.c_str(), carriageReturn.first, carriageReturn.more().c_str());
}

void checkScripts(const std::vector<PackItem>& items) {
  if (!sjisTablesComplete()) {
    std::fputs("pack: warning: no CP932 converter on this system: the scripts' text is not checked\n", stderr);
    return;
  }
  for (const PackItem& item : items) warnNonSjisLines(item);
}

// What a report calls each script ("BN2E99BU5C4E6[8]"), beside the path it was packed from.
void printHashedNames(const std::vector<PackItem>& items) {
  for (const PackItem& item : items)
    std::printf("  %s  %s\n", scriptHashedName(crc64Key(item.path)).c_str(), platform::sjisToUtf8(item.path).c_str());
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

  if (verb == "scripts") checkScripts(items);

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
  std::printf("pack: %zu %s into %s\n", items.size(), items.size() == 1 ? "file" : "files", argv[i]);
  if (verb == "scripts") printHashedNames(items);
  return 0;
}
