// Shift-JIS (code page 932) <-> UTF-8 at the operating-system and UI boundary.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Bytes that are not valid CP932 become U+FFFD; never fails.
std::string sjisToUtf8(std::string_view sjis);
// Nullopt when the text holds a character CP932 cannot represent or is not valid UTF-8.
std::optional<std::string> utf8ToSjis(std::string_view utf8);
// True when the bytes are valid UTF-8 holding a character of three bytes or more (U+0800 up, where
// kana and kanji lie): a text saved as UTF-8, which Shift-JIS text practically never reads as.
bool isWideUtf8Text(std::string_view text);

}  // namespace platform
