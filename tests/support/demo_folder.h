// A game folder as a player has it: the programs and plug-ins of the build beside a game's files,
// and the bundled demo game as the build lays it out.
#pragma once

#include "support/temp_dir.h"

// Links Release, Setting and the plug-in folder of the build into the folder.
void installPrograms(const TempDir& game);
// The demo's scripts, archives, loose files and the empty save.dat that keeps its saves in the
// folder, with the programs.
void installDemo(const TempDir& game);
