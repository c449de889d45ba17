// Font lookups through fontconfig: the answers kept for a family follow the program's own fonts as
// they are added and cleared, and threads asking at once (the start-up warm-up beside the main
// thread) get the one answer.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/font/font_catalog.h"
#include "support/font_files.h"
#include "support/temp_dir.h"

namespace {

TEST(FontCatalog, AnswersFollowTheProgramsOwnFonts) {
  const std::string ipa = TempDir::read(installedFontFile("IPAGothic"));
  ASSERT_FALSE(ipa.empty()) << "the set-up installs IPA Gothic";
  TempDir dir;
  const std::string own = dir.write("own.ttf", renameFont(ipa, "EngineCatalogGothic", 2048));
  enum Step { Ask, Add, Clear };
  struct Case {
    const char* what;
    Step step;
    bool exact;  // after the step, the family is found as itself (not a stand-in)
  };
  const Case steps[] = {
      {"not added yet: a stand-in", Ask, false},
      {"asked again", Ask, false},
      {"added", Add, true},
      {"asked again after the add", Ask, true},
      {"cleared", Clear, false},
      {"added once more", Add, true},
  };
  for (const Case& c : steps) {
    SCOPED_TRACE(c.what);
    if (c.step == Add) {
      ASSERT_TRUE(platform::addApplicationFont(own));
    }
    if (c.step == Clear) platform::clearApplicationFonts();
    platform::FontFileMatch m;
    ASSERT_TRUE(platform::matchFontFamily("EngineCatalogGothic", false, m));
    EXPECT_EQ(m.exactFamily, c.exact);
    EXPECT_EQ(m.file == own, c.exact) << m.file;
  }
  platform::clearApplicationFonts();
}

TEST(FontCatalog, ThreadsAskingAtOnceGetOneAnswer) {
  struct Case {
    const char* family;
    bool bold;
  };
  const Case cases[] = {{"IPAGothic", false}, {"IPAPGothic", true}, {"NoSuchFamilyAnywhere", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    std::vector<platform::FontFileMatch> found(6);
    std::vector<int> ok(found.size(), 0);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < found.size(); ++i)
      threads.emplace_back([&, i] { ok[i] = platform::matchFontFamily(c.family, c.bold, found[i]) ? 1 : 0; });
    for (std::thread& t : threads) t.join();
    platform::FontFileMatch alone;
    ASSERT_TRUE(platform::matchFontFamily(c.family, c.bold, alone));
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(ok[i], 1);
      EXPECT_EQ(found[i].file, alone.file);
      EXPECT_EQ(found[i].index, alone.index);
      EXPECT_EQ(found[i].family, alone.family);
    }
  }
}

}  // namespace
