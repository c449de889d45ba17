// A page that begins on a line that begins no text block is reported with the script and line where
// it began, the line's text standing where a command's name stands, as every other report is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script_runner.h"

namespace {

// Every line end ends the page (setMessLine 2, 2): the suffix label ends it at once.
const std::string kEveryLineAPage = "setMessCreate 600, 300\nsetMessLine 2, 2\nsufMessGosub '*page_end'\n";
const std::string kPageEnd = "*page_end\nclearMess2\nreturn\n";

TEST(ReadFlagReport, APageOffABlockStartNamesItsScriptAndLine) {
  struct Case {
    const char* name;
    std::string script;
    std::vector<std::string> boxes;
  } cases[] = {
      {"a block's second line made a page", kEveryLineAPage + "一行目\n二行目\n\nend\n" + kPageEnd,
       {"既読チェックミス 4/1\r\nscript/0.txt[5] 二行目"}},
      {"a speaker's line after a \\ inside a block",
       "setMessCreate 600, 300\nsufMessGosub '*page_end'\n一行目\\\n【アン】\n二行目\n\nend\n" + kPageEnd,
       {"既読チェックミス 3/1\r\nscript/0.txt[4] 【アン】"}},
      {"inside a gosub", kEveryLineAPage + "gosub *story\nend\n*story\n一行目\n二行目\n\nreturn\n" + kPageEnd,
       {"既読チェックミス 7/1\r\nscript/0.txt[4]\r\nscript/0.txt[8] 二行目"}},
      {"blocks of one line each", kEveryLineAPage + "一行目\n\n二行目\n\nend\n" + kPageEnd, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScriptRunResult r = runScript0(c.script);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.boxes, c.boxes);
  }
}

}  // namespace
