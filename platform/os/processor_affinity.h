// The processors the calling process may run on, counted by binding the calling thread to each in
// turn (the binding is restored before returning).
#pragma once

namespace platform {

// Number of processors among the first 32 of the process's affinity mask that the calling thread
// can be bound to; 1 when the mask cannot be read.
int countBindableProcessors();

}  // namespace platform
