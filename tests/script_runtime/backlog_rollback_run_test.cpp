// Going back to an earlier page through the main loop: the state stacked when that page began comes
// back with popSave, the script runs ahead to the page and shows it again, then goes on from there.
#include <gtest/gtest.h>

#include <string>

#include "commands/backlog_state.h"
#include "savedata/save_files.h"
#include "savedata/save_state.h"
#include "script_runner.h"
#include "script_runtime/script_state.h"

namespace {

// Three one-line pages in Shift-JIS (あ, い, う); stdout shows them in UTF-8.
const std::string kPageA = "\x82\xA0", kPageB = "\x82\xA2", kPageC = "\x82\xA4";

// Every page stacks the state before it starts and ends at its blank line. With inPage set, g_v is
// spoiled while the third page waits and the page before it is asked back; load_lb notes the
// arrival and whether the ring's page before it is A.
const std::string kStart =
    "int g_v = 0, back = 0, inPage = 0\nstring prev = ''\n"
    "setMessLine 0, 2\npreMessGosub '*pre'\nsufMessGosub '*suf'\ngoto *story\n"
    "*pre\npushSave 1, ''\nreturn\n"
    "*suf\n"
    "if (%inPage && %back == 0 && %g_v == 3) cal %back = 1 : cal %g_v = 99 : popSave 1\n"
    "print '[page ' + $(%g_v) + ']'\nclearMess\nreturn\n"
    "*load_lb\ngetLog 1, $prev\nprint '[back ' + $(%g_v) + ']'\n"
    "if ($prev == '" + kPageA + "') print '[after A]'\nreturn\n";

class BacklogRollback : public ::testing::Test {
 protected:
  void TearDown() override {
    clearBacklog();
    g_nLogCount = 0;
    g_strSaveStack.clear();
    g_strSaveSnapshot.clear();
    g_nSaveStackDepth = 0;
  }
};

TEST_F(BacklogRollback, AnEarlierPageComesBackWithItsStateAndTheStoryGoesOnFromIt) {
  struct Case {
    const char* name;
    const char* first;  // the story's first line
    const char* last;   // after the third page
    const char* output;
  };
  // The way back runs page A unseen; page B arrives with its own state (not the spoiled 99), is
  // shown and waits again, then C follows as before.
  const Case cases[] = {
      {"while a page waits, one page back", "cal %inPage = 1", "",
       "[page 1][page 2][page 1][back 2][after A][page 2][page 3][end 3]"},
      {"after the last page, counted from the page being written", "",
       "if (%back == 0) cal %back = 1 : cal %g_v = 99 : popSave 2\n",
       "[page 1][page 2][page 3][page 1][back 2][after A][page 2][page 3][end 3]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string story = std::string("*story\n") + c.first + "\n"
                              "cal %g_v = 1\n" + kPageA + "\n\n"
                              "cal %g_v = 2\n" + kPageB + "\n\n"
                              "cal %g_v = 3\n" + kPageC + "\n\n" + c.last +
                              "print '[end ' + $(%g_v) + ']'\n";
    // The pages in a script of their own, and in the start script itself.
    for (bool inStart : {false, true}) {
      SCOPED_TRACE(inStart ? "pages in the start script" : "pages in story.txt");
      ScriptRunResult r = inStart ? runScripts({{"script/0.txt", kStart + story}})
                                  : runScripts({{"script/0.txt", kStart}, {"script/story.txt", story}});
      EXPECT_EQ(r.result, 1);
      EXPECT_TRUE(r.boxes.empty()) << r.boxes.front();
      EXPECT_EQ(r.output, c.output);
      EXPECT_EQ(g_aBacklogText[0], kPageA);
      EXPECT_EQ(g_aBacklogText[1], kPageB);
      EXPECT_EQ(g_aBacklogText[2], kPageC);
      EXPECT_EQ(g_nBacklogPos, 3) << "each page is in the ring once";
      TearDown();
    }
  }
}

}  // namespace
