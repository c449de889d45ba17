#include "script_runtime/main_loop.h"

#include <gtest/gtest.h>

#include <string>

#include "commands/backlog_state.h"
#include "core/crc.h"
#include "script_runner.h"
#include "script_runtime/script_state.h"
#include "script_runtime/variables.h"

namespace {

// Speaker and message texts in Shift-JIS; the log of a page ends each text line with 0x0C.
const std::string kOpen = "\x81\x79", kClose = "\x81\x7A";  // 【 】
const std::string kName = "\x8E\x75";                        // a two-byte name
const std::string kHello = "\x82\xB1\x82\xF1";               // two kana
const std::string kBreak = "\x0C";
// A page ends at a line before an empty line: the suffix label ends it.
const std::string kPageEnds = "setMessLine 0, 2\nsufMessGosub '*pageEnd'\n";
const std::string kPageEndLabel = "*pageEnd\nclearMess\nreturn\n";

void setLabelHooks(const char* args, int) {
  g_nPreMessLabel = crc32_hash(args + 1);
}

}  // namespace

TEST(MainLoop, SpeakerTagOnItsOwnLine) {
  ScriptRunResult r = runScript0(kOpen + kName + kClose + "\n" + kHello + "\n");
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.output, "") << "message lines go to the message window, not to the console";
  EXPECT_EQ(std::string(g_aBacklogTag[0]), kName);
  EXPECT_EQ(g_aBacklogText[0], kHello + kBreak);
}

TEST(MainLoop, SpeakerTagBeforeTheText) {
  ScriptRunResult r = runScript0(kOpen + kName + kClose + kHello + "\ncal %0 = 1\n");
  EXPECT_EQ(g_aBacklogText[0], kHello + kBreak);
  EXPECT_EQ(std::string(g_aBacklogTag[0]), kName);
  EXPECT_EQ(g_aIntVar[0], 1);
}

TEST(MainLoop, NameOnlyLineAtTheEndEndsTheRun) {
  ScriptRunResult r = runScript0("cal %0 = 1\n" + kOpen + kName + kClose + "\n");
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(g_aIntVar[0], 1);
}

TEST(MainLoop, ReadFlagsAndBacklogPages) {
  // Two blocks; the second line of the first block continues its page without bookkeeping.
  ScriptRunResult r =
      runScript0(kPageEnds + kHello + "\n" + kHello + "\n\n" + kName + "\n\nend\n" + kPageEndLabel);
  EXPECT_TRUE(r.boxes.empty()) << r.boxes[0];
  // A page that ends at a wait keeps no break after its last line.
  EXPECT_EQ(g_aBacklogText[0], kHello + kBreak + kHello);
  EXPECT_EQ(g_aBacklogText[1], kName);
  EXPECT_EQ(g_nBacklogPos, 2);
  EXPECT_EQ(g_aBacklogScriptLine[0], 2);
  EXPECT_EQ(g_aBacklogScriptLine[1], 5);
}

TEST(MainLoop, EndStopsBeforeTheNextStatement) {
  ScriptRunResult r = runScript0("cal %0 = 1 : end : cal %0 = 2\ncal %0 = 3\n");
  EXPECT_EQ(g_aIntVar[0], 1);
  EXPECT_TRUE(r.boxes.empty());
}

TEST(MainLoop, UnknownWordIsReportedAndTheRunGoesOn) {
  ScriptRunResult r = runScript0("cal %0 = 1\nnoSuchCommand 1, 2\ncal %1 = 2\n");
  EXPECT_EQ(g_aIntVar[1], 2);
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0], "未対応の命令です\r\nscript/0.txt[2] noSuchCommand");
}

TEST(MainLoop, CommandMapWinsOverDefsub) {
  ScriptRunResult r = runScript0("defsub cal\ncal %0 = 5\nend\n*cal\ncal %1 = 9\nreturn\n");
  EXPECT_EQ(g_aIntVar[0], 5);
  EXPECT_EQ(g_aIntVar[1], 0);
}

TEST(MainLoop, SkipModePassesOverTextAndLabels) {
  ScriptRunResult r = runScript0("for %0, 2, 1\n" + kHello + "\n*x\nif (1) cal %1 = 1\nnext\ncal %2 = 1\n");
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(g_aBacklogText[0], "") << "skipped text is not laid out";
  EXPECT_EQ(g_aIntVar[1], 0);
  EXPECT_EQ(g_aIntVar[2], 1);
}

TEST(MainLoop, PreMessageLabelRunsBeforeEachPage) {
  g_mapCommand[crc32_hash("testPreMess")] = setLabelHooks;
  ScriptRunResult r = runScript0("testPreMess*pre\n" + kPageEnds + kHello + "\n\n" + kName +
                                 "\n\nend\n*pre\ncal %0 += 1\nreturn\n" + kPageEndLabel);
  EXPECT_EQ(g_aIntVar[0], 2);
  EXPECT_TRUE(r.boxes.empty());
  EXPECT_EQ(g_aBacklogText[0], kHello);
  EXPECT_EQ(g_aBacklogText[1], kName);
  g_mapCommand.erase(crc32_hash("testPreMess"));
}

TEST(MainLoop, JumpLoadsAnotherScriptIntoSlot2) {
  ScriptRunResult r = runScripts({{"script/0.txt", "goto *far\n"}, {"script/far.txt", "*far\ncal %0 = 1\n"}});
  EXPECT_EQ(g_aIntVar[0], 1);
  EXPECT_EQ(r.result, 1);
}
