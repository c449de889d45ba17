// Opaque ARGB colours the drawing tests paint with and look for.
#pragma once
#include <cstdint>

inline constexpr uint32_t kBlack = 0xFF000000u, kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu,
                          kYellow = 0xFFFFFF00u, kWhite = 0xFFFFFFFFu, kCyan = 0xFF00FFFFu,
                          kMagenta = 0xFFFF00FFu;
