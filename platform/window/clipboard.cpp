// The clipboard's text through SDL, converted between Shift-JIS and UTF-8.
#include "platform/window/clipboard.h"

#include <SDL.h>

#include "platform/os/text_encoding.h"
#include "platform/window/window.h"

namespace platform {

bool setClipboardText(std::string_view sjis) {
  if (!initVideo()) return false;
  return SDL_SetClipboardText(sjisToUtf8(sjis).c_str()) == 0;
}

std::optional<std::string> getClipboardText() {
  if (!initVideo() || !SDL_HasClipboardText()) return std::nullopt;
  char* text = SDL_GetClipboardText();
  if (!text) return std::nullopt;
  std::optional<std::string> sjis = utf8ToSjis(text);
  SDL_free(text);
  return sjis;
}

}  // namespace platform
