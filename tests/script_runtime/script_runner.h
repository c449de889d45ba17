// Runs own-script games packed at test time through the real main loop, headless, and collects
// what they reported.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "script_runtime/script_binding.h"
#include "support/script_games.h"
#include "support/temp_dir.h"

struct ScriptRunResult {
  int result = 0;                  // runScript's result
  std::vector<std::string> boxes;  // texts of the boxes shown (Shift-JIS)
  std::string output;              // standard output (message lines are UTF-8 there)
};

// Packs the scripts into dir/script.dat, makes dir the program folder and runs the main loop;
// every message box is answered with boxAnswer.
ScriptRunResult runScripts(const TempDir& dir, const ScriptFiles& scripts, int boxAnswer = 1);
// The same in a scratch folder of its own.
ScriptRunResult runScripts(const ScriptFiles& scripts);
// Just "script/0.txt".
ScriptRunResult runScript0(const std::string& text);

// The call's arguments as one line, joined by commas (what the tests' testNote commands record).
std::string joinedArguments(ScriptContext c);
