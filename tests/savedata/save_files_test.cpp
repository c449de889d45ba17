// Save slots and the rollback stack: slot names, what a slot file holds, pushes, the two kinds of
// rollback and the calls they refuse, slot comments, slots past the settings files' size limit,
// and saves cut short by a killed process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/backlog_state.h"
#include "core/convert.h"
#include "core/crc.h"
#include "core/file_access.h"
#include "core/script_position.h"
#include "savedata/data_container.h"
#include "savedata/rollback_trim.h"
#include "savedata/save_files.h"
#include "savedata/save_state.h"
#include "savedata/settings_store.h"
#include "script_runtime/script_state.h"
#include "script_runtime/variables.h"
#include "support/box_recorder.h"
#include "support/command_runner.h"
#include "support/killed_child.h"
#include "support/long_play.h"
#include "support/temp_dir.h"

namespace {

// A state whose "Massage" line holds backlog position 0 and the given stack depth.
std::string stateText(int depth, int line = 1) {
  return "File=0," + std::to_string(line) + "\nMassage=65536,65536,0,0,0,0,0,1," + std::to_string(depth) + "\n";
}
std::string section(const std::string& comment, int depth) { return stateText(depth) + "Comment=" + comment + "\n"; }
std::string joined(const std::vector<std::string>& sections) {
  std::string text;
  for (const std::string& s : sections) text += (text.empty() ? "" : "`\n") + s;
  return text;
}

// The slot file's text as the container gives it back; "<fail>" when it cannot be read.
std::string slotText(int slot, int compressed) {
  uint8_t* block = nullptr;
  uint32_t length = 0;
  const std::string path = saveSlotPath(slot, compressed);
  if (loadDataZlib(path.c_str(), compressed, &block, &length, kSaveFileLimit) != 0) return "<fail>";
  std::string text(reinterpret_cast<char*>(block), length);
  freeMemory(block);
  return text;
}

void resetSaveState() {
  g_strSaveStack.clear();
  g_strSaveSnapshot.clear();
  g_strSaveComment.clear();
  g_nSaveStackDepth = 0;
  clearBacklog();
  g_nBacklogPos = 0;
  g_nRestoreMode = 0;
  g_idReplayScript = 0;
  g_nReplayLine = 0;
  g_nPendingLabel = 0;
  g_nScriptRequest = 0;
  g_nEndOfLine = 0;
  g_mapLabel.clear();
}

class SaveFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSaveState();
    // Reports here carry their message alone: a script position another suite of this program
    // installed would name whatever command it ran last.
    setScriptPositionSource(nullptr);
    g_szSaveFolder = dir_.path().string() + "/save/";
  }
  void TearDown() override {
    resetSaveState();
    g_szSaveFolder.clear();
  }
  // Pushes a state of the given depth under its comment.
  static void push(int keep, const std::string& comment, int depth, const char* label = "") {
    g_strSaveSnapshot = stateText(depth);
    g_strSaveComment = comment;
    pushSave(keep, label);
  }
  // A stack of n sections "s0".."s<n-1>" with depth n - 1.
  static std::vector<std::string> stackOf(int n) {
    std::vector<std::string> sections;
    for (int k = 0; k < n; ++k) {
      push(k == 0 ? 0 : 1, "s" + std::to_string(k), k);
      sections.push_back(section("s" + std::to_string(k), k));
    }
    return sections;
  }

  TempDir dir_;
  BoxRecorder boxes_;
};

TEST_F(SaveFiles, SlotPathsNameTheSlotInTheSaveFolder) {
  struct Case {
    int slot, compressed;
    const char* name;
  } cases[] = {{7, 1, "save007.dat"}, {1234, 1, "save1234.dat"}, {7, 0, "save007.txt"}, {0, 5, "save000.dat"}, {-5, 0, "save-05.txt"}};
  for (const Case& c : cases) EXPECT_EQ(saveSlotPath(c.slot, c.compressed), g_szSaveFolder + c.name) << c.name;

  // A folder so deep that the path outgrows its 255 bytes is refused, and nothing is written.
  g_szSaveFolder = dir_.path().string() + "/" + std::string(250, 'd') + "/";
  EXPECT_EQ(saveSlotPath(1, 1), "");
  EXPECT_TRUE(boxes_.saw("パスが長すぎます"));
  g_strSaveSnapshot = stateText(0);
  saveSave(1, 1);
  EXPECT_FALSE(std::filesystem::exists(g_szSaveFolder));
  runCommand("existSave", "1, 1, %0");
  EXPECT_EQ(g_aIntVar[0], 0);
}

TEST_F(SaveFiles, PushesStartAndGrowTheStack) {
  push(0, "a", 0);
  push(0, "b", 0);
  EXPECT_EQ(g_strSaveStack, section("b", 0)) << "keep 0 starts a new stack";
  EXPECT_EQ(g_nSaveStackDepth, 0);
  EXPECT_EQ(g_strSaveSnapshot, "") << "a push uses the snapshot up";
  push(1, "c", 1);
  EXPECT_EQ(g_strSaveStack, joined({section("b", 0), section("c", 1)}));
  EXPECT_EQ(g_nSaveStackDepth, 1);

  // A label adds the position the state resumes at: the label's script and the line before it.
  g_mapLabel[crc32_hash("here")] = ScriptLabel{"here", 0x1234ABCDull, 10};
  push(1, "d", 2, "*here");
  const std::string withFile2 = stateText(2) + "File2=" + lltos32(0x1234ABCDull) + ",9\nComment=d\n";
  EXPECT_EQ(g_strSaveStack, joined({section("b", 0), section("c", 1), withFile2}));
  EXPECT_EQ(g_nSaveStackDepth, 2);

  // A missing label is shown, and the state is still pushed without a position of its own.
  push(1, "e", 3, "*nowhere");
  EXPECT_TRUE(boxes_.saw("*nowhere ラベルが存在しません"));
  EXPECT_EQ(g_nSaveStackDepth, 3);
  EXPECT_EQ(g_strSaveStack, joined({section("b", 0), section("c", 1), withFile2, section("e", 3)}));

  // The first push onto an empty stack starts it, whatever keep says.
  g_strSaveStack.clear();
  push(1, "f", 0);
  EXPECT_EQ(g_strSaveStack, section("f", 0));
  EXPECT_EQ(g_nSaveStackDepth, 0);
}

TEST_F(SaveFiles, ASlotHoldsTheStackThenTheStateAndItsComment) {
  g_strSaveSnapshot = "File=0,4\n";
  g_strSaveComment = "saved";
  saveSave(7, 0);
  EXPECT_EQ(TempDir::read(g_szSaveFolder + "save007.txt"), "File=0,4\nComment=saved\n") << "a plain file";
  EXPECT_EQ(g_strSaveSnapshot, "File=0,4\n") << "the snapshot is kept for another save";
  saveSave(7, 1);
  EXPECT_EQ(slotText(7, 1), "File=0,4\nComment=saved\n");
  EXPECT_NE(TempDir::read(g_szSaveFolder + "save007.dat"), "File=0,4\nComment=saved\n") << "stored compressed";

  const std::vector<std::string> stack = stackOf(2);
  g_strSaveSnapshot = stateText(2);
  g_strSaveComment = "two\r\nlines";
  saveSave(2, 1);
  EXPECT_EQ(slotText(2, 1), joined({stack[0], stack[1], stateText(2) + "Comment=two  lines\n"}))
      << "the comment stays one line";
}

TEST_F(SaveFiles, ALoadKeepsEverySectionButTheLastAsTheStack) {
  const std::vector<std::string> stack = stackOf(2);
  g_strSaveSnapshot = stateText(2);
  g_strSaveComment = "now";
  saveSave(3, 1);
  g_strSaveStack = "other";
  loadSave(3, 1);
  EXPECT_EQ(g_strSaveStack, joined(stack));
  // Loading again gives the same stack: sections do not gather blank lines.
  saveSave(3, 1);
  loadSave(3, 1);
  EXPECT_EQ(g_strSaveStack, joined(stack));

  // A slot saved without a stack becomes a stack of its one state, which a step back restores.
  g_strSaveStack.clear();
  g_strSaveSnapshot = stateText(0);
  saveSave(4, 0);
  loadSave(4, 0);
  EXPECT_EQ(g_strSaveStack, section("now", 0));
  popSave(-1);
  EXPECT_EQ(g_strSaveStack, section("now", 0));
  EXPECT_EQ(g_nSaveStackDepth, 0);

  // A slot that cannot be read is reported and changes nothing.
  loadSave(55, 1);
  EXPECT_TRUE(boxes_.saw("save055.dat"));
  EXPECT_EQ(g_strSaveStack, section("now", 0));
}

TEST_F(SaveFiles, AStepBackRestoresTheNewestSectionAndLowersTheDepth) {
  const std::vector<std::string> stack = stackOf(3);
  ASSERT_EQ(g_nSaveStackDepth, 2);
  // The backlog stays on the page each state holds (page 0), where the page comes again as at its
  // start; the page before it holds the page shown before.
  g_nBacklogPos = 9;
  popSave(-1);
  EXPECT_EQ(g_strSaveStack, joined({stack[0], stack[1]}));
  EXPECT_EQ(g_nSaveStackDepth, 1);
  EXPECT_EQ(g_nBacklogPos, 0);

  g_nBacklogPos = 9;
  popSave(-1);
  EXPECT_EQ(g_strSaveStack, stack[0]);
  EXPECT_EQ(g_nSaveStackDepth, 0);
  EXPECT_EQ(g_nBacklogPos, 0);

  // At depth 0 the only section is restored again and stays.
  g_nBacklogPos = 9;
  popSave(-1);
  EXPECT_EQ(g_strSaveStack, stack[0]);
  EXPECT_EQ(g_nSaveStackDepth, 0);
  EXPECT_EQ(g_nBacklogPos, 0);

  // An empty stack restores an empty state and becomes one empty section.
  g_strSaveStack.clear();
  popSave(-1);
  EXPECT_EQ(g_strSaveStack, "\n");
  EXPECT_EQ(g_nSaveStackDepth, 0);
}

TEST_F(SaveFiles, ABackToAPageRestoresItsSectionAndReplaysToIt) {
  const std::vector<std::string> stack = stackOf(3);
  g_mapLabel[crc32_hash("load_lb")] = ScriptLabel{"load_lb", 0, 1};
  struct Case {
    int position, n, page;
  } cases[] = {{5, 2, 3}, {1, 3, 198}, {7, 0, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    g_strSaveStack = joined(stack);
    g_nSaveStackDepth = 2;
    g_nBacklogPos = c.position;
    g_aBacklogSaveDepth[c.page] = 1;
    g_aBacklogScript[c.page] = 0xABCull + uint64_t(c.page);
    g_aBacklogScriptLine[c.page] = uint16_t(40 + c.page);
    g_nRestoreMode = 0;
    popSave(c.n);
    EXPECT_EQ(g_strSaveStack, joined({stack[0], stack[1]})) << "the restored section stays the newest";
    EXPECT_EQ(g_nSaveStackDepth, 1);
    EXPECT_EQ(g_idReplayScript, 0xABCull + uint64_t(c.page));
    EXPECT_EQ(g_nReplayLine, 40 + c.page);
    EXPECT_EQ(g_nRestoreMode, 2) << "the script runs to the page in jump mode";
    EXPECT_EQ(g_nPendingLabel, 0u) << "load_lb waits for the end of the replay";
  }
}

TEST_F(SaveFiles, RollbacksOutsideTheStackAreReportedAndChangeNothing) {
  const std::vector<std::string> stack = stackOf(3);
  struct Case {
    const char* what;
    int n;
    uint16_t pageDepth;
    bool emptyStack;
    const char* report;
  } cases[] = {
      {"below -1", -2, 0, false, "-2 戻るページ数が不正です"},
      {"past the ring", 200, 0, false, "200 戻るページ数が不正です"},
      {"a page of an older, longer stack", 4, 3, false, "4 ページ前のセーブデータがありません"},
      {"a page while nothing is stacked", 0, 0, true, "0 ページ前のセーブデータがありません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_strSaveStack = c.emptyStack ? "" : joined(stack);
    g_nSaveStackDepth = 2;
    g_nBacklogPos = 10;
    g_aBacklogSaveDepth[(10 - c.n + 200) % 200] = c.pageDepth;
    g_nRestoreMode = 0;
    g_idReplayScript = 0;
    g_strSaveComment = "kept";
    boxes_.texts.clear();
    popSave(c.n);
    EXPECT_TRUE(boxes_.saw(c.report));
    EXPECT_EQ(g_strSaveStack, c.emptyStack ? "" : joined(stack));
    EXPECT_EQ(g_nSaveStackDepth, 2);
    EXPECT_EQ(g_nBacklogPos, 10);
    EXPECT_EQ(g_nRestoreMode, 0);
    EXPECT_EQ(g_idReplayScript, 0u);
    EXPECT_EQ(g_strSaveComment, "kept");
  }
}

TEST_F(SaveFiles, TheCommentOfASlotIsItsSavedStatesUpToAComma) {
  stackOf(2);
  g_strSaveSnapshot = stateText(2);
  g_strSaveComment = "chapter 3, the bridge";
  saveSave(4, 1);
  std::string comment;
  ASSERT_TRUE(loadSaveText(4, 1, &comment));
  EXPECT_EQ(comment, "chapter 3") << "not a stacked state's comment, and cut at the comma";
  runCommand("loadSaveText", "4, 1, $3");
  EXPECT_EQ(g_aStringVar[3], "chapter 3");

  dir_.write("save/save005.txt", "File=0,1\n");
  g_aStringVar[3] = "untouched";
  runCommand("loadSaveText", "5, 0, $3");
  EXPECT_TRUE(boxes_.saw("コメントがありません"));
  EXPECT_EQ(g_aStringVar[3], "untouched") << "no result without a comment";
  EXPECT_FALSE(loadSaveText(6, 0, &comment)) << "no such slot";

  runCommand("setSaveText", "'menu text'");
  runCommand("getSaveText", "$4");
  EXPECT_EQ(g_aStringVar[4], "menu text");
}

TEST_F(SaveFiles, OnlyABackQuoteOnALineOfItsOwnSeparatesSections) {
  // "～" is 0x81 0x60: its second byte is a back quote.
  const std::string first = "msgBuffer0=a`b,\nmsgBuffer1=\x81\x60\n";
  const std::string text = first + "`\n" + "File=0,1\n";
  const std::vector<std::string_view> sections = splitStackSections(text);
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0], first);
  EXPECT_EQ(sections[1], "File=0,1\n");
  EXPECT_EQ(splitStackSections("").size(), 1u);
}

TEST_F(SaveFiles, SlotsPastTheSettingsFilesLimitStillLoad) {
  // Pseudo-random letters and digits, so the compressed file is past 1 MiB as well.
  static const char kSymbols[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string big = stateText(0);
  const size_t head = big.size();
  big.resize(head + (1600u << 10));
  uint32_t seed = 12345;
  for (size_t i = head; i < big.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    big[i] = i % 64 == 63 ? '\n' : kSymbols[(seed >> 16) % 62];
  }
  big.back() = '\n';
  g_strSaveSnapshot = big;
  g_strSaveComment = "big";
  for (int compressed : {0, 1}) {
    SCOPED_TRACE(compressed);
    boxes_.texts.clear();
    saveSave(9, compressed);
    const std::string path = saveSlotPath(9, compressed);
    ASSERT_GT(TempDir::read(path).size(), size_t(kDataFileLimit.stored));
    g_strSaveStack.clear();
    loadSave(9, compressed);
    EXPECT_TRUE(boxes_.texts.empty()) << boxes_.texts.front();
    EXPECT_EQ(g_strSaveStack, big + "Comment=big\n");
  }
}

TEST_F(SaveFiles, AFolderThatCannotBeMadeIsReportedAndNothingIsWritten) {
  dir_.write("blocked", "a file where the folder should be");
  g_szSaveFolder = dir_.file("blocked") + "/save/";
  g_strSaveSnapshot = stateText(0);
  saveSave(1, 1);
  EXPECT_TRUE(boxes_.saw(g_szSaveFolder + " フォルダを作成出来ませんでした"));
}

// A state the next load would refuse (a string doubled 28 times would do it) is not written: the
// failure is reported and the slot written before stays, and loads.
TEST_F(SaveFiles, AStateTheLoadWouldRefuseIsNotWrittenAndTheOldSlotLoads) {
  for (int compressed : {1, 0}) {
    SCOPED_TRACE(compressed);
    boxes_.texts.clear();
    g_strSaveSnapshot = stateText(0);
    g_strSaveComment = "old";
    saveSave(1, compressed);
    const std::string path = saveSlotPath(1, compressed);
    const std::string before = TempDir::read(path);
    ASSERT_FALSE(before.empty());
    // The comment line makes it one line more than the limit allows.
    g_strSaveSnapshot.assign(compressed ? kSaveFileLimit.unpacked : kSaveFileLimit.stored, 'a');
    g_strSaveComment = "new";
    saveSave(1, compressed);
    g_strSaveSnapshot = std::string();
    ASSERT_EQ(boxes_.texts.size(), 1u);
    EXPECT_EQ(boxes_.texts[0], path + " の保存に失敗しました");
    EXPECT_EQ(TempDir::read(path), before);
    loadSave(1, compressed);
    EXPECT_EQ(g_strSaveComment, "old");
    EXPECT_EQ(boxes_.texts.size(), 1u);
  }
}

// 5,000 pages of play, each pushed with pushSave 1: the stack keeps only the states the 200 pages
// of the ring can roll back to (and at most one batch not dropped yet), so the slot stays that
// small and loads; a rollback to any page of the ring, and on from a restored page, reaches the
// state of that page.
TEST_F(SaveFiles, ALongPlayKeepsTheSlotBoundedAndEveryPageReachable) {
  constexpr int kPages = 5000;
  const size_t most = size_t(kBacklogPages + kRollbackTrimBatch);
  startLongPlay();
  for (int i = 0; i < kPages; ++i) {
    showPlayPage(i);
    if (i % 500 == 499) {
      ASSERT_LE(splitStackSections(g_strSaveStack).size(), most) << "page " << i;
    }
  }
  g_strSaveComment = "long";
  makeSave();
  saveSave(1, 1);
  const std::string slot = slotText(1, 1);
  EXPECT_LE(splitStackSections(slot).size(), most + 1);
  EXPECT_LT(slot.size(), size_t(kSaveFileLimit.unpacked / 16));
  for (int back : {0, 65, 199}) {
    loadSave(1, 1);
    ASSERT_EQ(g_mapIntVar["g_page"], kPages - 1);
    popSave(back);
    EXPECT_EQ(g_mapIntVar["g_page"], kPages - 1 - back) << back << " pages back";
    g_nRestoreMode = 0;
  }
  // The restored state's own pages name the sections as the stack numbers them now.
  loadSave(1, 1);
  popSave(150);
  popSave(10);
  EXPECT_EQ(g_mapIntVar["g_page"], kPages - 161);
  EXPECT_TRUE(boxes_.texts.empty()) << boxes_.texts.front();
  endLongPlay();
}

// Temporaries that killed writes left beside the slots (and the settings and flags files) go when
// the save folder is taken up; the slots stay, and other files are not touched.
TEST_F(SaveFiles, StaleTemporariesOfTheSaveFolderAreRemoved) {
  g_strSaveSnapshot = stateText(0);
  saveSave(1, 1);
  for (const char* name : {"save001.dat.tmp", "save012.txt.tmp", "setting.dat.tmp", "already.dat.tmp", "notes.txt.tmp",
                           "saveX.dat.tmp"})
    dir_.write(std::string("save/") + name, "half written");
  removeStaleSaveTemporaries();
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path() / "save")) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"notes.txt.tmp", "save001.dat", "saveX.dat.tmp"}));
  loadSave(1, 1);
  EXPECT_TRUE(boxes_.texts.empty());
}

// The child saves two different states into one slot, one after the other, until it is killed.
struct SaveLoop {
  std::string first, second;
  int compressed;
};
void saveForever(void* arg) {
  const SaveLoop& loop = *static_cast<const SaveLoop*>(arg);
  for (int k = 0;; k ^= 1) {
    g_strSaveSnapshot = k ? loop.second : loop.first;
    saveSave(1, loop.compressed);
  }
}

TEST_F(SaveFiles, AProcessKilledWhileSavingLeavesTheOldOrTheNewSlotWhole) {
  std::string a = stateText(0), b = stateText(1);
  for (int i = 0; i < 12000; ++i) {
    a += "Integer=g_a" + std::to_string(i) + "=" + std::to_string(i * 7) + "\n";
    b += "Integer=g_b" + std::to_string(i) + "=" + std::to_string(i * 3) + "\n";
  }
  g_strSaveComment = "c";
  for (int compressed : {0, 1}) {
    SCOPED_TRACE(compressed);
    SaveLoop loop{a, b, compressed};
    g_strSaveSnapshot = a;
    saveSave(1, compressed);
    int killedWhileRunning = 0;
    for (int round = 0; round < 12; ++round) {
      if (runChildAndKill(saveForever, &loop, 1000 + round * 1300)) ++killedWhileRunning;
      const std::string text = slotText(1, compressed);
      ASSERT_TRUE(text == a + "Comment=c\n" || text == b + "Comment=c\n") << "round " << round << ": " << text.size();
    }
    EXPECT_GT(killedWhileRunning, 0);
    removeStaleSaveTemporaries();
    EXPECT_FALSE(std::filesystem::exists(saveSlotPath(1, compressed) + ".tmp"));
    EXPECT_NE(slotText(1, compressed), "<fail>");
  }
}

}  // namespace
