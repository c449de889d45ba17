/* Preloaded into a program to give some files coarse times, as a FAT disk keeps them (2 s steps) or
   as a network share whose clock stands still: the last-write time that stat, lstat, fstat, fstatat
   and statx report for those files is rounded down to a whole step, or is one fixed time.
     COARSE_TIMES_PATH  the files whose names (as the system resolves them) begin so
     COARSE_TIMES_STEP  the step in seconds (2 when unset)
     COARSE_TIMES_AT    when set, the time in seconds since 1970 that every such file reports */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static const char* coarseSetting(const char* name) {
  const char* value = getenv(name);
  return value && *value ? value : NULL;
}

/* The resolved name of a path relative to a folder descriptor (or of the descriptor itself);
   empty when it cannot be resolved. */
static void coarseName(int dirfd, const char* path, char* name) {
  char joined[PATH_MAX * 2];
  name[0] = 0;
  if (path && *path == '/') {
    snprintf(joined, sizeof joined, "%s", path);
  } else {
    char dir[PATH_MAX];
    if (dirfd == AT_FDCWD) {
      if (!getcwd(dir, sizeof dir)) return;
    } else {
      char link[64];
      snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
      const ssize_t n = readlink(link, dir, sizeof dir - 1);
      if (n <= 0) return;
      dir[n] = 0;
    }
    if (path && *path) snprintf(joined, sizeof joined, "%s/%s", dir, path);
    else snprintf(joined, sizeof joined, "%s", dir);
  }
  if (!realpath(joined, name)) name[0] = 0;
}

/* The coarse time of a file of the path; the time as it is for any other. */
static int coarseTime(int dirfd, const char* path, long long* seconds, long long* nanoseconds) {
  const char* prefix = coarseSetting("COARSE_TIMES_PATH");
  if (!prefix) return 0;
  char name[PATH_MAX];
  coarseName(dirfd, path, name);
  if (strncmp(name, prefix, strlen(prefix)) != 0) return 0;
  const char* at = coarseSetting("COARSE_TIMES_AT");
  const char* stepText = coarseSetting("COARSE_TIMES_STEP");
  const long long step = stepText && atoll(stepText) > 0 ? atoll(stepText) : 2;
  *seconds = at ? atoll(at) : *seconds - *seconds % step;
  *nanoseconds = 0;
  return 1;
}

static void coarseStat(int dirfd, const char* path, struct stat* st) {
  long long seconds = st->st_mtim.tv_sec, nanoseconds = st->st_mtim.tv_nsec;
  if (!coarseTime(dirfd, path, &seconds, &nanoseconds)) return;
  st->st_mtim.tv_sec = (time_t)seconds;
  st->st_mtim.tv_nsec = (long)nanoseconds;
}

#define COARSE_REAL(type, fn, args) \
  static type(*real) args;          \
  if (!real) real = (type(*) args)dlsym(RTLD_NEXT, fn)

int stat(const char* path, struct stat* st) {
  COARSE_REAL(int, "stat", (const char*, struct stat*));
  const int result = real(path, st);
  if (result == 0) coarseStat(AT_FDCWD, path, st);
  return result;
}

int lstat(const char* path, struct stat* st) {
  COARSE_REAL(int, "lstat", (const char*, struct stat*));
  const int result = real(path, st);
  if (result == 0) coarseStat(AT_FDCWD, path, st);
  return result;
}

int fstat(int fd, struct stat* st) {
  COARSE_REAL(int, "fstat", (int, struct stat*));
  const int result = real(fd, st);
  if (result == 0) coarseStat(fd, "", st);
  return result;
}

int fstatat(int dirfd, const char* path, struct stat* st, int flags) {
  COARSE_REAL(int, "fstatat", (int, const char*, struct stat*, int));
  const int result = real(dirfd, path, st, flags);
  if (result == 0) coarseStat(dirfd, path, st);
  return result;
}

int statx(int dirfd, const char* path, int flags, unsigned int mask, struct statx* st) {
  COARSE_REAL(int, "statx", (int, const char*, int, unsigned int, struct statx*));
  const int result = real(dirfd, path, flags, mask, st);
  long long seconds = st->stx_mtime.tv_sec, nanoseconds = st->stx_mtime.tv_nsec;
  if (result == 0 && coarseTime(dirfd, path, &seconds, &nanoseconds)) {
    st->stx_mtime.tv_sec = seconds;
    st->stx_mtime.tv_nsec = (unsigned int)nanoseconds;
  }
  return result;
}
