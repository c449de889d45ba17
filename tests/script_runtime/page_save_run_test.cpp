// Where a loaded save resumes. A game saved from a menu opened while a page waits (inside the
// page's suffix label, in another script) loads back to that page, whether it is loaded from the
// same menu or by the next run. A save made with no page shown and no gosub open (an autosave at a
// chapter's top) loads back into the script that made it, just after its makeSave; a save naming
// no script, as older saves do, still resumes in the start script.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "savedata/data_container.h"
#include "savedata/save_files.h"
#include "savedata/save_state.h"
#include "savedata/settings_store.h"
#include "script_runner.h"
#include "script_runtime/main_loop.h"
#include "script_runtime/script_state.h"
#include "sprite/message_layout.h"

namespace {

// The pages are in the story's script, their wait and the menu in another one, as in a game whose
// menu scripts are kept apart from its story. Each shown page prints its speaker.
const std::string kStory =
    "*story\n"
    "【A】\n"
    "はじめの頁です。\n"
    "\n"
    "【B】\n"
    "つぎの頁です。\n"
    "\n"
    "print 'end'\n"
    "end\n";

// *page_wait stands for a right click on the first page shown: the menu saves the page into slot 1
// and, when asked to, loads it back at once.
const std::string kMenu =
    "*page_wait\n"
    "getTag $20\n"
    "print $20, ' '\n"
    "if (%10 == 0) gosub *game_menu\n"
    "clearMess2\n"
    "return\n"
    "*game_menu\n"
    "cal %10 = 1\n"
    "gosub *menu_save\n"
    "if (%11) loadSave 1, 1\n"
    "return\n"
    "*menu_save\n"
    "clearSave : makeSave\n"
    "saveSave 1, 1\n"
    "return\n"
    "*load_lb\n"
    "print 'load '\n"
    "return\n";

std::string startScript(const std::string& then) {
  return "setMessCreate 40, 10\n"
         "setMessLine 0, 2\n"
         "sufMessGosub '*page_wait'\n" +
         then;
}

class SaveRun : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSettings();
    g_szSaveFolder = dir_.path().string() + "/save/";
    // A position that lands inside a subroutine or on the loading line makes the game go round for
    // ever: the budget ends it.
    g_scriptRunLimits.statementBudget = 5000;
  }
  void TearDown() override {
    g_scriptRunLimits = {};
    g_nSufMessLabel = 0;
    g_szSaveFolder.clear();
    g_strSaveStack.clear();
    g_strSaveSnapshot.clear();
    resetSettings();
  }
  TempDir dir_;
};

class PageSave : public SaveRun {
 protected:
  // Runs the game; %11 says whether the menu loads the save it made.
  ScriptRunResult run(const std::string& start, int loadFromMenu) {
    return runScripts(dir_, {{"script/0.txt", "cal %10 = 0 : cal %11 = " + std::to_string(loadFromMenu) + "\n" +
                                                  startScript(start)},
                             {"script/story.txt", kStory},
                             {"script/menu.txt", kMenu}});
  }
};

TEST_F(PageSave, AMenuSaveInsideTheWaitResumesAtThePage) {
  ScriptRunResult saved = run("goto *story\n", 1);
  EXPECT_TRUE(saved.boxes.empty()) << saved.boxes[0];
  EXPECT_EQ(saved.output, "A load A B end") << "the load shows the saved page again, then the story goes on";
  EXPECT_GT(g_scriptRunLimits.statementBudget, 0) << "the game ended by itself";

  // The next run loads the slot from its start, as a title screen does.
  g_scriptRunLimits.statementBudget = 5000;
  ScriptRunResult loaded = run("cal %10 = 1\nloadSave 1, 1\n", 0);
  EXPECT_TRUE(loaded.boxes.empty()) << loaded.boxes[0];
  EXPECT_EQ(loaded.output, "load A B end");
  EXPECT_GT(g_scriptRunLimits.statementBudget, 0) << "the game ended by itself";
}

// A speaker's line that runs over into a second page (a page wait inside it), then a speaker's page
// B. Its wait saves B's page, and the menu loads it back the way the load screen does, behind an
// `if` on the same line: the load then returned from "load_lb" to the statement after the `if`'s
// place, on the line before B's page. Each shown page prints its speaker; the next run prints the
// read flags (read, all) once the loaded page shows.
std::string continuedLineStory(const std::string& lineBeforeB) {
  return "*story\n"
         "【A】\n"
         "はじめの頁は長い台詞です。\\つづきの頁に続きます。\n"
         "\n" +
         lineBeforeB +
         "\n"
         "【B】\n"
         "そのつぎの頁です。\n"
         "\n"
         "print 'end'\n"
         "end\n";
}

const std::string kContinuedLineMenu =
    "*page_wait\n"
    "getTag $20\n"
    "print '[', $20, '] '\n"
    "if (%12) getAlreadyReadFlag %30, %31 : print $(%30), '/', $(%31), ' ' : cal %12 = 0\n"
    "if ($20 == 'B' && %10 == 0) gosub *game_menu\n"
    "clearMess2\n"
    "return\n"
    "*game_menu\n"
    "cal %10 = 1\n"
    "clearSave : makeSave\n"
    "saveSave 1, 1\n"
    "if (%11) loadSave 1, 1\n"
    "return\n"
    "*load_lb\n"
    "print 'load '\n"
    "return\n";

class ContinuedPageSave : public SaveRun {
 protected:
  ScriptRunResult run(const std::string& lineBeforeB, const std::string& start) {
    return runScripts(dir_, {{"script/0.txt", "cal %12 = 0\n" + startScript(start)},
                             {"script/story.txt", continuedLineStory(lineBeforeB)},
                             {"script/menu.txt", kContinuedLineMenu}});
  }
};

TEST_F(ContinuedPageSave, APageSavedAfterAContinuedLineLoadsWithItsSpeakerAndReadFlag) {
  // An empty line before B's page: the load skipped B's speaker line and showed its text alone,
  // unread-checked at the wrong line. A statement behind a false `if`: the load ran it.
  for (const char* lineBeforeB : {"", "if (%99) print 'again '"}) {
    SCOPED_TRACE(lineBeforeB);
    g_scriptRunLimits.statementBudget = 5000;
    ScriptRunResult saved = run(lineBeforeB, "cal %10 = 0 : cal %11 = 1\ngoto *story\n");
    EXPECT_TRUE(saved.boxes.empty()) << saved.boxes[0];
    // The page that the line runs over into has no speaker of its own.
    EXPECT_EQ(saved.output, "[A] [] [B] load [B] end") << "the load shows B's page again, with its speaker";
    EXPECT_GT(g_scriptRunLimits.statementBudget, 0) << "the game ended by itself";

    // The next run loads the slot from its start, as the title's つづきから does: nothing was read
    // in this run, so the loaded page is the one page of the two marked read.
    g_scriptRunLimits.statementBudget = 5000;
    ScriptRunResult loaded = run(lineBeforeB, "cal %10 = 1 : cal %11 = 1 : cal %12 = 1\nif (%11) loadSave 1, 1\n");
    EXPECT_TRUE(loaded.boxes.empty()) << loaded.boxes[0];
    EXPECT_EQ(loaded.output, "load [B] 1/2 end");
    EXPECT_GT(g_scriptRunLimits.statementBudget, 0) << "the game ended by itself";
  }
}

// A save made on line 2 resumes on line 4: the position names the line after the makeSave's, and
// a load goes on with the line after the one it names (so the saveSave is not made again). Line 4
// of the start script and of the chapter tell where a load resumed.
std::string chapterStart(int load) {
  return "cal %11 = " + std::to_string(load) + "\n"
         "if (%11) loadSave 2, 1\n"
         "goto *chapter\n"
         "print 'start3 '\n"
         "print 'start4 '\n"
         "end\n";
}

const std::string kChapter =
    "*chapter\n"
    "print 'chapter '\n"
    "clearSave : makeSave\n"
    "saveSave 2, 1\n"
    "print 'after '\n"
    "end\n";

class TopLevelSave : public SaveRun {
 protected:
  ScriptRunResult run(const std::string& chapterFile, int load) {
    g_scriptRunLimits.statementBudget = 5000;
    return runScripts(dir_, {{"script/0.txt", chapterStart(load)}, {chapterFile, kChapter}});
  }
};

TEST_F(TopLevelSave, ASaveAtAChaptersTopResumesInThatChapter) {
  // The second script is loaded at start into a slot of its own; any other one on demand.
  for (const char* chapterFile : {"script/chapter.txt", "script/1.txt"}) {
    SCOPED_TRACE(chapterFile);
    ScriptRunResult saved = run(chapterFile, 0);
    EXPECT_TRUE(saved.boxes.empty()) << saved.boxes[0];
    EXPECT_EQ(saved.output, "chapter after ");

    ScriptRunResult loaded = run(chapterFile, 1);
    EXPECT_TRUE(loaded.boxes.empty()) << loaded.boxes[0];
    EXPECT_EQ(loaded.output, "after ") << "the chapter goes on after its makeSave";
    EXPECT_GT(g_scriptRunLimits.statementBudget, 0) << "the game ended by itself";
  }
}

TEST_F(TopLevelSave, AnOlderSaveNamingNoScriptResumesInTheStartScript) {
  std::filesystem::create_directories(g_szSaveFolder);
  ASSERT_EQ(saveDataZlib((g_szSaveFolder + "save002.dat").c_str(), 1, "File=0,3\nComment=old\n"), 0);
  ScriptRunResult loaded = run("script/chapter.txt", 1);
  EXPECT_TRUE(loaded.boxes.empty()) << loaded.boxes[0];
  EXPECT_EQ(loaded.output, "start4 ");
}

// Where "load_lb" returns to. A jump (setJump) ends at stopMode, or at the first unread page, and
// goes on after that statement in its own script, whatever stands before or after it on its line; a
// load goes on at the line after the one it loaded, whatever stood behind it on the loading line.
// Each game prints where it went; *load_lb prints L.
std::string jumpGame(const std::string& line) {
  return "setJump\n"
         "print 'a '\n" +
         line +
         "\n"
         "print 'goes on, choice=' + $(%0) + ' '\n"
         "end\n"
         "*choose\n"
         "print 'CHOICE_ASKED '\n"
         "cal %0 = 1\n"
         "return\n";
}

// The load's game: the saved position names the makeSave's next line, so the load goes on with
// the line after it; the statement behind that line's saveSave (x) must not run again.
std::string loadGame(const std::string& loadLine) {
  return "print 'a '\n"
         "cal %0 = 1\n"
         "clearSave : makeSave\n"
         "saveSave 1, 1 : print 'x '\n"
         "print 's '\n" +
         loadLine +
         "\n"
         "*done\n"
         "print 'end '\n"
         "end\n";
}

const std::string kLoadLb = "*load_lb\nprint 'L ' : cal %0 = 0\nreturn\n";

TEST_F(SaveRun, LoadLbReturnsWhereTheJumpEndedOrTheLoadResumes) {
  struct Case {
    const char* name;
    ScriptFiles scripts;
    const char* output;
  };
  const Case cases[] = {
      // A jump's end: it went on at the next line, and in the start script.
      {"stopMode, then a choice", {{"script/0.txt", jumpGame("stopMode : gosub *choose") + kLoadLb}},
       "a L CHOICE_ASKED goes on, choice=1 "},
      {"stopMode, then a statement", {{"script/0.txt", jumpGame("stopMode : print 'b '") + kLoadLb}},
       "a L b goes on, choice=0 "},
      {"stopMode behind an if", {{"script/0.txt", jumpGame("if (1) stopMode : print 'b '") + kLoadLb}},
       "a L b goes on, choice=0 "},
      {"stopMode between statements", {{"script/0.txt", jumpGame("print 'p ' : stopMode : print 'b '") + kLoadLb}},
       "a p L b goes on, choice=0 "},
      {"stopMode in another script",
       {{"script/0.txt", "goto *chapter\n" + kLoadLb}, {"script/chapter.txt", "*chapter\n" + jumpGame("stopMode : gosub *choose")}},
       "a L CHOICE_ASKED goes on, choice=1 "},
      {"stopMode in another script, in a game without load_lb",
       {{"script/0.txt", "goto *chapter\n"}, {"script/chapter.txt", "*chapter\n" + jumpGame("stopMode : gosub *choose")}},
       "a CHOICE_ASKED goes on, choice=1 "},
      {"the first unread page in another script",
       {{"script/0.txt", "setMessLine 0, 2\ngoto *chapter\n" + kLoadLb},
        {"script/chapter.txt", "*chapter\nsetJump\nprint 'a '\n\x82\xA0\n\nprint 'after '\nend\n"}},
       "a L after "},
      // A load, as the last round left it.
      {"a load behind an if", {{"script/0.txt", loadGame("if (%0) loadSave 1, 1 : print 'never '") + kLoadLb}},
       "a x s L s end "},
      {"a load between statements",
       {{"script/0.txt", loadGame("if (%0 == 0) goto *done\nprint 'p ' : loadSave 1, 1 : print 'never '") + kLoadLb}},
       "a x s p L s end "},
      {"a load in another script",
       {{"script/0.txt", "goto *chapter\n" + kLoadLb},
        {"script/chapter.txt", "*chapter\n" + loadGame("if (%0) loadSave 1, 1 : print 'never '")}},
       "a x s L s end "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_scriptRunLimits.statementBudget = 5000;
    std::filesystem::remove_all(g_szSaveFolder);
    ScriptRunResult r = runScripts(dir_, c.scripts);
    EXPECT_TRUE(r.boxes.empty()) << r.boxes[0];
    EXPECT_EQ(r.output, c.output);
    EXPECT_GT(g_scriptRunLimits.statementBudget, 0) << "the game ended by itself";
  }
}

}  // namespace

