// The clipboard's text, in Shift-JIS.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace platform {

bool setClipboardText(std::string_view sjis);
// Nullopt when the clipboard holds no text or text code page 932 cannot hold.
std::optional<std::string> getClipboardText();

}  // namespace platform
