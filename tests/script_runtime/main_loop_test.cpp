#include "script_runtime/main_loop.h"

#include <gtest/gtest.h>

#include <string>

#include "commands/backlog_state.h"
#include "commands/message_commands.h"
#include "savedata/save_state.h"
#include "savedata/settings_store.h"
#include "core/crc.h"
#include "script_runner.h"
#include "script_runtime/script_state.h"
#include "script_runtime/variables.h"
#include "display/engine_hooks.h"
#include "sprite/lookahead.h"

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

// The tag's field holds 255 bytes: a longer name is cut before the character that does not fit
// whole, never after a lead byte.
TEST(MainLoop, LongSpeakerTagIsCutAtACharacter) {
  const std::string longName = std::string(254, 'a') + kName + kName;
  runScript0(kOpen + longName + kClose + kHello + "\n");
  EXPECT_EQ(std::string(g_aBacklogTag[0]), std::string(254, 'a'));
  runScript0(kOpen + std::string(253, 'a') + kName + kName + kClose + kHello + "\n");
  EXPECT_EQ(std::string(g_aBacklogTag[0]), std::string(253, 'a') + kName) << "a character that fits is kept";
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

TEST(MainLoop, TheRunsEndEmptiesTheLookaheadAndButtonMaps) {
  g_mapLookaheadImage[1] = "bg/a.png";
  g_mapLookaheadCharacter[2] = "fg/b.png";
  g_mapLookaheadStop[3] = "bg/stop.png";
  g_mapButton[4] = 0;
  g_vecFontList.assign(1, "a face");
  ScriptRunResult r = runScript0("cal %0 = 1\n");
  EXPECT_EQ(g_aIntVar[0], 1);
  EXPECT_TRUE(g_mapLookaheadImage.empty());
  EXPECT_TRUE(g_mapLookaheadCharacter.empty());
  EXPECT_TRUE(g_mapLookaheadStop.empty());
  EXPECT_TRUE(g_mapButton.empty());
  EXPECT_TRUE(g_vecFontList.empty());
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

namespace {

// The read-flag state a text line meets, set by a test command just before it.
struct ReadFlagCase {
  const char* name;
  int flag;  // the block's flag before, -1 for a block missing from the map
  int skipping, autoMode, autoSkip, readSkip;
  // After the line:
  int textRead, modeSkip, modeChange, autoSkipAfter, flagAfter;
  bool reported;
};
const ReadFlagCase* g_readCase = nullptr;

void setReadState(const char*, int) {
  ReadFlagMap& flags = g_mapScriptInfo[g_idStartScript];
  if (g_readCase->flag < 0) flags.erase(1);
  else flags[1] = g_readCase->flag;
  g_aModeState[0] = g_readCase->skipping;  // a fast mode the stop clears with the skip
  g_aModeState[1] = g_readCase->skipping;
  g_aModeState[2] = g_readCase->autoMode;
  g_aModeState[3] = 0;
  g_nAlreadyReadAutoSkip = g_readCase->autoSkip;
  g_nAlreadyReadSkip = g_readCase->readSkip;
  g_bTextAlreadyRead = -1;
}

void readFlagAfter(const char*, int) {
  const ReadFlagMap& flags = g_mapScriptInfo[g_idStartScript];
  g_aIntVar[9] = flags.count(1) ? flags.at(1) : -1;
}

}  // namespace

// The read flags of a text block decide the automatic skip: reading read text starts it, unread
// text stops it (unless skipping goes on through unread text), and a block missing from the map is
// reported and still shown. Through the real main loop, each case from its own state.
TEST(MainLoop, ReadFlagsStartAndStopTheSkip) {
  const ReadFlagCase cases[] = {
      {"read text starts the automatic skip", 1, 0, 0, 1, 0, 1, 1, 3, 3, 1, false},
      {"read text without the setting", 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, false},
      {"read text while skipping already", 1, 1, 0, 1, 0, 1, 1, 0, 1, 1, false},
      {"read text in auto mode", 1, 0, 1, 1, 0, 1, 0, 0, 1, 1, false},
      {"unread text stops the engine's skip", 0, 1, 0, 3, 0, 0, 0, 33, 1, 1, false},
      {"unread text stops the user's skip", 0, 1, 0, 0, 0, 0, 0, 33, 0, 1, false},
      {"skipping through unread text", 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, false},
      {"unread text marked read", 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, false},
      {"block missing from the map", -1, 1, 0, 1, 0, -1, 1, 0, 1, -1, true},
  };
  g_mapCommand[crc32_hash("testReadState")] = setReadState;
  g_mapCommand[crc32_hash("testReadAfter")] = readFlagAfter;
  for (const ReadFlagCase& c : cases) {
    g_readCase = &c;
    ScriptRunResult r = runScript0("testReadState\n" + kHello + "\n\ntestReadAfter\n");
    EXPECT_EQ(g_aBacklogText[0].substr(0, kHello.size()), kHello) << c.name << ": the text is laid out";
    EXPECT_EQ(g_bTextAlreadyRead, c.textRead) << c.name;
    EXPECT_EQ(g_aModeState[1], c.modeSkip) << c.name;
    EXPECT_EQ(g_aModeState[3], c.modeChange) << c.name;
    if (c.modeChange == 33) {
      EXPECT_EQ(g_aModeState[0], 0) << c.name;
    }
    EXPECT_EQ(g_nAlreadyReadAutoSkip, c.autoSkipAfter) << c.name;
    EXPECT_EQ(g_aIntVar[9], c.flagAfter) << c.name;
    if (c.reported) {
      ASSERT_EQ(r.boxes.size(), 1u) << c.name;
      EXPECT_EQ(r.boxes[0], "既読チェックミス 1/0\r\nscript/0.txt[2] " + kHello) << c.name;
    } else {
      EXPECT_TRUE(r.boxes.empty()) << c.name << ": " << r.boxes[0];
    }
  }
  g_mapCommand.erase(crc32_hash("testReadState"));
  g_mapCommand.erase(crc32_hash("testReadAfter"));
  for (int32_t& m : g_aModeState) m = 0;
  g_nAlreadyReadAutoSkip = g_nAlreadyReadSkip = 0;
}

namespace {

void setReplay(const char*, int) {
  g_idReplayScript = g_idSlot2Script;  // the script now in slot 2
  g_nReplayLine = 0;
  g_nRestoreMode = 1;
  g_bTextAlreadyRead = -1;
}

void setOtherReplay(const char*, int) {
  setReplay(nullptr, 0);
  g_idReplayScript = 12345;  // another script's position is not reached here
}

}  // namespace

// A pending replay takes the first text line of its script at or after the replay line: the load
// is completed there and the line's flag is taken as it stands; a replay of another script leaves
// the line's read state alone.
TEST(MainLoop, PendingReplayCompletesAtItsLine) {
  g_mapCommand[crc32_hash("testReplay")] = setReplay;
  g_mapCommand[crc32_hash("testOtherReplay")] = setOtherReplay;
  ScriptRunResult mine = runScripts({{"script/0.txt", "goto *far\n"},
                                     {"script/far.txt", "*far\ntestReplay\n" + kHello + "\n\ncal %0 = 1\n"}});
  EXPECT_EQ(g_idReplayScript, 0u) << "the replay is done";
  EXPECT_EQ(g_nRestoreMode, 0) << "the load was completed";
  EXPECT_EQ(g_bTextAlreadyRead, 0) << "the unread block's flag, unchanged";
  EXPECT_TRUE(mine.boxes.empty());

  ScriptRunResult other = runScripts({{"script/0.txt", "goto *far\n"},
                                      {"script/far.txt", "*far\ntestOtherReplay\n" + kHello + "\n\ncal %0 = 1\n"}});
  EXPECT_EQ(g_idReplayScript, 12345u);
  EXPECT_EQ(g_nRestoreMode, 1);
  EXPECT_EQ(g_bTextAlreadyRead, -1) << "nothing is taken while another script's replay is pending";
  EXPECT_EQ(g_aIntVar[0], 1);
  g_idReplayScript = 0;
  g_nRestoreMode = 0;
  g_mapCommand.erase(crc32_hash("testReplay"));
  g_mapCommand.erase(crc32_hash("testOtherReplay"));
}

namespace {

void setSuffixLabel(const char* args, int) { g_nSufMessLabel = crc32_hash(args + 1); }

}  // namespace

// The suffix label runs after every page the layout ends, before the script goes on.
TEST(MainLoop, SuffixLabelRunsAfterEachPage) {
  g_mapCommand[crc32_hash("testSufMess")] = setSuffixLabel;
  ScriptRunResult r = runScript0("setMessLine 0, 2\ntestSufMess*suf\n" + kHello + "\n\ncal %1 = %0\n" + kName +
                                 "\n" + kHello + "\n\ncal %2 = %0\nend\n*suf\ncal %0 += 1\nclearMess\nreturn\n");
  EXPECT_TRUE(r.boxes.empty()) << r.boxes[0];
  EXPECT_EQ(g_aIntVar[0], 2);
  EXPECT_EQ(g_aIntVar[1], 1) << "the first page's label ran before the next statement";
  EXPECT_EQ(g_aIntVar[2], 2);
  EXPECT_EQ(g_aBacklogText[0], kHello);
  EXPECT_EQ(g_aBacklogText[1], kName + kBreak + kHello);
  g_nSufMessLabel = 0;
  g_mapCommand.erase(crc32_hash("testSufMess"));
}

// Untrusted scripts run with bounds: the statement budget ends an endless loop as the script's end
// would, and the filter takes commands out of the map.
TEST(MainLoop, RunLimitsBoundTheStatementsAndTheCommands) {
  struct Limits {
    ~Limits() { g_scriptRunLimits = {}; }
  } restore;
  g_scriptRunLimits.statementBudget = 50;
  ScriptRunResult endless = runScript0("*top\ncal %0 += 1\ngoto *top\n");
  EXPECT_EQ(endless.result, 1);
  EXPECT_GE(g_aIntVar[0], 16);  // every pass takes two or three statements of the 50
  EXPECT_LE(g_aIntVar[0], 25);
  EXPECT_EQ(g_scriptRunLimits.statementBudget, 0);

  g_scriptRunLimits = {};
  g_scriptRunLimits.filterCommands = [](std::unordered_map<uint32_t, CommandHandler>& map) {
    map.erase(crc32_hash("cal"));
  };
  ScriptRunResult filtered = runScript0("cal %0 = 7\nint n = 3\n");
  EXPECT_EQ(filtered.result, 1);
  EXPECT_EQ(g_aIntVar[0], 0);
  ASSERT_EQ(filtered.boxes.size(), 1u);
  EXPECT_NE(filtered.boxes[0].find("cal"), std::string::npos);
}
