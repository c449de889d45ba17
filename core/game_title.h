// The game's title, built into the program: the `getGameName` command returns it, and the script
// container's key is the CRC-64 of it, so the packer and the engine must agree on it.
#pragma once

inline constexpr char kGameTitle[] = "Amberwick 体験版";
