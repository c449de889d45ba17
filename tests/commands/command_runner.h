// Runs engine commands by name through their own-script entries, as a script statement would, and
// records the error boxes they raise.
#pragma once
#include <string>
#include <vector>

// Runs the command with the argument text (own-script syntax: "%0, 'text', 3").
void runCommand(const std::string& name, const std::string& args = "");

// Records every message box for its lifetime (answered with OK).
struct BoxRecorder {
  std::vector<std::string> texts;
  BoxRecorder();
  ~BoxRecorder();
  bool saw(const std::string& text) const;
};
