// Fuzzing target: the launcher's layout table "Launcher/Launcher.csv" read from its folder, split
// into rows and fields as the launcher takes them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/convert.h"
#include "fuzz/fuzz_support.h"
#include "launcher/launcher_state.h"
#include "launcher/layout_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::startFuzzing();
  launcher::g_szLauncherDir = fuzz::scratchFolder();
  fuzz::writeScratchFile("Launcher/Launcher.csv", std::string_view(reinterpret_cast<const char*>(data), size));
  std::vector<std::vector<std::string>> rows;
  if (launcher::loadLauncherCsv("Launcher/Launcher.csv", rows, ',', 6)) {
    for (const auto& row : rows) {
      if (row.size() < 6) __builtin_trap();
      stoi10(row[1]);
      stoi10(row[2]);
      stoi10(row[3]);
    }
  }
  fuzz::clearScratchFolder();
  return 0;
}
