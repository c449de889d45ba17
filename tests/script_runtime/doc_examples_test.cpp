// The examples of README.md and docs/*.md run as printed: every code block is marked as an example
// game, an excerpt of a file, or something that is no script (or that the page says cannot run
// alone); each example game is packed with `pack` and played by Release headless, and prints and
// reports what its page says, and nothing else (its folder shown as /home/ann/mygame/).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/doc_examples.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/text_checks.h"

namespace {

std::string rightTrimmed(const std::string& s) {
  const size_t last = s.find_last_not_of(" \t\r\n");
  return last == std::string::npos ? "" : s.substr(0, last + 1);
}

// Each line without its trailing blanks (a page cannot keep them), and no empty lines at the end.
std::string comparable(const std::string& text) {
  std::string out;
  for (const std::string& line : linesOf(text)) out += rightTrimmed(line) + "\n";
  return rightTrimmed(out);
}

// The console's reports as a page shows them: without the box's "[Error] " in front.
std::string reportsOf(const std::string& errors) {
  std::string out;
  for (std::string line : linesOf(errors)) {
    if (line.rfind("[Error] ", 0) == 0) line = line.substr(8);
    out += line + "\n";
  }
  return out;
}

// The pages show a game's folder as the author's /home/ann/mygame/.
std::string asInPages(std::string text, const TempDir& game) {
  const std::string folder = game.path().string() + "/";
  const std::string shown = "/home/ann/mygame/";
  for (size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at + shown.size()))
    text.replace(at, folder.size(), shown);
  return text;
}

// The reader itself: blocks indented or fenced, inside list items too, markers before them, texts
// the markers carry, and a game made like another with some of its labels replaced.
TEST(DocExamples, ReaderTakesMarkedBlocksAndReportsUnmarkedOnes) {
  const DocPages pages = readDocPagesFrom({{"a.md",
                                            "Text:\n"
                                            "<!-- example one script/1.txt -->\n\n"
                                            "    *ask\n    print 'a'\n    return\n\n"
                                            "    *wait\n    print 'old'\n    return\n"
                                            "<!-- example one script/0.txt: gosub *ask -->\n"
                                            "<!-- example one picture bg/a.png 4x3 -->\n"
                                            "More text.\n\n"
                                            "- an item:\n"
                                            "  <!-- example two script/1.txt like one -->\n\n"
                                            "      *wait\n      print 'new'\n      return\n"
                                            "<!-- example two prints: new -->\n"
                                            "<!-- example two reports:\nline one\nline two\n-->\n\n"
                                            "```\nunmarked\n```\n\n"
                                            "<!-- shell -->\n\n    ls\n\n"
                                            "    after a blank line, still the same block\n\n"
                                            "Text again:\n\n    no marker\n"}});
  EXPECT_EQ(pages.blocks, 5);
  EXPECT_EQ(pages.problems, (std::vector<std::string>{"a.md:27: block without a marker",
                                                      "a.md:39: block without a marker"}));
  ASSERT_EQ(pages.examples.size(), 2u);
  const DocExample& one = pages.examples[0];
  EXPECT_EQ(one.fileText("script/1.txt"), "*ask\nprint 'a'\nreturn\n\n*wait\nprint 'old'\nreturn\n");
  EXPECT_EQ(one.fileText("script/0.txt"), "gosub *ask\n");
  ASSERT_EQ(one.pictures.size(), 1u);
  EXPECT_EQ(one.pictures[0].width * 10 + one.pictures[0].height, 43);
  const DocExample& two = pages.examples[1];
  EXPECT_EQ(two.fileText("script/1.txt"), "*ask\nprint 'a'\nreturn\n\n*wait\nprint 'new'\nreturn\n");
  EXPECT_EQ(two.fileText("script/0.txt"), "gosub *ask\n");
  EXPECT_TRUE(two.printsGiven);
  EXPECT_EQ(two.prints, "new\n");
  EXPECT_EQ(two.reports, "line one\nline two\n");
}

TEST(DocExamples, EveryCodeBlockIsMarked) {
  const DocPages pages = readDocPages();
  EXPECT_TRUE(pages.problems.empty()) << ::testing::PrintToString(pages.problems);
  // A change of the pages' layout must not leave this test reading nothing.
  EXPECT_GE(pages.blocks, 60);
  EXPECT_GE(pages.examples.size(), 25u);
}

// A page that quotes a file of the repository (the demo's scripts) quotes what the file holds, in
// its order; "..." stands for lines left out, and comments may differ.
TEST(DocExamples, ExcerptsAreInTheirFiles) {
  const DocPages pages = readDocPages();
  EXPECT_GE(pages.excerpts.size(), 8u);
  for (const DocExcerpt& excerpt : pages.excerpts) {
    SCOPED_TRACE(excerpt.where + " " + excerpt.path);
    const std::string text = TempDir::read(std::string(ENGINE_SOURCE_DIR) + "/" + excerpt.path);
    ASSERT_FALSE(text.empty());
    std::vector<std::string> file;
    for (const std::string& line : linesOf(text)) file.push_back(withoutComment(line));
    size_t at = 0;
    for (const std::string& line : excerpt.lines) {
      const std::string wanted = withoutComment(line);
      if (wanted.empty() || wanted == "...") continue;
      const auto found = std::find(file.begin() + long(at), file.end(), wanted);
      EXPECT_NE(found, file.end()) << "not in the file (after line " << at << "): " << line;
      if (found != file.end()) at = size_t(found - file.begin()) + 1;
    }
  }
}

TEST(DocExamples, RunAsPrinted) {
  const DocPages pages = readDocPages();
  int run = 0;
  for (const DocExample& example : pages.examples) {
    if (example.plays > 0) continue;  // the player tests play these
    SCOPED_TRACE(example.name + " (" + example.where + ")");
    TempDir game;
    ASSERT_EQ(installDocExample(example, game), "");
    const ProcessResult r = runProcess((game.path() / "Release").string(), {}, 60000);
    ++run;
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
    if (example.printsGiven) {
      EXPECT_EQ(comparable(asInPages(r.output, game)), comparable(example.prints));
    }
    EXPECT_EQ(comparable(reportsOf(asInPages(r.errors, game))), comparable(example.reports));
  }
  EXPECT_GE(run, 20);
}

}  // namespace
