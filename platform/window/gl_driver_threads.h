// The GL driver's own threads where the system refuses threads: Mesa's software rasteriser waits
// for ever on helpers it could not start, so it is asked to draw on the calling thread instead.
#pragma once

namespace platform {

// Called before the GL library is loaded (the driver reads its thread count then): when a thread
// start was refused so far, or one is refused now, the driver draws on the thread that calls it.
void keepGLDriverOnCallingThreadWhenRefused();

}  // namespace platform
