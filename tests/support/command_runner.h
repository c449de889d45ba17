// Runs engine commands by name through their own-script entries, as a script statement would.
#pragma once
#include <string>

#include "support/box_recorder.h"

// Runs the command with the argument text (own-script syntax: "%0, 'text', 3").
void runCommand(const std::string& name, const std::string& args = "");
