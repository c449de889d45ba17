/* Preloaded into a program to make one file's disk fail as a full disk or a network file system
   does: a write, the sync or the close of that file (and of its temporary beside it) reports an
   error, and every sync, close and rename around it (the syncs of the folders above it too) is
   noted, in the order the program made them.
     FAILING_DISK_PATH  the file, as the system names it (its temporary has a longer name)
     FAILING_DISK_FAIL  "write", "fsync" or "close": the call that fails (none when unset)
     FAILING_DISK_LOG   a file the calls are noted in, one "call path" line each */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static ssize_t (*realWrite)(int, const void*, size_t);
static int (*realClose)(int);
static int (*realFsync)(int);
static int (*realRename)(const char*, const char*);

static void findReal(void) {
  if (realWrite) return;
  realClose = (int (*)(int))dlsym(RTLD_NEXT, "close");
  realFsync = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  realRename = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
  realWrite = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
}

static const char* setting(const char* name) {
  const char* value = getenv(name);
  return value && *value ? value : NULL;
}

/* The name behind a descriptor; empty when it has none. */
static void nameOf(int fd, char* name, size_t size) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, name, size - 1);
  name[n > 0 ? n : 0] = 0;
}

/* 1: the file or its temporary; 2: the folder that holds it; 3: a folder above that; 0: anything
   else. */
static int kindOf(const char* name) {
  const char* path = setting("FAILING_DISK_PATH");
  if (!path || !*name) return 0;
  if (strncmp(name, path, strlen(path)) == 0) return 1;
  const size_t length = strlen(name);
  if (strncmp(name, path, length) != 0 || path[length] != '/') return 0;
  return strchr(path + length + 1, '/') ? 3 : 2;
}

static void note(const char* call, const char* name, const char* other) {
  const char* log = setting("FAILING_DISK_LOG");
  if (!log) return;
  char line[8192];
  const int n = snprintf(line, sizeof line, "%s %s%s%s\n", call, name, other ? " " : "", other ? other : "");
  const int fd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (n > 0) realWrite(fd, line, (size_t)n < sizeof line ? (size_t)n : sizeof line - 1);
  realClose(fd);
}

static int fails(const char* call) {
  const char* which = setting("FAILING_DISK_FAIL");
  return which && strcmp(which, call) == 0;
}

ssize_t write(int fd, const void* data, size_t size) {
  findReal();
  if (!setting("FAILING_DISK_PATH")) return realWrite(fd, data, size);  /* the console's, the drivers'... */
  char name[4096];
  nameOf(fd, name, sizeof name);
  if (kindOf(name) == 1) {
    note("write", name, NULL);
    if (fails("write")) {
      errno = ENOSPC;
      return -1;
    }
  }
  return realWrite(fd, data, size);
}

int fsync(int fd) {
  findReal();
  char name[4096];
  nameOf(fd, name, sizeof name);
  const int kind = kindOf(name);
  if (kind != 0) note("fsync", name, NULL);
  if (kind == 1 && fails("fsync")) {
    errno = EIO;
    return -1;
  }
  return realFsync(fd);
}

int close(int fd) {
  findReal();
  char name[4096];
  nameOf(fd, name, sizeof name);
  const int kind = kindOf(name);
  const int result = realClose(fd);
  if (kind != 1) return result;
  note("close", name, NULL);
  /* As a network file system reports what it kept back: the descriptor is gone all the same. */
  if (fails("close")) {
    errno = EIO;
    return -1;
  }
  return result;
}

int rename(const char* from, const char* to) {
  findReal();
  if (kindOf(to) == 1) note("rename", from, to);
  return realRename(from, to);
}
