// Fuzzing target: the launcher's archive "Launcher.dat" — its index, the layout table read through
// it, and the pictures the table's rows name.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "image/image.h"
#include "launcher/launcher_archive.h"
#include "launcher/launcher_state.h"
#include "launcher/layout_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::startFuzzing();
  launcher::g_szLauncherDir = fuzz::scratchFolder();
  fuzz::writeScratchFile("Launcher.dat", std::string_view(reinterpret_cast<const char*>(data), size));
  launcher::readLauncherIndex();
  std::vector<std::vector<std::string>> rows;
  if (launcher::loadLauncherCsv("Launcher/Launcher.csv", rows, ',', 6)) {
    // Only the first pictures, as the launcher takes at most 8.
    int pictures = 0;
    for (const auto& row : rows) {
      if (row[0] != "img" || ++pictures > 8) continue;
      Image* image = launcher::loadLauncherImage(row[1].c_str());
      freeImage(&image);
    }
  }
  launcher::clearLauncherIndex();
  fuzz::clearScratchFolder();
  return 0;
}
