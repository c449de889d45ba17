// The examples of docs/ that wait for the player, played: a page wait printed in the guide reads on
// at each click, page after page, until the game ends by itself without a report.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "player_harness.h"
#include "platform/os/text_encoding.h"
#include "support/doc_examples.h"

namespace {

struct ScreenOf {
  std::string title;
  int width = 0, height = 0;
};

// The window title and the screen size the example's start script sets.
ScreenOf screenOf(const DocExample& example) {
  ScreenOf s;
  const std::string start = example.fileText("script/0.txt");
  std::smatch m;
  if (std::regex_search(start, m, std::regex(R"(setWindowText\s+'([^']*)')"))) s.title = m[1];
  if (std::regex_search(start, m, std::regex(R"(screen\s+([0-9]+),\s*([0-9]+))")))
    s.width = std::stoi(m[1]), s.height = std::stoi(m[2]);
  return s;
}

std::string regexQuoted(const std::string& text) {
  return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// Near-white pixels: the message text over the examples' dark pictures.
int textPixels(const Shot& s) {
  return s.count(0, 0, s.width, s.height, [](uint32_t c) {
    return (c & 0xFF) > 0xC0 && ((c >> 8) & 0xFF) > 0xC0 && ((c >> 16) & 0xFF) > 0xC0;
  });
}

TEST(DocExamplesPlayed, PageWaitsReadOnUntilTheGameEnds) {
  if (!kPlayable) GTEST_SKIP() << "played in the normal build";
  const DocPages pages = readDocPages();
  int played = 0;
  for (const DocExample& example : pages.examples) {
    if (example.plays == 0) continue;
    SCOPED_TRACE(example.name + " (" + example.where + ")");
    const ScreenOf screen = screenOf(example);
    ASSERT_FALSE(screen.title.empty());
    ASSERT_GT(screen.width, 0);
    std::string installed;
    DemoGame game([&](const TempDir& folder) { installed = installDocExample(example, folder); }, "",
                  "^" + regexQuoted(screen.title) + "$", screen.width, screen.height);
    ASSERT_EQ(installed, "");
    ASSERT_EQ(game.failure(), "");
    ++played;
    // Each page: once its text stands whole and still (and is not the page clicked before), a click.
    Shot clicked;
    for (int page = 1; page <= example.plays; ++page) {
      Shot before, shown;
      const bool whole = game.screen().waitForPicture(
          [&](const Shot& s) {
            const bool still = !before.pixels.empty() && s.differing(before, 0, 0, s.width, s.height, 2) == 0;
            before = s;
            const bool newPage = clicked.pixels.empty() || s.differing(clicked, 0, 0, s.width, s.height, 8) > 50;
            return still && newPage && textPixels(s) > 100;
          },
          shown);
      ASSERT_TRUE(whole) << "page " << page << " never stood whole\n" << game.game().output();
      clicked = shown;
      game.click(screen.width / 2, screen.height / 2);
    }
    EXPECT_EQ(game.game().waitForEnd(), 0) << game.game().output();
    EXPECT_EQ(game.game().output().find("[Error]"), std::string::npos) << game.game().output();
  }
  EXPECT_GE(played, 3);
}

}  // namespace
