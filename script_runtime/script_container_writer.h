// Writes a script container in the form the loader reads: the masked count, the index records and
// each script as a scrambled zlib stream. Used by the packer and by tests.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// scripts: (path as scripts name it, e.g. "script/0.txt"; Shift-JIS text). key: CRC-64 of the title.
// Returns the container's bytes, or an empty string when a script cannot be compressed.
std::string buildScriptContainer(const std::vector<std::pair<std::string, std::string>>& scripts, uint64_t key);
