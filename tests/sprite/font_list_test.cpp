// The font face lists: which faces each flag keeps, and the installed Japanese fonts as listed.
#include "sprite/font_list.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using platform::FontFace;

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(FontList, FlagsChooseAmongTheJapaneseOutlineFaces) {
  const std::vector<FontFace> faces = {
      {"ＭＳ ゴシック", true, true, true},  {"@ＭＳ ゴシック", true, true, true},
      {"ＭＳ Ｐゴシック", true, true, false}, {"Mono", true, true, true},
      {"Latin Only", true, false, true},   {"Bitmap", false, true, true},
      {"1st Font", true, true, true},      {"", true, true, true},
  };
  struct Case {
    int flags;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {0, {"ＭＳ ゴシック", "@ＭＳ ゴシック", "ＭＳ Ｐゴシック", "Mono"}},
      {kFontListNoVertical, {"ＭＳ ゴシック", "ＭＳ Ｐゴシック", "Mono"}},
      {kFontListFixedPitch, {"ＭＳ ゴシック", "@ＭＳ ゴシック", "Mono"}},
      {kFontListNoVertical | kFontListFixedPitch, {"ＭＳ ゴシック", "Mono"}},
  };
  for (const Case& k : cases) EXPECT_EQ(chooseFontNames(faces, k.flags), k.names) << k.flags;
}

// The set-up installs IPA Gothic: its fixed-pitch face is listed by its Japanese name, the
// proportional one only without the fixed-pitch flag.
TEST(FontList, InstalledFacesByTheirJapaneseNames) {
  const std::vector<std::string> fixed = listFontNames(kFontListNoVertical | kFontListFixedPitch);
  EXPECT_TRUE(contains(fixed, "IPAゴシック"));
  EXPECT_FALSE(contains(fixed, "IPA Pゴシック"));
  EXPECT_FALSE(contains(fixed, "DejaVu Sans Mono"));  // no Japanese
  EXPECT_TRUE(contains(listFontNames(0), "IPA Pゴシック"));
  EXPECT_TRUE(std::is_sorted(fixed.begin(), fixed.end()));
}

}  // namespace
