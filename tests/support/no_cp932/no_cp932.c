/* Preloaded into a program to make the system look as if it had no CP932 converter. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <iconv.h>
#include <strings.h>

static int namesCp932(const char* code) {
  return code && (strncasecmp(code, "CP932", 5) == 0 || strcasecmp(code, "WINDOWS-31J") == 0);
}

iconv_t iconv_open(const char* to, const char* from) {
  static iconv_t (*next)(const char*, const char*);
  if (namesCp932(to) || namesCp932(from)) {
    errno = EINVAL;
    return (iconv_t)-1;
  }
  if (!next) next = (iconv_t(*)(const char*, const char*))dlsym(RTLD_NEXT, "iconv_open");
  return next(to, from);
}
