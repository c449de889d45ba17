// Japanese text for the text benchmarks: the 2,000 most used characters (the kana, then the
// level-1 kanji of JIS X 0208, which that standard lists as the common ones) as Shift-JIS codes,
// and scenario pages made of them with punctuation and ruby.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/encoding.h"
#include "sprite/message_layout.h"
#include "sprite/text_object.h"

inline std::vector<uint16_t> commonJapaneseCodes(size_t count = 2000) {
  std::vector<uint16_t> codes;
  auto add = [&](int lead, int first, int last) {
    for (int trail = first; trail <= last && codes.size() < count; ++trail) {
      const uint16_t code = uint16_t(lead << 8 | trail);
      if (trail != 0x7F && sjisCharToUnicode(code) != 0) codes.push_back(code);
    }
  };
  add(0x82, 0x9F, 0xF1);  // hiragana
  add(0x83, 0x40, 0x96);  // katakana
  for (int lead = 0x88; lead <= 0x98 && codes.size() < count; ++lead) add(lead, lead == 0x88 ? 0x9F : 0x40, 0xFC);
  return codes;
}

inline std::string sjisChar(uint16_t code) { return std::string{char(code >> 8), char(code & 0xFF)}; }

// Page p of a scenario: four text lines of about 27 characters, with commas, a stop that can meet
// the margin, and a ruby group in every other line.
inline std::vector<std::string> scenarioPage(int p) {
  static const std::vector<uint16_t> codes = commonJapaneseCodes();
  std::vector<std::string> lines;
  for (int l = 0; l < 4; ++l) {
    std::string line;
    int k = (p * 131 + l * 37) % int(codes.size() - 64);
    for (int c = 0; c < 26; ++c) {
      if (c == 9) line += "\x81\x41";  // 、
      if (c == 4 && l % 2 == 0) {
        line += '{';
        line += sjisChar(codes[size_t(200 + k)]);
        line += sjisChar(codes[size_t(201 + k)]);
        line += '/';
        line += sjisChar(codes[size_t(k % 80)]);
        line += sjisChar(codes[size_t(k % 80 + 1)]);
        line += '}';
      }
      line += sjisChar(codes[size_t(k + c)]);
    }
    line += "\x81\x42";  // 。
    lines.push_back(line);
  }
  return lines;
}

// The demo's message window: 28 px text with a 12 px line gap, 28 characters a line, at (250, 400),
// in the default style; the ruby at half size without anti-aliasing.
inline void makeBenchMessage() {
  g_nMessFontSize = g_nMessLineHeight = 28;
  g_nMessLineGap = 12;
  g_nMessWidth = 27;
  initNoLineStart();
  g_strMessText.Create("ＭＳ ゴシック", 28, 30, 400, 0);  // an installed Japanese face stands in
  g_strMessRuby.Create("ＭＳ ゴシック", 14, 14, 200, 0);
  for (CString* t : {&g_strMessText, &g_strMessRuby}) {
    t->baseX = 250;
    t->baseY = 400;
  }
}
