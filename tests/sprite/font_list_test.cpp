// The font face list of the message commands and the settings tool: the installed Japanese fonts.
#include "sprite/font_list.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The set-up installs IPA Gothic: its fixed-pitch face is listed by its Japanese name, the
// proportional one only without the fixed-pitch flag.
TEST(FontList, InstalledFacesByTheirJapaneseNames) {
  const std::vector<std::string> fixed = listFontFaces(3);
  EXPECT_TRUE(contains(fixed, "IPAゴシック"));
  EXPECT_FALSE(contains(fixed, "IPA Pゴシック"));
  EXPECT_FALSE(contains(fixed, "DejaVu Sans Mono"));  // no Japanese
  EXPECT_TRUE(contains(listFontFaces(0), "IPA Pゴシック"));
  EXPECT_TRUE(std::is_sorted(fixed.begin(), fixed.end()));
  for (const std::string& name : listFontFaces(1)) EXPECT_NE(name[0], '@') << name;
}

// A face this machine lacks is shown as the listed face fontconfig draws it with; a listed face as
// itself; an installed face outside the list (no Japanese) as nothing.
TEST(FontList, FacesAreShownAsTheEntryThatDrawsThem) {
  const std::vector<std::string> fixed = listFontFaces(3);
  const struct {
    const char* face;
    const char* shown;
  } cases[] = {
      {"ＭＳ ゴシック", "IPAゴシック"},
      {"IPAゴシック", "IPAゴシック"},
      {"DejaVu Sans Mono", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(fontFaceShownAs(c.face, fixed), c.shown) << c.face;
  EXPECT_EQ(fontFaceShownAs("IPAゴシック", {}), "") << "nothing is listed";
}

}  // namespace
