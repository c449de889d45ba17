// The reports an author gets for the faults of a small game: a store into a name never declared,
// the line a report names, and reports that name what they concern. Box texts compared as bytes.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/convert.h"
#include "core/crc.h"
#include "savedata/settings_store.h"
#include "script_runner.h"
#include "sprite/sprite_slots.h"
#include "sprite_script_fixture.h"
#include "script_runtime/script_state.h"
#include "script_runtime/variables.h"
#include "sprite/message_layout.h"

namespace {

struct ReportCase {
  std::string script;
  std::vector<std::string> boxes;  // whole box texts, in order
};

void expectReports(const std::vector<ReportCase>& cases) {
  for (const ReportCase& c : cases) {
    ScriptRunResult r = runScript0(c.script);
    EXPECT_EQ(r.result, 1) << c.script;
    EXPECT_EQ(r.boxes, c.boxes) << c.script;
  }
}

}  // namespace

// The value goes nowhere, as before, but the author is told which name was never declared; the
// other stores of the same statement still happen.
TEST(ErrorReports, StoresIntoUndeclaredNamesAreReportedByName) {
  expectReports({
      {"int kept\ncal %score = 5, %kept = 7\n",
       {"script/0.txt[2] %score = 5 ※%score 変数が宣言されていません"}},
      {"cal %score += 1\n", {"script/0.txt[1] %score += 1 ※%score 変数が宣言されていません"}},
      {"cal $title = 'x'\n", {"script/0.txt[1] $title = 'x' ※$title 変数が宣言されていません"}},
      {"string s='nope'\ncal %$s = 1\n", {"script/0.txt[2] %$s = 1 ※%nope 変数が宣言されていません"}},
      {"cal %%n = 1\n", {"script/0.txt[1] %%n = 1 ※%n 変数が宣言されていません"}},
      {"cal *($buf 1)2 = 3\n", {"script/0.txt[1] *($buf 1)2 = 3 ※$buf 変数が宣言されていません"}},
      {"existFile 'x', %found\n", {"%found 変数が宣言されていません\r\nscript/0.txt[1] existFile"}},
      {"timeGetTime %now\n", {"%now 変数が宣言されていません\r\nscript/0.txt[1] timeGetTime"}},
      {"split 'a,b', ',', $first, %second\n",
       {"$first 変数が宣言されていません\r\nscript/0.txt[1] split",
        "%second 変数が宣言されていません\r\nscript/0.txt[1] split"}},
      {"lower $name\n", {"$name 変数が宣言されていません\r\nscript/0.txt[1] lower"}},
      {"labelExist %has, *x\n*x\n", {"%has 変数が宣言されていません\r\nscript/0.txt[1] labelExist"}},
      {"variableExist %known, %other\n", {"%known 変数が宣言されていません\r\nscript/0.txt[1] variableExist"}},
      {"for %i, 1, 2\nnext\n", {"%i 変数が宣言されていません\r\nscript/0.txt[1] for"}},
      // A gosub level names the start script as the failing line does.
      {"defsub sub\nsub 4\nend\n*sub\ngetParam %n\nreturn\n",
       {"%n 変数が宣言されていません\r\nscript/0.txt[2]\r\nscript/0.txt[5] getParam"}},
  });
  g_aIntVar[0] = g_aIntVar[1] = -1;
  runScript0("int kept\ncal %score = 5, %kept = 7\nint score\ncal %0 = %kept, %1 = %score\n");
  EXPECT_EQ(g_aIntVar[0], 7);
  EXPECT_EQ(g_aIntVar[1], 0) << "the store declared nothing";
}

// A value of the other type stores nothing, as before, but the author is told which target, as
// written, kept its value; the other stores of the same statement still happen.
TEST(ErrorReports, StoresOfTheOtherTypeAreReportedByTarget) {
  const std::string declared = "string s = 'kept'\nint n = 7\nstring line\nint score = 3\n";
  expectReports({
      {declared + "cal $s = 5\ncal %n = '12'\ncal $line = %score\n",
       {"script/0.txt[5] $s = 5 ※$s 変数に代入する型が合いません",
        "script/0.txt[6] %n = '12' ※%n 変数に代入する型が合いません",
        "script/0.txt[7] $line = %score ※$line 変数に代入する型が合いません"}},
      {"cal %0 = 'x', %1 = 2\n", {"script/0.txt[1] %0 = 'x' ※%0 変数に代入する型が合いません"}},
      {"cal %0 += name\n", {"script/0.txt[1] %0 += name ※%0 変数に代入する型が合いません"}},
      {"cal $0 += 1\n", {"script/0.txt[1] $0 += 1 ※$0 変数に代入する型が合いません"}},
      {"string to='n'\nint n\ncal %$to = 'x'\n", {"script/0.txt[3] %$to = 'x' ※%$to 変数に代入する型が合いません"}},
      {"cal $0 = 'ab'\ncal *$0 = 'x'\n", {"script/0.txt[2] *$0 = 'x' ※*$0 変数に代入する型が合いません"}},
      {"cal $0 = 'abc'\ncal *($0 1)2 = 'x'\n",
       {"script/0.txt[2] *($0 1)2 = 'x' ※*($0 1)2 変数に代入する型が合いません"}},
  });
  runScript0(declared + "cal $s = 5\ncal %n = '12'\ncal %1 = %n, $1 = $s\n");
  EXPECT_EQ(g_aIntVar[1], 7);
  EXPECT_EQ(g_aStringVar[1], "kept");
  // A statement run again stores through its compiled form: told each time, the value still kept.
  ScriptRunResult again = runScript0("int n = 7\nfor %0, 1, 2\ncal %n = 'x'\nnext\ncal %1 = %n\n");
  EXPECT_EQ(again.boxes, std::vector<std::string>(2, "script/0.txt[3] %n = 'x' ※%n 変数に代入する型が合いません"));
  EXPECT_EQ(g_aIntVar[1], 7);
}

// Reads keep their silent value, declared names and numbered variables store without a report, a
// result place that is no reference at all stays unreported, and conversions and declarations take
// a value of either type.
TEST(ErrorReports, ReadsAndDeclaredStoresStaySilent) {
  ScriptRunResult r = runScript0(
      "cal %0 = %score + 1, $0 = $title + 'a'\nvariableExist %1, %score\nint score\nstring title\n"
      "cal %score = 2, $title = 'b'\nexistFile 'x', %score\ntimeGetTime 5\nfor %score, 1, 1\nnext\n"
      "cal %2 = %score\n"
      "int n = '12'\nstring s = 5\ncal %3 = %('12'), $3 = $(5), %4 = %n, $4 = $s, %5 = 'a' == 'a'\n");
  EXPECT_TRUE(r.boxes.empty()) << r.boxes[0];
  EXPECT_EQ(g_aIntVar[0], 1);
  EXPECT_EQ(g_aStringVar[0], "a");
  EXPECT_EQ(g_aIntVar[1], 0);
  EXPECT_EQ(g_aIntVar[2], 2) << "the loop left %score one past its end";
  EXPECT_EQ(g_aIntVar[3], 12);
  EXPECT_EQ(g_aStringVar[3], "5");
  EXPECT_EQ(g_aIntVar[4], 0) << "a declaration stores the value's number, a text's being 0";
  EXPECT_EQ(g_aStringVar[4], "") << "and the value's text, a number's being empty";
  EXPECT_EQ(g_aIntVar[5], 1);
}

// An assignment's report counts lines from 1 as every other report does, so neighbouring lines
// never share a number.
TEST(ErrorReports, AssignmentReportsCountLinesFromOne) {
  expectReports({
      {"cal %0 = 1\ncal %1 = 2\nnoSuchWord\ncal %300 = 5\n",
       {"未対応の命令です\r\nscript/0.txt[3] noSuchWord", "script/0.txt[4] %300 = 5 ※変数番号が範囲外です"}},
      {"cal %0 = 4, %0 /= 0\nif\n", {"script/0.txt[1]  0 ※０で除算しようとしました", "式が不正です\r\nscript/0.txt[2] if"}},
      {"print 1\ngoto *x\n*x\ncal $0 -= 'a'\nnoSuchWord\n",
       {"script/0.txt[4]  'a' ※文字変数に -= 複合代入演算子は使えません",
        "未対応の命令です\r\nscript/0.txt[5] noSuchWord"}},
  });
}

// Each report says what it concerns: the channel given no file, the missing label's name, the
// ruby group at its line, the defsub word whose arguments were cut, a page longer than the buffer
// setMessCreate gave (once a page, at the line and from the first character dropped).
TEST(ErrorReports, ReportsNameWhatIsWrong) {
  const int width = g_nMessWidth, height = g_nMessHeight, fontSize = g_nMessFontSize;
  expectReports({
      {"sd 1\n", {"1 サウンドファイル名が指定されていません\r\nscript/0.txt[1] sd"}},
      {"sd 2, '', 0, 500\n", {"2 サウンドファイル名が指定されていません\r\nscript/0.txt[1] sd"}},
      {"print 1\nsd_load 3, ''\n", {"3 サウンドファイル名が指定されていません\r\nscript/0.txt[2] sd_load"}},
      {"preMessGosub '*before'\n", {"*beforeラベルが存在しません\r\nscript/0.txt[1] preMessGosub"}},
      {"sufMessGosub '*after'\n", {"*afterラベルが存在しません\r\nscript/0.txt[1] sufMessGosub"}},
      {"print 1\n{漢/かん\n", {"ルビの処理が不正です\r\nscript/0.txt[2] {漢/かん"}},
      {"{漢字\n", {"ルビの処理が不正です\r\nscript/0.txt[1] {漢字"}},
      {"setMessWH 2, 16, 26\nあい{漢字/かん}\n", {"ルビが行を跨いでいます\r\nscript/0.txt[2] {漢字/かん}"}},
      {"print 1\nearly 1\nfuncLua early, 0\n", {"early関数が登録されていません\r\nscript/0.txt[2] early"}},
      {"defsub word\nword " + std::string(300, 'a') + "\nend\n*word\nreturn\n",
       {"引数が長すぎるため切り詰めました\r\nscript/0.txt[2] word"}},
      {"setMessCreate 3, 10\nあい\nうえお\n\nformatMess\nかきくけ\n",
       {"ページの文字数がメッセージバッファ(3文字)を超えています。超えた文字は表示されません\r\nscript/0.txt[3] えお",
        "ページの文字数がメッセージバッファ(3文字)を超えています。超えた文字は表示されません\r\nscript/0.txt[6] け"}},
      {"setMessCreate 10, 1\nあ{漢字/かんじ}い\n",
       {"ページのルビの文字数がルビバッファ(1文字)を超えています。超えた文字は表示されません\r\n"
        "script/0.txt[2] {漢字/かんじ}"}},
  });
  g_nMessWidth = width;
  g_nMessHeight = height;
  g_nMessFontSize = fontSize;
}

// Every line of a report names a script one way: the two start scripts by their paths (on the
// gosub lines too, also of a preMessGosub label called from a page), every other by its hashed name.
TEST(ErrorReports, EveryLineNamesAScriptOneWay) {
  const std::string chapter = scriptHashedName(crc64String("script/chapter.txt"));
  const struct {
    ScriptFiles files;
    std::vector<std::string> boxes;
  } cases[] = {
      {{{"script/0.txt", "print 1\ngosub *sub\nend\n*sub\nnosuchword\nreturn\n"}},
       {"未対応の命令です\r\nscript/0.txt[2]\r\nscript/0.txt[5] nosuchword"}},
      {{{"script/0.txt", "preMessGosub '*pre'\nあ\n\nend\n*pre\nnosuchword\nreturn\n"}},
       {"未対応の命令です\r\nscript/0.txt[1]\r\nscript/0.txt[6] nosuchword"}},
      {{{"script/0.txt", "goto *one\n*zero\nnosuchword\nreturn\n"}, {"script/1.txt", "*one\ngosub *zero\nend\n"}},
       {"未対応の命令です\r\nscript/1.txt[2]\r\nscript/0.txt[3] nosuchword"}},
      {{{"script/0.txt", "goto *ch\n*zero\nnosuchword\nreturn\n"}, {"script/chapter.txt", "*ch\ngosub *zero\nend\n"}},
       {"未対応の命令です\r\n" + chapter + "[2]\r\nscript/0.txt[3] nosuchword"}},
      {{{"script/0.txt", "gosub *ch\nend\n"}, {"script/chapter.txt", "*ch\nnosuchword\nreturn\n"}},
       {"未対応の命令です\r\nscript/0.txt[1]\r\n" + chapter + "[2] nosuchword"}},
      // Reports made while the scripts are read name them the same way.
      {{{"script/0.txt", "end\n*a!b\n"}}, {"script/0.txt[2] *a!b ※ラベル名が不正です"}},
      {{{"script/0.txt", "end\n"}, {"script/1.txt", "*x\n*x\n"}}, {"script/1.txt[2] *x ※ラベルが重複しています"}},
  };
  for (const auto& c : cases) {
    ScriptRunResult r = runScripts(c.files);
    EXPECT_EQ(r.boxes, c.boxes) << c.files[0].second;
  }
}

// A slot that cannot be written is reported where the script asked for it.
TEST(ErrorReports, ASlotThatCannotBeWrittenIsReportedAtItsLine) {
  TempDir dir;
  const std::string folder = g_szSaveFolder;
  g_szSaveFolder = dir.path().string() + "/save/";
  std::filesystem::create_directories(g_szSaveFolder + "save009.dat");
  std::filesystem::create_directories(g_szSaveFolder + "save010.txt");
  ScriptRunResult r = runScripts(dir, {{"script/0.txt", "print 1\nsaveSave 9, 1\nsaveSave 10, 0\n"}});
  EXPECT_EQ(r.boxes, (std::vector<std::string>{
                         g_szSaveFolder + "save009.dat の保存に失敗しました\r\nscript/0.txt[2] saveSave",
                         g_szSaveFolder + "save010.txt の保存に失敗しました\r\nscript/0.txt[3] saveSave"}));
  g_szSaveFolder = folder;
}

// A slot with no file is reported where the script asked for it, with the reader's own text.
TEST(ErrorReports, AnEmptySlotIsReportedAtItsLine) {
  TempDir dir;
  const std::string folder = g_szSaveFolder;
  g_szSaveFolder = dir.path().string() + "/save/";
  ScriptRunResult r = runScripts(dir, {{"script/0.txt", "print 1\nloadSave 7, 1\nloadSaveText 8, 0, $0\n"}});
  const std::string missing = std::string(" ") + std::strerror(ENOENT) + "\r\nscript/0.txt";
  EXPECT_EQ(r.boxes, (std::vector<std::string>{
                         "loadDataZlib\n" + g_szSaveFolder + "save007.dat" + missing + "[2] loadSave",
                         "loadDataZlib\n" + g_szSaveFolder + "save008.txt" + missing + "[3] loadSaveText"}));
  g_szSaveFolder = folder;
}

namespace {
class ErrorReportsOfPictures : public SpriteScriptTest {};
}  // namespace

// No picture name (an empty text, a number where the name goes, a defsub word called without it)
// is told as such at its line by every command that loads a picture by name, not as the program
// folder that the empty name would open.
TEST_F(ErrorReportsOfPictures, AMissingNameIsToldAtItsLine) {
  writePicture("red.png", 8, 8, kRed);
  const std::string missing = "画像ファイル名が指定されていません\r\n";
  const struct {
    std::string script;  // run after line 1, which shows red.png in sprite 1
    std::string box;
  } cases[] = {
      {"sp 12, '', 0, 0\n", missing + "script/0.txt[2] sp"},
      {"sp 12, 5, 0, 0\n", missing + "script/0.txt[2] sp"},
      {"sp 12, '?red.png', 0, 0\n", missing + "script/0.txt[2] sp"},
      {"sp_cut 12, '', 0, 0, 0, 0, 4, 4\n", missing + "script/0.txt[2] sp_cut"},
      {"sp_st 12, '', 0, 8, 8, 0, 0\n", missing + "script/0.txt[2] sp_st"},
      {"sp_st 1, '', 0, 8, 8, 100, 500\ntestClock 1000 : draw\n", missing + "script/0.txt[2] sp_st"},
      {"sp_mask 1, '', 0, 0, 1, 0, 0\n", missing + "script/0.txt[2] sp_mask"},
      {"sp_ani 12, '', 0, 0, 0, 0, 0\n", missing + "script/0.txt[2] sp_ani"},
      {"effect 3, 100, 0, '', 1, 0\n", missing + "script/0.txt[2] effect"},
      {"defsub show\nshow\nend\n*show\ngetParam $0\nsp 12, $0, 0, 0\nreturn\n",
       missing + "script/0.txt[3]\r\nscript/0.txt[7] sp"},
  };
  for (const auto& c : cases) {
    ScriptRunResult r = run("sp 1, 'red.png', 0, 0 : draw\n" + c.script);
    EXPECT_EQ(r.boxes, std::vector<std::string>{c.box}) << c.script;
    clearSpriteAll();
    std::memset(static_cast<void*>(g_aSpriteSlot), 0, sizeof g_aSpriteSlot);
  }
}
