/* Preloaded into a program to show a frame late, as a busy machine does: the first frame the program
   shows (SDL_GL_SwapWindow) after it writes a text holding LATE_FRAMES_AFTER to its standard output
   (fwrite, as its console does) is held back that long before it reaches the screen.
     LATE_FRAMES_AFTER  the text; unset: no frame is held
     LATE_FRAMES_MS     how long, in milliseconds (1000 when unset) */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static atomic_int g_due; /* the text was written and no frame was shown since */

size_t fwrite(const void* data, size_t size, size_t count, FILE* stream) {
  static size_t (*real)(const void*, size_t, size_t, FILE*);
  if (!real) real = (size_t(*)(const void*, size_t, size_t, FILE*))dlsym(RTLD_NEXT, "fwrite");
  const char* after = getenv("LATE_FRAMES_AFTER");
  if (stream == stdout && after && *after && memmem(data, size * count, after, strlen(after)))
    atomic_store(&g_due, 1);
  return real(data, size, count, stream);
}

void SDL_GL_SwapWindow(SDL_Window* window) {
  static void (*real)(SDL_Window*);
  if (!real) real = (void (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  if (atomic_exchange(&g_due, 0)) {
    const char* text = getenv("LATE_FRAMES_MS");
    const long ms = text && atol(text) > 0 ? atol(text) : 1000;
    const struct timespec late = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&late, NULL);
  }
  real(window);
}
