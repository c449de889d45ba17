#include "core/error_report.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/file_access.h"
#include "core/script_position.h"
#include "platform/os/text_encoding.h"
#include "platform/ui/message_box.h"
#include "support/temp_dir.h"

namespace {

class FakePosition : public ScriptPositionSource {
 public:
  int kind = 1;
  std::vector<GosubLevel> levels;
  std::string current = "script/0.txt";
  int32_t line = 0;
  std::vector<TraceLevel> trace;
  int vmKind() const override { return kind; }
  std::vector<GosubLevel> gosubLevels() const override { return levels; }
  std::string currentScriptName() const override { return current; }
  int32_t currentLine() const override { return line; }
  std::vector<TraceLevel> traceLevels() const override { return trace; }
};

// Every test gets a scratch program folder, no save folder, recorded boxes and no script position.
class ErrorReport : public ::testing::Test {
 protected:
  void SetUp() override {
    g_szBaseDir = dir.path().string() + "/";
    g_szSaveDir.clear();
    setErrorCmd("");
    platform::setMessageBoxProvider([this](const platform::MessageBoxRequest& r) {
      boxes.push_back(r);
      return answer;
    });
  }
  void TearDown() override {
    platform::setMessageBoxProvider(nullptr);
    setScriptPositionSource(nullptr);
    g_szBaseDir.clear();
    g_szSaveDir.clear();
  }
  TempDir dir;
  std::vector<platform::MessageBoxRequest> boxes;
  int answer = IDOK;
};

TEST_F(ErrorReport, OwnScriptFormsByteForByte) {
  FakePosition pos;
  setScriptPositionSource(&pos);
  setErrorCmd("sp_rz");
  struct Case {
    std::vector<GosubLevel> levels;
    std::string current;
    int32_t line;
    std::string expected;
  } cases[] = {
      {{}, "script/0.txt", 39, "画像がありません\r\nscript/0.txt[40] sp_rz"},
      // Two gosub levels deep: two level lines between the message and the position.
      {{{"script/0.txt", 11}, {"5D3KQ0V1", 2}},
       "5D3KQ0V1",
       6,
       "画像がありません\r\nscript/0.txt[12]\r\n5D3KQ0V1[3]\r\n5D3KQ0V1[7] sp_rz"},
  };
  for (const auto& c : cases) {
    pos.levels = c.levels;
    pos.current = c.current;
    pos.line = c.line;
    EXPECT_EQ(composeErrorText("画像がありません"), c.expected);
  }
  pos.kind = 0;
  EXPECT_EQ(composeErrorText("画像がありません"), "画像がありません");
  setScriptPositionSource(nullptr);
  EXPECT_EQ(composeErrorText("x"), "x");
}

TEST_F(ErrorReport, LuaAndSquirrelTracebacks) {
  FakePosition pos;
  setScriptPositionSource(&pos);
  setErrorCmd("sp_load");
  pos.trace = {{"@" + g_szBaseDir + "lua/main.lua", 12, std::nullopt},
               {"@/elsewhere/x.lua", 3, std::string("f")},
               {"=[C]", -1, std::string("pcall")}};
  pos.kind = 2;
  EXPECT_EQ(composeErrorText("bad"),
            "sp_load bad\n\tlua/main.lua:12: main\n\t/elsewhere/x.lua:3: f\n\t=[C]:-1: pcall");
  pos.kind = 3;
  pos.trace = {{g_szBaseDir + "sq/a.nut", 7, std::string("run")}, {"native", -1, std::string("print")}};
  EXPECT_EQ(composeErrorText("bad"), "sp_load bad\n\tsq/a.nut:7: run\n\tnative:4294967295: print");
}

// A position taken while a command ran is reported as it was then, when the script has moved on
// (a thread that command started reports later): the same text and once-a-run key as a report made
// then, for the own script and for Lua.
TEST_F(ErrorReport, APositionTakenEarlierIsReportedAsItWas) {
  FakePosition pos;
  setScriptPositionSource(&pos);
  struct Case {
    int kind;
    std::vector<GosubLevel> levels;
    std::vector<TraceLevel> trace;
    std::string expected;
  } cases[] = {
      {1, {{"script/0.txt", 1}}, {}, "bad\r\nscript/0.txt[2]\r\nscript/0.txt[4] sp_ani"},
      {2, {}, {{"@lua/a.lua", 7, std::nullopt}}, "sp_ani bad\n\tlua/a.lua:7: main"},
  };
  for (const Case& c : cases) {
    pos.kind = c.kind;
    pos.levels = c.levels;
    pos.line = 3;
    pos.trace = c.trace;
    setErrorCmd("sp_ani");
    const ScriptPosition at = currentScriptPosition();
    errorc("bad", 1);
    pos.levels.clear();
    pos.line = 8;
    pos.trace = {{"@lua/b.lua", 30, std::string("g")}};
    setErrorCmd("goto");
    errorcAt(at, "bad", 1);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, c.expected);
    EXPECT_EQ(boxes[1].text, c.expected);
    EXPECT_EQ(boxes[1].reportKey, boxes[0].reportKey);
    boxes.clear();
  }
}

// The once-a-run rule of the boxes compares the failing position and the message, not the callers
// above it: one failing line reached through two gosubs (or two Lua or Squirrel callers) is one.
TEST_F(ErrorReport, RepeatsAreKeyedByTheFailingPositionNotTheCallers) {
  FakePosition pos;
  setScriptPositionSource(&pos);
  struct Case {
    const char* name;
    int kind;
    std::vector<GosubLevel> levels;
    int32_t line;
    std::vector<TraceLevel> trace;
    const char* command;
    const char* message;
    bool sameAsFirst;
  } cases[] = {
      {"own script", 1, {{"script/0.txt", 2}}, 9, {}, "bogus_cmd", "未対応の命令です", true},
      {"another caller", 1, {{"script/0.txt", 5}}, 9, {}, "bogus_cmd", "未対応の命令です", true},
      {"two levels deep", 1, {{"script/0.txt", 5}, {"script/0.txt", 9}}, 9, {}, "bogus_cmd", "未対応の命令です", true},
      {"another line", 1, {{"script/0.txt", 2}}, 10, {}, "bogus_cmd", "未対応の命令です", false},
      {"another command", 1, {{"script/0.txt", 2}}, 9, {}, "sp", "未対応の命令です", false},
      {"another message", 1, {{"script/0.txt", 2}}, 9, {}, "bogus_cmd", "画像がありません", false},
      {"lua", 2, {}, 0, {{"@a.lua", 4, std::string("f")}, {"@a.lua", 20, std::nullopt}}, "sp", "bad", true},
      {"lua, another caller", 2, {}, 0, {{"@a.lua", 4, std::string("f")}, {"@a.lua", 31, std::nullopt}}, "sp", "bad",
       true},
      // The name a function shows is the one its caller used: another alias is the same place.
      {"lua, called by another name", 2, {}, 0, {{"@a.lua", 4, std::string("alias")}}, "sp", "bad", true},
      {"lua, another line", 2, {}, 0, {{"@a.lua", 5, std::string("f")}, {"@a.lua", 20, std::nullopt}}, "sp", "bad",
       false},
      {"squirrel", 3, {}, 0, {{"a.nut", 4, std::string("f")}, {"a.nut", 20, std::string("main")}}, "sp", "bad", true},
      {"squirrel, another caller", 3, {}, 0, {{"a.nut", 4, std::string("f")}, {"b.nut", 2, std::string("g")}}, "sp",
       "bad", true},
  };
  std::string firstOf[4];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pos.kind = c.kind;
    pos.levels = c.levels;
    pos.line = c.line;
    pos.trace = c.trace;
    setErrorCmd(c.command);
    boxes.clear();
    errorc(c.message, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, composeErrorText(c.message));  // the box still shows the whole report
    ASSERT_FALSE(boxes[0].reportKey.empty());
    if (firstOf[c.kind].empty()) firstOf[c.kind] = boxes[0].reportKey;
    EXPECT_EQ(boxes[0].reportKey == firstOf[c.kind], c.sameAsFirst) << boxes[0].reportKey;
  }
}

TEST_F(ErrorReport, LogGoesToProgramFolderUntilASaveFolderIsChosen) {
  errorc("一つ目", 1);
  EXPECT_EQ(TempDir::read(dir.file("Information.txt")), "一つ目\n");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Error");
  EXPECT_EQ(boxes[0].text, "一つ目");
  EXPECT_EQ(boxes[0].icon, platform::BoxIcon::Error);

  std::filesystem::create_directories(dir.path() / "save");
  g_szSaveDir = dir.file("save") + "\\";  // a Documents save folder keeps '\'
  errord("二つ目", 1);
  EXPECT_EQ(TempDir::read(dir.file("save/Information.txt")), "二つ目\n");
  EXPECT_EQ(TempDir::read(dir.file("Information.txt")), "一つ目\n");
}

TEST_F(ErrorReport, ConsoleFormWritesNoLogAndNoBox) {
  FakePosition pos;
  setScriptPositionSource(&pos);
  setErrorCmd("print");
  testing::internal::CaptureStdout();
  errorc("表示", 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, platform::sjisToUtf8("表示\r\nscript/0.txt[1] print\n"));
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.file("Information.txt")));
}

TEST_F(ErrorReport, UnwritableLogStillShowsTheBox) {
  g_szSaveDir = dir.file("no/such/folder/");
  errord("x", 1);
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(ErrorReport, ConfirmAndInformationBoxes) {
  answer = IDNO;
  EXPECT_EQ(showConfirmBox("終了しますか？"), IDNO);
  answer = IDCANCEL;
  EXPECT_EQ(showConfirmBoxEx("作りますか？", "はい", "いいえ"), IDCANCEL);
  answer = IDOK;
  showInformationBox("情報");
  // An answer the box has no button for becomes its default.
  answer = IDCANCEL;
  EXPECT_EQ(showConfirmBox("q"), IDYES);
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].title, "Confirm");
  EXPECT_EQ(boxes[0].buttons, platform::BoxButtons::YesNo);
  EXPECT_EQ(boxes[1].buttons, platform::BoxButtons::YesNoCancel);
  EXPECT_EQ(boxes[1].yesText, "はい");
  EXPECT_EQ(boxes[1].noText, "いいえ");
  EXPECT_EQ(boxes[2].title, "Information");
  EXPECT_FALSE(std::filesystem::exists(dir.file("Information.txt")));  // only errors are logged
}

TEST_F(ErrorReport, ErrorCmdIsBoundedAndExported) {
  std::string longName(200, 'a');
  setErrorCmd(longName);
  EXPECT_EQ(std::string(g_szErrorCmd), std::string(127, 'a'));
  // 126 ASCII bytes and a double-byte character would need 128 bytes: the character is left out.
  setErrorCmd(std::string(126, 'b') + "表");
  EXPECT_EQ(std::string(g_szErrorCmd), std::string(126, 'b'));
  char* p = nullptr;
  EXPECT_EQ(getErrorCmd(&p), &p);
  EXPECT_EQ(p, g_szErrorCmd);
  EXPECT_EQ(getErrorCmd(nullptr), nullptr);
}

// Without a provider, a headless run prints the box to standard error and takes scripted answers.
TEST(MessageBoxHeadless, PrintsAndAnswersWithoutBlocking) {
  ASSERT_TRUE(platform::messageBoxesHeadless());  // tools/test.sh sets ENGINE_HEADLESS=1
  platform::queueMessageBoxAnswers({IDNO});
  testing::internal::CaptureStderr();
  int first = showConfirmBox("続けますか？");
  int second = showConfirmBox("続けますか？");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(first, IDNO);
  EXPECT_EQ(second, IDYES);
  EXPECT_EQ(err, "[Confirm] " + platform::sjisToUtf8("続けますか？") + " -> No\n[Confirm] " +
                     platform::sjisToUtf8("続けますか？") + " -> Yes\n");
}

}  // namespace
