// The interpreter's state put back as a fresh process has it, between the runs of two inputs.
#pragma once

namespace fuzz {

void resetScriptRun();

}  // namespace fuzz
