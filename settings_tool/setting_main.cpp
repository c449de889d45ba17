// Entry of the settings tool.
#include <string>
#include <vector>

#include "platform/window/end_signals.h"
#include "settings_tool/setting_startup.h"

// Takes the program path apart from the arguments after it, and ends through finishProgram with
// runSetting's code.
int main(int argc, char** argv) {
  return platform::finishProgram(setting::runSetting(argv[0], std::vector<std::string>(argv + 1, argv + argc)));
}
