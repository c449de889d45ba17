// The game's title: the `getGameName` command returns it, and the script container's key is the
// CRC-64 of it, so the packer and the engine must agree on it. It is a setting of the game's build,
// not a secret: a game with another title sets it before its scripts are loaded.
#pragma once
#include <string>

inline constexpr char kGameTitle[] = "Amberwick 体験版";

const std::string& gameTitle();
void setGameTitle(std::string title);
