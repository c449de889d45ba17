// What a game's read flags file says was read, for tests that check what a run kept.
#pragma once
#include <string>

// The text blocks the read flags file (save/already.dat) marks read; -1 when it cannot be read.
int readFlagBlocks(const std::string& path);
