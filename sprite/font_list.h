// The font face lists of the message commands and of the settings tool's Message page.
#pragma once
#include <string>
#include <vector>

#include "platform/ui/font_faces.h"

// Flag values: leave out vertical faces (names beginning with '@'); keep only fixed-pitch faces.
constexpr int kFontListNoVertical = 1;
constexpr int kFontListFixedPitch = 2;

// The outline faces of Japanese fonts among faces, in their order, as the flags choose them.
std::vector<std::string> chooseFontNames(const std::vector<platform::FontFace>& faces, int flags);
// The same over the installed fonts.
std::vector<std::string> listFontNames(int flags);
