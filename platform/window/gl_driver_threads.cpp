// The GL driver told to draw without threads of its own when the system gives none.
#include "platform/window/gl_driver_threads.h"

#include <stdlib.h>

#include "platform/os/thread_start.h"

namespace platform {

void keepGLDriverOnCallingThreadWhenRefused() {
  if (refusedThreadStarts() == 0 && threadStartsGranted()) return;
  // llvmpipe's rasteriser threads (0: none, all drawing on the context's thread); a count the user
  // set is overridden too, as the driver would hang on it. Other drivers do not read it.
  setenv("LP_NUM_THREADS", "0", 1);
}

}  // namespace platform
