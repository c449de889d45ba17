#include "script_runtime/main_loop.h"

#include <gtest/gtest.h>

#include <string>

#include "commands/backlog_state.h"
#include "core/crc.h"
#include "script_runner.h"
#include "script_runtime/script_state.h"
#include "script_runtime/variables.h"

namespace {

// Speaker and message texts in Shift-JIS, and how the console shows them (UTF-8).
const std::string kOpen = "\x81\x79", kClose = "\x81\x7A";  // 【 】
const std::string kName = "\x8E\x75";                        // a two-byte name
const std::string kHello = "\x82\xB1\x82\xF1";               // two kana
const std::string kHelloUtf8 = "\xE3\x81\x93\xE3\x82\x93";

void setLabelHooks(const char* args, int) {
  g_nPreMessLabel = crc32_hash(args + 1);
}

}  // namespace

TEST(MainLoop, SpeakerTagOnItsOwnLine) {
  ScriptRunResult r = runScript0(kOpen + kName + kClose + "\n" + kHello + "\n");
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.output, kHelloUtf8 + "\n");
  EXPECT_EQ(std::string(g_aBacklogTag[0]), kName);
  EXPECT_EQ(g_aBacklogText[0], kHello);
}

TEST(MainLoop, SpeakerTagBeforeTheText) {
  ScriptRunResult r = runScript0(kOpen + kName + kClose + kHello + "\ncal %0 = 1\n");
  EXPECT_EQ(r.output, kHelloUtf8 + "\n");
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
  ScriptRunResult r = runScript0(kHello + "\n" + kHello + "\n\n" + kName + "\n\nend\n");
  EXPECT_EQ(r.output, kHelloUtf8 + "\n" + kHelloUtf8 + "\n" + "\xE5\xBF\x97\n");
  EXPECT_TRUE(r.boxes.empty());
  EXPECT_EQ(g_aBacklogText[0], kHello + kHello);
  EXPECT_EQ(g_aBacklogText[1], kName);
  EXPECT_EQ(g_nBacklogPos, 2);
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
  EXPECT_EQ(g_aIntVar[1], 0);
  EXPECT_EQ(g_aIntVar[2], 1);
}

TEST(MainLoop, PreMessageLabelRunsBeforeEachPage) {
  g_mapCommand[crc32_hash("testPreMess")] = setLabelHooks;
  ScriptRunResult r =
      runScript0("testPreMess*pre\n" + kHello + "\n\n" + kName + "\n\nend\n*pre\ncal %0 += 1\nreturn\n");
  EXPECT_EQ(g_aIntVar[0], 2);
  EXPECT_TRUE(r.boxes.empty());
  EXPECT_EQ(r.output, kHelloUtf8 + "\n\xE5\xBF\x97\n");
  g_mapCommand.erase(crc32_hash("testPreMess"));
}

TEST(MainLoop, JumpLoadsAnotherScriptIntoSlot2) {
  ScriptRunResult r = runScripts({{"script/0.txt", "goto *far\n"}, {"script/far.txt", "*far\ncal %0 = 1\n"}});
  EXPECT_EQ(g_aIntVar[0], 1);
  EXPECT_EQ(r.result, 1);
}

// Numbers beyond 32 bits print with their whole integer part.
TEST(MainLoop, PrintWritesWideNumbersWhole) {
  ScriptRunResult r = runScript0("print 0xFFFFFFFF\nprint ' '\nprint 3000000000 * 2\nprint ' '\nprint -2147483649\n");
  EXPECT_TRUE(r.boxes.empty()) << r.boxes[0];
  EXPECT_EQ(r.output, "4294967295 6000000000 -2147483649");
}

// Statements keep their key and compiled arguments between runs, and lose them with their slot:
// two scripts that take turns in slot 2 have different statements at the same places.
TEST(MainLoop, StatementCachesGoWithTheirSlot) {
  ScriptRunResult r = runScripts({{"script/0.txt", "for %5, 1, 3\ngosub *a\ngosub *b\nnext\n"},
                                  {"script/x.txt", "*a\ncal %1 += 1\nreturn\n"},
                                  {"script/y.txt", "*b\ncal %2 += 10\nreturn\n"}});
  EXPECT_TRUE(r.boxes.empty()) << r.boxes[0];
  EXPECT_EQ(g_aIntVar[1], 3);
  EXPECT_EQ(g_aIntVar[2], 30);
}
