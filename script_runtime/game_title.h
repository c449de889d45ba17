// The game's title, from which the script container's key is derived. A setting of the build, not
// a secret written into the code: a game sets its own title (the packer takes the same text).
#pragma once
#include <string>

// Defaults to the engine's own title; `setGameTitle` replaces it before the scripts are loaded.
const std::string& gameTitle();
void setGameTitle(std::string title);
