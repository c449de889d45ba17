// The benchmark program's scratch folder (games, pictures, sounds, the start-up log): one per run, in
// the temporary folder, removed with everything in it when the program ends.
#pragma once
#include <filesystem>

#include "support/temp_dir.h"

inline const std::filesystem::path& benchScratchFolder() {
  static const TempDir folder;
  return folder.path();
}
