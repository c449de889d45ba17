// The game title setting.
#include "core/game_title.h"

namespace {
// Built on first use, so a static constructor elsewhere can already ask for it.
std::string& titleStorage() {
  static std::string title = kGameTitle;
  return title;
}
}  // namespace

const std::string& gameTitle() { return titleStorage(); }
void setGameTitle(std::string title) { titleStorage() = std::move(title); }
