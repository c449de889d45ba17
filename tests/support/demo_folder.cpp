/*
 * Fills a game folder from the build's output: data files are copied, so a test can change them
 * without touching the build, while programs and plug-ins are symbolic links, whose names must
 * still be free there.
 */
#include "support/demo_folder.h"

#include <filesystem>

namespace fs = std::filesystem;

void installPrograms(const TempDir& game) {
  const fs::path bin = ENGINE_BIN_DIR;
  for (const char* program : {"Release", "Setting"}) fs::create_symlink(bin / program, game.path() / program);
  fs::create_directory_symlink(bin / "plugin", game.path() / "plugin");
}

void installDemo(const TempDir& game) {
  for (const char* file : {"script.dat", "arc0.dat", "arc1.dat", "save.dat"})
    fs::copy_file(fs::path(ENGINE_BIN_DIR) / file, game.path() / file);
  for (const char* folder : {"lua", "squirrel", "sound"})
    fs::copy(fs::path(ENGINE_BIN_DIR) / folder, game.path() / folder, fs::copy_options::recursive);
  installPrograms(game);
}
