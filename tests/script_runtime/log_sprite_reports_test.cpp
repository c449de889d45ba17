// Log-text sprites (logsp) and their reports: a text its box holds draws with no report, and what
// the box cannot hold (a line too long, too many lines, the first line's ruby above the box) is
// reported with its cause at the logsp line; a game that never sets the log layout draws ruby texts
// whole and says nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/text_encoding.h"
#include "sprite/message_layout.h"
#include "sprite/sprite_slots.h"
#include "sprite_script_fixture.h"
#include "support/process.h"
#include "support/script_games.h"
#include "support/temp_dir.h"

namespace {

class LogSpriteReports : public SpriteScriptTest {
 protected:
  void SetUp() override {
    SpriteScriptTest::SetUp();
    saved_ = {g_nLogWidth, g_nLogHeight, g_nLogFontSize, g_nLogLineHeight, g_nLogCharGap, g_nLogLineGap};
  }
  void TearDown() override {
    int* words[] = {&g_nLogWidth, &g_nLogHeight, &g_nLogFontSize, &g_nLogLineHeight, &g_nLogCharGap, &g_nLogLineGap};
    for (size_t i = 0; i < saved_.size(); ++i) *words[i] = saved_[i];
    SpriteScriptTest::TearDown();
  }
  std::vector<int> saved_;
};

// Size 20 (advance 20, no character gap); the log layout and the logsp line are the script's lines
// 2 and 3.
TEST_F(LogSpriteReports, WhatTheBoxCannotHoldIsReportedAtItsLine) {
  struct Case {
    const char* name;
    const char* layout;  // setMessLog's arguments
    const char* logsp;   // logsp's arguments
    std::vector<std::string> boxes;
  } cases[] = {
      {"ruby over both lines of a box that holds them", "4, 5, 20, 24, 0, 10", "1, '{漢字/かんじ}が\x0C{字/じ}', 0, 2",
       {}},
      {"a ruby wider than its base at the first column", "4, 5, 20, 24, 0, 10", "1, '{灯/ちょうちん}', 0, 1", {}},
      {"a line as long as the box", "2, 5, 20, 24, 0, 10", "1, 'あいうえ', 0, 1", {}},
      {"a line longer than the box", "2, 5, 20, 24, 0, 10", "1, 'あいうえお', 0, 1",
       {"行が枠の幅 (4 文字) を超えています\r\nscript/0.txt[3] logsp"}},
      {"a ruby past the box's right end", "2, 5, 20, 24, 0, 10", "1, 'あいう{え/ええええ}', 0, 1",
       {"行が枠の幅 (4 文字) を超えています\r\nscript/0.txt[3] logsp"}},
      {"more lines than the box", "4, 5, 20, 24, 0, 10", "1, 'あ\x0Cい\x0Cう\x0C', 0, 2",
       {"行数 3 が枠の行数 2 を超えています\r\nscript/0.txt[3] logsp"}},
      {"the first line's ruby without room above it", "4, 5, 20, 24, 0, 4", "1, '{夜/よる}の{町/まち}', 0, 1",
       {"一行目のルビが枠に収まりません (setMessLog の行間 4 がルビの高さ 10 より小さい)\r\nscript/0.txt[3] logsp"}},
      {"a ruby on a later line only", "4, 5, 20, 24, 0, 4", "1, 'よる\x0C{夜/よる}', 0, 2", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScriptRunResult r = run(std::string("setMessCreate 10, 10 : ssp_set 'IPAGothic', 20, 0, 0xFFFFFF, 0xFFFFFF, 0\n"
                                              "setMessLog ") +
                                  c.layout + "\nlogsp " + c.logsp + "\n");
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.boxes, c.boxes);
    clearSpriteAll();
  }
}

// A fresh game that never sets the log layout: its log sprites hold a line of ruby text with the
// ruby above it, and the run reports nothing of them. A line then set longer than its box is cut,
// and its one report says why and where: the glyphs cut with it are no report of their own.
TEST(LogSpriteProgram, RubyTextsAfterSetMessCreateDrawWithoutAReport) {
  TempDir game;
  packScripts(game, {{"script/0.txt",
                      "screen 800, 600, 800, 2\n"
                      "setMessCreate 256, 128\n"
                      "logsp 30, '{提灯/ちょうちん}が灯る', 0, 1\n"
                      "logsp 31, '{夜/よる}の{町/まち}', 0, 1\n"
                      "setMessLog 2, 5, 20, 24, 0, 10\n"
                      "logsp 32, 'あいうえお', 0, 1\n"
                      "print '<done>'\n"
                      "end\n"}});
  std::filesystem::create_symlink(std::string(ENGINE_BIN_DIR) + "/Release", game.path() / "Release");
  const ProcessResult r = runProcess((game.path() / "Release").string(), {}, 60000);
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(r.output, "<done>");
  EXPECT_EQ(r.errors, platform::sjisToUtf8("[Error] 行が枠の幅 (4 文字) を超えています\r\nscript/0.txt[6] logsp\n"));
}

}  // namespace
