// Entry of the settings tool.
#include <string>
#include <vector>

#include "settings_tool/setting_startup.h"

int main(int argc, char** argv) {
  return setting::runSetting(argv[0], std::vector<std::string>(argv + 1, argv + argc));
}
