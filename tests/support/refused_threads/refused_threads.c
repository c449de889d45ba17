/* Preloaded into a program to make the system refuse new threads, as a process at its thread limit
   is refused, from a moment the program itself chooses: once a file exists.
     REFUSED_THREADS_MARKER  the file (as the system names it); while it exists pthread_create fails
                             with EAGAIN
     REFUSED_THREADS_LOG     a file that gets one line "refused" for each start refused */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

typedef int (*CreateFn)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

static const char* setting(const char* name) {
  const char* value = getenv(name);
  return value && *value ? value : NULL;
}

static void note(void) {
  const char* log = setting("REFUSED_THREADS_LOG");
  if (!log) return;
  const int fd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  static const char line[] = "refused\n";
  if (write(fd, line, sizeof line - 1) < 0) {
    /* the log is only a witness: nothing to do */
  }
  close(fd);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
  static CreateFn real;
  if (!real) real = (CreateFn)dlsym(RTLD_NEXT, "pthread_create");
  const char* marker = setting("REFUSED_THREADS_MARKER");
  if (marker && access(marker, F_OK) == 0) {
    note();
    return EAGAIN;
  }
  return real(thread, attr, start, arg);
}
