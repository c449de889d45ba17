// Path routines over Shift-JIS texts; the file-system work goes to platform/os.
#include "core/paths.h"

#include <algorithm>
#include <cstring>

#include "core/sjis.h"
#include "platform/os/atomic_file.h"
#include "platform/os/file_system.h"
#include "platform/os/path.h"

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Index of the start of the last character of the text, or npos when empty.
size_t lastCharStart(const char* text, size_t length) {
  size_t last = std::string::npos;
  // The walk starts at the front: a Shift-JIS trail byte can equal 0x5C, the backslash, and
  // looking back from the end cannot tell the two apart.
  for (size_t i = 0; i < length; i += (isSjisLead(text[i]) && i + 1 < length) ? 2 : 1) last = i;
  return last;
}

bool endsWithSeparator(const std::string& s) {
  size_t last = lastCharStart(s.data(), s.size());
  return last != std::string::npos && isSeparator(s[last]);
}

template <typename Fn>
void forSingleBytes(char* p, size_t length, Fn fn) {
  for (size_t i = 0; i < length; ++i) {
    if (isSjisLead(p[i]) && i + 1 < length) {
      ++i;
    } else {
      fn(p[i]);
    }
  }
}

template <typename T>
T readLittleEndian(std::FILE* f, bool* ok) {
  // Missing bytes of a short read stay 0: two bytes 34 12 read as a uint32_t give 0x1234 with *ok
  // false. Building the value from the last byte down makes it independent of the host's byte
  // order.
  unsigned char b[sizeof(T)] = {};
  size_t got = std::fread(b, 1, sizeof b, f);
  if (ok) *ok = got == sizeof b;
  T v = 0;
  for (size_t i = sizeof b; i-- > 0;) v = T(v << 8) | b[i];
  return v;
}

}  // namespace

int parsePath(PathParts& parts, const char* path, int mustExist, char sep) {
  parts.folder.clear();
  parts.extension.clear();
  if (mustExist && getPathKind(path) == -1) return 0;
  size_t len = std::strlen(path);
  if (len == 0) return 0;
  // s is where the current name starts and d the index of its last dot, with 0 for none; a dot at
  // index 0, as in ".cfg", therefore starts no extension.
  size_t s = 0, d = 0;
  size_t i = 0;
  while (i + 1 < len) {  // the last byte is not examined here
    char c = path[i];
    if (isSjisLead(c)) {
      i += 2;
      continue;
    }
    if (c == '.') {
      d = i;
    } else if (isSeparator(c) && i > 0) {
      size_t j = i;
      while (j < len && isSeparator(path[j])) ++j;
      // A run of separators becomes one sep, so with '/' "a//b.txt" gives folder "a/", baseName
      // "b" and extension ".txt". A separator at index 0 does not split, so "/a/b" has folder
      // "/a/".
      parts.folder.append(path + s, i - s);
      parts.folder += sep;
      s = j;
      // A dot inside a folder name must not count: in "v1.2/readme" the extension stays empty.
      d = 0;
      i = j;
      continue;
    }
    ++i;
  }
  if (d != 0) {
    parts.baseName.assign(path + s, d - s);
    parts.extension.assign(path + d, len - d);
  } else {
    size_t end = path[len - 1] == sep ? len - 1 : len;
    // s can lie past end when the path ends in several separators: "a//" has s = 3, end = 2.
    // Without the min the length would wrap below zero.
    parts.baseName.assign(path + std::min(s, end), end - std::min(s, end));
  }
  parts.fileName = parts.baseName + parts.extension;
  return 1;
}

std::vector<std::string> listFiles(const char* folder, const char* pattern, int flags, const char* sep) {
  std::vector<std::string> out;
  // A path to a file is returned as the only result, without testing the pattern.
  if (getPathKind(folder) == 0) {
    out.push_back(folder);
    return out;
  }
  std::string separator = sep ? sep : "/";
  // The 0xF00 bits mark a nested call. The outermost call finds them clear, sets them, drops the
  // subfolder flag for a pattern without wildcards and picks the separator from the folder's own
  // style; nested calls keep those choices, sep included.
  if ((flags & 0xF00) == 0) {
    flags |= 0xF00;
    if (!hasWildcard(pattern)) flags &= ~1;
    separator = usesSlashes(folder) ? "/" : "\\";
  }
  std::string base = folder;
  // An empty folder is the current one: no separator, which would make it the root.
  if (!base.empty() && !endsWithSeparator(base)) base += separator;
  auto entries = platform::listFolder(base);
  std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.name < b.name; });
  for (const auto& e : entries) {
    if (e.name[0] == '.' || e.isFolder) continue;
    if (e.name.size() >= 9 && e.name.compare(e.name.size() - 9, 9, "Thumbs.db") == 0) continue;
    if (platform::matchWildcard(pattern, e.name)) out.push_back(base + e.name);
  }
  if (flags & 1) {
    for (const auto& e : entries) {
      // A linked folder may lead back above the listed one: following it could never end.
      if (!e.isFolder || e.isLink || e.name[0] == '.') continue;
      auto sub = listFiles((base + e.name + separator).c_str(), pattern, flags, separator.c_str());
      out.insert(out.end(), sub.begin(), sub.end());
    }
  }
  if (flags & 4) {
    // Keys are folded once per path, not at each comparison; the stable sort leaves paths with
    // equal keys in the order gathered.
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(out.size());
    for (auto& p : out) {
      std::string k = p;
      foldKanaCase(k);
      keyed.emplace_back(std::move(k), std::move(p));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i) out[i] = std::move(keyed[i].second);
  } else {
    std::sort(out.begin(), out.end());
  }
  if (flags & 2) std::reverse(out.begin(), out.end());
  return out;
}

void makeFullPath(std::string& dest, const char* path, const char* base) {
  if (platform::isAbsolutePath(path)) {
    dest = path;
  } else {
    // No separator is added, so base must end in one.
    dest = std::string(base) + path;
  }
}

int cutFileName(std::string& path) {
  size_t cut = std::string::npos;
  for (size_t i = 0; i < path.size(); i += (isSjisLead(path[i]) && i + 1 < path.size()) ? 2 : 1)
    if (isSeparator(path[i])) cut = i;
  if (cut == std::string::npos) return 0;
  path.resize(cut + 1);
  return 1;
}

// 0 means no trailing separator, and is also the result for "/" alone, whose separator has index
// 0.
int findTrailingSeparator(const char* path) {
  size_t len = std::strlen(path);
  size_t last = lastCharStart(path, len);
  return last != std::string::npos && isSeparator(path[last]) ? int(last) : 0;
}

int getPathKind(const char* path) {
  std::string p = path;
  // The size test keeps the root "/" from becoming an empty path.
  if (p.size() > 1 && endsWithSeparator(p)) p.pop_back();
  switch (platform::pathKind(p)) {
    case platform::PathKind::Folder: return 1;
    case platform::PathKind::File: return 0;
    default: return -1;
  }
}

// Only single-byte characters are changed, since replacing a 0x5C trail byte would break a
// double-byte character; the length stays the same.
char* toSlashPath(char* path) {
  forSingleBytes(path, std::strlen(path), [](char& c) { if (c == '\\') c = '/'; });
  return path;
}

char* toBackslashPath(char* path) {
  forSingleBytes(path, std::strlen(path), [](char& c) { if (c == '/') c = '\\'; });
  return path;
}

std::string& toSlashPath(std::string& path) {
  forSingleBytes(path.data(), path.size(), [](char& c) { if (c == '\\') c = '/'; });
  return path;
}

std::string& toBackslashPath(std::string& path) {
  forSingleBytes(path.data(), path.size(), [](char& c) { if (c == '/') c = '\\'; });
  return path;
}

int createFolder(const char* path) {
  std::string p = path;  // no fixed-size copy: any length is handled
  if (p.empty() || getPathKind(path) != -1) return 1;
  // Folders up to the last separator; a path ending in one is created whole.
  if (!cutFileName(p)) return 1;
  // Text after the last separator is taken as a file name: "save/slot" asks for "save/" only,
  // "save/slot/" for both.
  return platform::createFolders(p) ? 1 : 0;
}

int fileCopy(const char* from, const char* to) { return platform::copyFileReplacing(from, to) ? 1 : 0; }
int fileRename(const char* from, const char* to) { return platform::moveFileNoReplace(from, to) ? 1 : 0; }
int fileRemove(const char* path) { return platform::removeFile(path) ? 1 : 0; }

uint64_t getFileTimeMs(const char* path) {
  auto t = platform::fileTimeMs(path);
  // A missing time and one at or before zero both give 0; a negative value cast to unsigned would
  // look far in the future.
  return t && *t > 0 ? uint64_t(*t) : 0;
}

uint64_t getFileTimeSec(const char* path) { return getFileTimeMs(path) / 1000; }

uint8_t readU8(std::FILE* f) { return readLittleEndian<uint8_t>(f, nullptr); }
uint32_t readU32(std::FILE* f) { return readLittleEndian<uint32_t>(f, nullptr); }
uint64_t readU64(std::FILE* f) { return readLittleEndian<uint64_t>(f, nullptr); }
bool readU8(std::FILE* f, uint8_t& v) {
  bool ok;
  v = readLittleEndian<uint8_t>(f, &ok);
  return ok;
}
bool readU32(std::FILE* f, uint32_t& v) {
  bool ok;
  v = readLittleEndian<uint32_t>(f, &ok);
  return ok;
}
bool readU64(std::FILE* f, uint64_t& v) {
  bool ok;
  v = readLittleEndian<uint64_t>(f, &ok);
  return ok;
}

std::string getExeFolder() {
  std::string folder = platform::programFolder();
  toSlashPath(folder);
  return folder;
}

int writeBufferToFile(const char* path, const std::string& bytes, const char* mode) {
  // Plain write modes replace the file through writeFileAtomically; append and '+' modes need the
  // stream itself.
  if (mode[0] == 'w' && !std::strchr(mode, '+')) return platform::writeFileAtomically(path, bytes) ? 1 : 0;
  std::FILE* f = platform::openStream(path, mode);
  if (!f) return 0;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose writes out what is still buffered, so a full disk may show only here.
  if (std::fclose(f) != 0) ok = false;
  return ok ? 1 : 0;
}
