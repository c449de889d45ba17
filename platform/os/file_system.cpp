// File and folder services: every path goes through the path layer; POSIX calls stay in here.
#include "platform/os/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>

#include "platform/os/atomic_file.h"
#include "platform/os/path.h"
#include "platform/os/text_encoding.h"

namespace platform {
namespace {

// Opens, measures, copies, moves and lists files for callers that use engine paths, turning each
// path into an OS path before a POSIX call sees it. Content is read through openStream or through
// RandomAccessFile, which takes its descriptor from such a stream, and copies are written through
// AtomicFile. Failures come back as false, null, nullopt, an empty list or a short count. Folder
// names are turned from UTF-8 into Shift-JIS, the encoding in which matchWildcard steps through
// characters.
bool isAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

std::FILE* openStream(std::string_view path, const char* mode) {
  std::string m = std::string(mode) + "e";  // close on exec: started programs inherit no files
  // Reading tries the path as written first, the case-blind lookup only after a miss; writing looks
  // first, or it would create a second file beside one of other case.
  bool reading = mode[0] == 'r';
  std::string os = reading ? toOsPath(path) : resolveOsPath(path);
  std::FILE* f = std::fopen(os.c_str(), m.c_str());
  // Only a missing name or folder is worth a second lookup; an error such as EACCES is reported as
  // it is.
  if (!f && reading && (errno == ENOENT || errno == ENOTDIR)) {
    int saved = errno;
    std::string resolved = resolveOsPath(path);
    if (resolved != os) f = std::fopen(resolved.c_str(), m.c_str());
    if (!f && resolved == os) errno = saved;
  }
  if (!f) return nullptr;
  struct stat st;
  // On Linux fopen can open a folder for reading, so the type is checked on the open descriptor.
  // Devices and pipes are refused too, with the same EISDIR.
  if (::fstat(::fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(f);
    errno = EISDIR;
    return nullptr;
  }
  return f;
}

// Asks the descriptor, so the stream's position does not move; bytes still in a write buffer are
// not counted.
std::optional<uint64_t> streamSize(std::FILE* f) {
  struct stat st;
  if (::fstat(::fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return uint64_t(st.st_size);
}

bool seekStream(std::FILE* f, uint64_t offset) {
  // The range is checked before the cast, since a larger offset would not fit the signed off_t.
  return offset <= uint64_t(std::numeric_limits<off_t>::max()) && ::fseeko(f, off_t(offset), SEEK_SET) == 0;
}

RandomAccessFile::~RandomAccessFile() { close(); }

RandomAccessFile::RandomAccessFile(RandomAccessFile&& other) noexcept : fd_(other.fd_), size_(other.size_) {
  // The source gives up the descriptor, or its destructor would close the one now owned here.
  other.fd_ = -1;
}

RandomAccessFile& RandomAccessFile::operator=(RandomAccessFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    size_ = other.size_;
    other.fd_ = -1;
  }
  return *this;
}

void RandomAccessFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
}

bool RandomAccessFile::open(std::string_view path) {
  close();
  std::FILE* f = openStream(path, "rb");
  if (!f) return false;
  fd_ = ::dup(::fileno(f));  // keep the descriptor, drop the stdio buffer
  const int dupError = errno;
  std::fclose(f);
  if (fd_ < 0) {
    errno = dupError;  // the caller reports why, not what the close left behind
    return false;
  }
  ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
  struct stat st;
  if (::fstat(fd_, &st) != 0) {
    const int statError = errno;
    close();
    errno = statError;
    return false;
  }
  size_ = uint64_t(st.st_size);
  return true;
}

// Reads at an explicit offset without moving a file position, and goes on after short reads. Fewer
// than n bytes means the end or an error: with 100 bytes in the file, 20 asked at offset 90 give
// 10, then 0, so 10 is returned.
size_t RandomAccessFile::readAt(uint64_t offset, void* buffer, size_t n) const {
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::pread(fd_, static_cast<char*>(buffer) + done, n - done, off_t(offset + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += size_t(r);
  }
  return done;
}

PathKind pathKind(std::string_view path) {
  struct stat st;
  std::string os = resolveOsPath(path);
  // A stat that fails for another reason, such as no permission, also counts as Missing.
  if (os.empty() || ::stat(os.c_str(), &st) != 0) return PathKind::Missing;
  return S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::File;
}

bool createFolders(std::string_view path) {
  const std::string os = resolveOsPath(path);
  if (os.empty()) return true;
  // From the top down, each folder made synced into its parent: a save folder that the first save
  // makes must outlast a power cut as the files written into it do.
  for (size_t end = os.find('/', 1);; end = os.find('/', end + 1)) {
    // The search starts at 1 to step over a leading slash: "/a/b" gives "/a", then the whole path
    // once no slash is left. A failed mkdir is ignored, as the folder may exist already; the stat
    // at the end decides.
    const std::string folder = os.substr(0, end);
    if (::mkdir(folder.c_str(), 0777) == 0) syncFolderOf(folder);
    if (end == std::string::npos) break;
  }
  struct stat st;
  return ::stat(os.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool copyFileReplacing(std::string_view from, std::string_view to) {
  std::FILE* in = openStream(from, "rb");
  if (!in) return false;
  AtomicFile out;
  bool ok = out.open(to);
  char buf[1 << 16];
  size_t n;
  while (ok && (n = std::fread(buf, 1, sizeof buf, in)) > 0) ok = out.write(buf, n);
  // fread returns 0 at the end and on an error alike. Without this check a half-read source would
  // be committed over the target.
  if (std::ferror(in)) ok = false;
  std::fclose(in);
  return ok && out.commit();
}

bool moveFileNoReplace(std::string_view from, std::string_view to) {
  std::string src = resolveOsPath(from), dst = resolveOsPath(to);
  if (::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Other errors, such as EEXIST, are the real answer; only these two lead to the fallback.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without RENAME_NOREPLACE: a hard link fails when the target exists.
  struct stat st;
  // lstat, so that a symbolic link is moved itself and not judged by what it points to.
  if (::lstat(src.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    if (::link(src.c_str(), dst.c_str()) != 0) return false;
    return ::unlink(src.c_str()) == 0;
  }
  if (::lstat(dst.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(src.c_str(), dst.c_str()) == 0;
}

bool renameReplacing(std::string_view from, std::string_view to) {
  return ::rename(resolveOsPath(from).c_str(), resolveOsPath(to).c_str()) == 0;
}

bool removeFile(std::string_view path) {
  return ::unlink(resolveOsPath(path).c_str()) == 0;
}

std::optional<int64_t> fileTimeMs(std::string_view path) {
  struct stat st;
  if (::stat(resolveOsPath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // Whole seconds and nanoseconds are joined as milliseconds: 5 s and 250,000,000 ns give 5250.
  return int64_t(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

std::optional<uint64_t> fileSize(std::string_view path) {
  struct stat st;
  if (::stat(resolveOsPath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return uint64_t(st.st_size);
}

std::vector<FolderEntry> listFolder(std::string_view folder) {
  std::vector<FolderEntry> out;
  std::string resolved = resolveOsPath(folder);
  // opendir fails on an empty name, so an empty path is listed as the current folder.
  const std::string os = resolved.empty() ? std::string(".") : std::move(resolved);
  DIR* d = ::opendir(os.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    FolderEntry entry;
    if (isAscii(name)) {
      entry.name = name;
    } else {
      auto sjis = utf8ToSjis(name);
      if (!sjis) continue;
      entry.name = *sjis;
    }
    if (e->d_type == DT_DIR) {
      entry.isFolder = true;
    } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      struct stat st;
      std::string full = os + (os.back() == '/' ? "" : "/") + std::string(name);
      // stat follows a link and lstat does not, so a link to a folder has both flags set, and a
      // dangling one only isLink.
      entry.isFolder = ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      entry.isLink = e->d_type == DT_LNK || (::lstat(full.c_str(), &st) == 0 && S_ISLNK(st.st_mode));
    }
    out.push_back(std::move(entry));
  }
  ::closedir(d);
  return out;
}

bool matchWildcard(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") return true;  // Windows matches names without a dot too
  auto charLen = [](std::string_view s, size_t i) {
    // A two-byte character is stepped over whole, so its second byte is never taken for a letter
    // or folded. A lead byte at the very end counts as one.
    return isSjisLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
  };
  auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 0x20 : c; };
  auto sameChar = [&](size_t p, size_t n, int plen, int nlen) {
    if (plen != nlen) return false;
    if (plen == 2) return pattern[p] == name[n] && pattern[p + 1] == name[n + 1];
    return fold(pattern[p]) == fold(name[n]);
  };
  // Greedy match with one backtrack point for the last '*'.
  size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = ++p;
      starN = n;
      continue;
    }
    if (p < pattern.size()) {
      int plen = charLen(pattern, p), nlen = charLen(name, n);
      if ((pattern[p] == '?' && plen == 1) || sameChar(p, n, plen, nlen)) {
        p += (pattern[p] == '?' && plen == 1) ? 1 : plen;
        n += nlen;
        continue;
      }
    }
    if (starP == std::string_view::npos) return false;
    // On a mismatch the last '*' takes one more character and matching resumes behind it. For
    // "*ab" and "aab", 'b' fails against the second 'a', the star takes the first 'a', and "ab"
    // then fits.
    p = starP;
    starN += charLen(name, starN);
    n = starN;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // With the name used up, only stars may remain: "a*" matches "a", "a?" does not.
  return p == pattern.size();
}

}  // namespace platform
