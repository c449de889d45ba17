// Games made of own-script files at test time: the script container packed by our writer, and the
// interpreter put back to the state a fresh process has.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

using ScriptFiles = std::vector<std::pair<std::string, std::string>>;

// Writes dir/script.dat with the scripts (keyed by the game title).
void packScripts(const TempDir& dir, const ScriptFiles& scripts);
// Clears the interpreter's state and variables as a fresh process would have them.
void resetInterpreter();
