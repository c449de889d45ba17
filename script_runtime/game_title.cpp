// The game title setting.
#include "script_runtime/game_title.h"

namespace {
// Keeps the title in a function-local static, built on first use, so other static initialisers can
// read it.
std::string& titleStorage() {
  static std::string title = "Amberwick 体験版";
  return title;
}
}  // namespace

const std::string& gameTitle() { return titleStorage(); }
void setGameTitle(std::string title) { titleStorage() = std::move(title); }
