// The per-user runtime folder (XDG_RUNTIME_DIR) that libraries SDL loads look for.
#pragma once

namespace platform {

// When XDG_RUNTIME_DIR names no absolute, existing folder, points it at a private one of this user
// ("runtime-<uid>" in the temporary folder, mode 0700), so that no library complains about it on
// standard error and the programs started later inherit it. Call first in the program, before any
// other thread runs (it changes the environment).
void ensureRuntimeFolder();

}  // namespace platform
