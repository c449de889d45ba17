// The whole-file writer: a locked temporary file beside the target, synced and closed with every
// result checked before the rename, and the folder synced after it.
#include "platform/os/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/os/path.h"

namespace platform {
namespace {

bool writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= size_t(w);
  }
  return true;
}

bool sameFile(int fd, const std::string& path) {
  struct stat open, named;
  return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

void closeKeepingErrno(int fd) {
  const int saved = errno;
  ::close(fd);
  errno = saved;
}

// The one temporary file of `target`, beside it (same folder, so the rename stays on one file
// system): a write killed half-way leaves only this name, which the next write of the target takes
// over, so nothing piles up. An exclusive lock keeps two writers of one target apart; a writer that
// waited re-checks the name, since the holder may have renamed the locked file over the target.
int makeTempBeside(const std::string& target, std::string& tempPath) {
  tempPath = target + ".tmp";
  for (int attempt = 0; attempt < 16; ++attempt) {
    int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX) != 0) {
      closeKeepingErrno(fd);
      return -1;
    }
    if (sameFile(fd, tempPath)) {
      if (::ftruncate(fd, 0) == 0 && ::fchmod(fd, 0644) == 0) return fd;
      closeKeepingErrno(fd);
      return -1;
    }
    ::close(fd);
  }
  errno = EBUSY;
  return -1;
}

}  // namespace

void syncFolderOf(const std::string& osPath) {
  const size_t slash = osPath.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : osPath.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::open(std::string_view path) {
  discard();
  failed_ = false;
  error_ = 0;
  target_ = resolveOsPath(path);
  struct stat st;
  if (::stat(target_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  lockFd_ = makeTempBeside(target_, temp_);
  if (lockFd_ < 0) return false;
  // A second descriptor of the same open file: closing it reports what a network file system kept
  // back, while the lock stays with lockFd_ until the rename.
  dataFd_ = ::fcntl(lockFd_, F_DUPFD_CLOEXEC, 0);
  if (dataFd_ < 0) {
    discard();
    return false;
  }
  return true;
}

bool AtomicFile::fail() {
  if (!failed_) {
    failed_ = true;
    error_ = errno;
  }
  return false;
}

bool AtomicFile::write(const void* data, size_t size) {
  if (dataFd_ < 0 || stream_ || failed_) return false;
  return writeAll(dataFd_, static_cast<const char*>(data), size) || fail();
}

std::FILE* AtomicFile::stream() {
  if (!stream_ && dataFd_ >= 0 && !failed_) {
    stream_ = ::fdopen(dataFd_, "wb");
    if (!stream_) fail();
  }
  return stream_;
}

// Every byte on the disk and the data descriptor closed, each step checked.
bool AtomicFile::finishData() {
  if (stream_) {
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) fail();
    if (!failed_ && ::fsync(::fileno(stream_)) != 0) fail();
    if (std::fclose(std::exchange(stream_, nullptr)) != 0) fail();
    dataFd_ = -1;
  } else {
    if (!failed_ && ::fsync(dataFd_) != 0) fail();
    if (::close(std::exchange(dataFd_, -1)) != 0) fail();
  }
  return !failed_;
}

bool AtomicFile::commit() {
  if (lockFd_ < 0 || dataFd_ < 0) {
    errno = EBADF;
    return false;
  }
  // Renamed while the lock is held, so no other writer can take the file before it has its name.
  if (!finishData() || ::rename(temp_.c_str(), target_.c_str()) != 0) {
    fail();
    discard();
    errno = error_;
    return false;
  }
  ::close(std::exchange(lockFd_, -1));
  // The new name is only as lasting as the folder's entry. Its sync failing is no failure of the
  // write: the rename is done, and either name the disk keeps after a power cut holds a whole file.
  syncFolderOf(target_);
  return true;
}

void AtomicFile::discard() {
  const int saved = errno;
  if (stream_) std::fclose(std::exchange(stream_, nullptr));
  else if (dataFd_ >= 0) ::close(dataFd_);
  dataFd_ = -1;
  if (lockFd_ >= 0) {
    ::unlink(temp_.c_str());  // still ours: the lock is held
    ::close(std::exchange(lockFd_, -1));
  }
  errno = saved;
}

bool writeFileAtomically(std::string_view path, std::string_view bytes) {
  AtomicFile file;
  return file.open(path) && file.write(bytes.data(), bytes.size()) && file.commit();
}

bool removeStaleTemporary(std::string_view path) {
  const std::string temp = resolveOsPath(path) + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  // A write in progress holds the lock: its temporary is no leftover.
  const bool removed = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, temp) && ::unlink(temp.c_str()) == 0;
  ::close(fd);
  return removed;
}

}  // namespace platform
