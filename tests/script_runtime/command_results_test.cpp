// What commands return to Lua and Squirrel, case by case in both languages: every command with
// several results (Lua gets the values, Squirrel one array of them), and commands that stop at an
// error (Lua gets nils, Squirrel null, never an argument back).
#include <gtest/gtest.h>

#include <string>

#include "commands/backlog_state.h"
#include "display/engine_hooks.h"
#include "display/main_window.h"
#include "display/screen_modes.h"
#include "language_cases.h"
#include "platform/os/text_encoding.h"
#include "platform/window/cursor.h"
#include "platform/window/window.h"
#include "savedata/settings_store.h"
#include "sprite/message_layout.h"
#include "sprite_script_fixture.h"

namespace {

class CommandResults : public SpriteScriptTest {
 protected:
  void SetUp() override {
    SpriteScriptTest::SetUp();
    dropMachines();
    clearEvents();
  }
  void TearDown() override {
    dropMachines();
    clearEvents();
    resetSettings();
    SpriteScriptTest::TearDown();
  }
  // Nothing waits for the event reader but what a case puts there.
  static void clearEvents() {
    for (int32_t& word : g_aModeState) word = 0;
    g_nCloseRequest = g_nAspectChangeCount = g_nScreenModeCount = g_bFindEvent = 0;
    g_strFindText.clear();
  }
};

struct ResultCase {
  const char* call;     // the same text in Lua and Squirrel
  int results;          // the command's result count
  const char* values;   // what it returns, joined by commas; empty when it stops at an error
  const char* own;      // own-script lines run before the file
  void (*prepare)();    // state set before the run
};

void nothing() {}

}  // namespace

TEST_F(CommandResults, EveryCommandWithSeveralResultsAndTheErrorsInBothLanguages) {
  const ResultCase cases[] = {
      {"getMessLast()", 2, "78,0", "setMessCreate 50, 10\nあいう\n", [] { g_nMessFontSize = 26; }},
      {"getAlreadyReadFlag()", 2, "1,2", "あ\n\nい\n", nothing},
      {"getCursorPos()", 2, "12,34", "",
       [] {
         const platform::Point p = platform::clientToScreen(g_hWnd, platform::Point{12, 34});
         platform::setCursorPos(p.x, p.y);
       }},
      {"sp_gixy(2)", 2, "3,5", "", nothing},
      {"sp_giwh(2)", 2, "6,2", "", nothing},
      {"sp_gsz(1)", 2, "16,8", "", nothing},
      {"sp_gxy(1, 2, 2)", 2, "14,24", "", nothing},
      {"sp_gwh(1)", 2, "150,100", "sp_w 1, 150 : draw\n", nothing},
      {"sp_gwh(1)", 2, "53,59", "sp_wh 1, 53, 59 : draw\n", nothing},
      {"eventWait()", 3, "261,261,1", "", [] { g_nCloseRequest = 2; }},
      {"eventWaitPT()", 3, "262,262,1", "", [] { g_nAspectChangeCount = 1; g_nScreenAspect = 1; }},
      {"eventWaitDD()", 4, "263,1,0,ア", "",
       [] { g_bFindEvent = 1; g_nFindFlags = 1; g_strFindText = "ア"; }},
      {"eventWaitPD()", 4, "263,5,0,いろは", "",
       [] { g_bFindEvent = 1; g_nFindFlags = 5; g_strFindText = "いろは"; }},
      // The other shapes: one value, a list, none, and six values from a system function.
      {"sp_exist(1)", 1, "2", "", nothing},
      {"split(\"a,b,c\", \",\")", 1, "{a,b,c}", "", nothing},
      {"setEffectSkip(3)", 0, "", "", nothing},
      // Bodies that stop at their error push nothing.
      {"sp_ga(5)", 1, "", "", nothing},
      {"sp_gxy(5, 1, 2)", 2, "", "", nothing},
      {"sd_status(40)", 1, "", "", nothing},
      {"loadSaveText(-7)", 1, "", "", nothing},
  };
  writePicture("red.png", 16, 8, kRed);
  for (const ResultCase& c : cases) {
    for (Language language : kLanguages) {
      SCOPED_TRACE(std::string(languageName(language)) + ": " + c.call);
      dir_.write(forLanguage(language, "r.{ext}"),
                 resultLineHelper(language) + "print(line(" + std::to_string(c.results) + ", " + c.call + "));\n");
      c.prepare();
      ScriptRunResult r = run("sp 1, 'red.png', 0, 0 : sp_xy 1, 6, 20 : sp_cut 2, 'red.png', 0, 0, 3, 5, 6, 2 : draw\n" +
                              std::string(c.own) + forLanguage(language, "{load} 'r.{ext}'\n"));
      // print writes UTF-8 to the console.
      EXPECT_EQ(r.output, platform::sjisToUtf8(expectedResultLine(language, c.results, c.values)));
      const std::string first = !r.boxes.empty() ? r.boxes.front() : !reports().empty() ? reports().front() : "";
      EXPECT_EQ(!first.empty(), !*c.values && c.results > 0) << "an error is reported: " << first;
      dropMachines();
    }
  }
}
