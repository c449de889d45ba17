#include "script_runtime/script_container.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/crc.h"
#include "core/file_access.h"
#include "script_runner.h"
#include "script_runtime/main_loop.h"
#include "support/box_recorder.h"
#include "script_runtime/func_bind.h"
#include "core/game_title.h"
#include "core/archive_writer.h"
#include "script_runtime/script_state.h"
#include "script_runtime/variables.h"

namespace {

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  splitLines(text.data(), int(text.size()),
             [](void* ctx, const char* line, int len, int) {
               static_cast<std::vector<std::string>*>(ctx)->emplace_back(line, size_t(len));
             },
             &out);
  return out;
}

ScriptLine statements(const std::string& text) {
  ScriptLine line;
  splitStatements(line, text.data(), int(text.size()));
  return line;
}

// What the label scan finds in a script of these lines.
struct Scanned {
  int result = 0;
  std::unordered_map<uint32_t, ScriptLabel> labels;
  std::unordered_map<uint64_t, std::string> names;
  ReadFlagMap flags;
};
Scanned scan(uint64_t id, std::initializer_list<const char*> lines) {
  ScriptSlot slot;
  for (const char* t : lines) addScriptLine(slot, t, int(std::strlen(t)), 0);
  Scanned s;
  s.result = scanLabels(id, slot, s.labels, s.names, s.flags);
  return s;
}

}  // namespace

TEST(ScriptContainer, LinesEndAtLineFeedsOnly) {
  EXPECT_EQ(lines("a\nb\r\nc"), (std::vector<std::string>{"a", "b\r"}));  // a 1-byte last line is dropped
  EXPECT_EQ(lines("a\ncd"), (std::vector<std::string>{"a", "cd"}));
  EXPECT_EQ(lines("\x82\n\n"), (std::vector<std::string>{"\x82\n"}));   // a trail byte 0x0A is no line end
  EXPECT_TRUE(lines("").empty());
}

TEST(ScriptContainer, StatementsOfALine) {
  struct Case {
    std::string text;
    ScriptLine tokens;
  };
  const Case cases[] = {
      {"*label", {"*label"}},
      {"Some text", {"Some", " text"}},
      {"\x82\xA0text", {"\x82\xA0text"}},
      {"", {""}},
      {"cal %0 = 1 : print 'a;b' ; comment", {"cal", " %0 = 1", "print", " 'a;b'"}},
      {"goto *x // note", {"goto", " *x"}},
      {"if (%0 == 1) goto *a", {"if", " (%0 == 1)", "goto", " *a"}},
      {"if ((1)) cal %0 = 1 : end", {"if", " ((1))", "cal", " %0 = 1", "end", ""}},
      {"elseif (%0) print 1", {"elseif", " (%0)", "print", " 1"}},
      {"else print 1", {"else", "", "print", " 1"}},
      {"else", {"else", "", "", ""}},
      {"if (1)", {"if", " (1)", "", ""}},
      {"if (1", {"if", "", "", ""}},
      {"a::b", {"a", "", "b", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(statements(c.text), c.tokens) << c.text;
}

TEST(ScriptContainer, LoadTimeBindings) {
  g_mapDefsub.clear();
  g_mapFuncBind.clear();
  statements("defsub  word1 : funcLua luaFn, 1");
  EXPECT_TRUE(g_mapDefsub.count(crc32_hash("word1")));
  ASSERT_TRUE(g_mapFuncBind.count(crc32_hash("luaFn")));
  EXPECT_EQ(g_mapFuncBind[crc32_hash("luaFn")].handler, nullptr);
}

TEST(ScriptContainer, LabelsAndTextBlocks) {
  auto [result, labels, names, flags] = scan(77, {"*start", "cal %0 = 1", "\x82\xA0 first line of a block", "*notALabel",
                                                  "", "*two:print 1", "*", "\x82\xA2 second block"});
  ASSERT_EQ(result, 1);
  EXPECT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels.at(crc32_hash("start")).line, 0);
  EXPECT_EQ(labels.at(crc32_hash("two")).line, 5);
  EXPECT_EQ(labels.at(crc32_hash("")).line, 6);  // a lone '*' is a label with an empty name
  EXPECT_FALSE(labels.count(crc32_hash("notALabel")));
  EXPECT_EQ(flags, (ReadFlagMap{{2, 0}, {7, 0}}));
  EXPECT_EQ(names.at(77), "2D");
}

// A comment line is neither text nor a statement: it opens no text block, so a label on the very
// next line is found, and the running script passes over it without showing it. A comment inside a
// text block still belongs to the block.
TEST(ScriptContainer, CommentLinesAreNotText) {
  struct Case {
    const char* script;
    const char* output;
  };
  const Case cases[] = {
      {"; counts to three\n*loop\ncal %0 = %0 + 1\nif (%0 < 3) goto *loop\nprint %0\n", "3"},
      {"// the same with slashes\n*loop\ncal %0 = %0 + 1\nif (%0 < 3) goto *loop\nprint %0\n", "3"},
      {"goto *after\n;\n*after\nprint 'a'\n", "a"},
      {"labelExist %1, '*hidden'\nprint %1\nend\n\x82\xA0\n; in the block\n*hidden\n", "0"},
  };
  for (const Case& c : cases) {
    ScriptRunResult r = runScript0(c.script);
    EXPECT_EQ(r.result, 1) << c.script;
    EXPECT_TRUE(r.boxes.empty()) << c.script << ": " << (r.boxes.empty() ? "" : r.boxes[0]);
    EXPECT_EQ(r.output, c.output) << c.script;
  }
  auto [result, labels, names, flags] =
      scan(78, {"; note", "*first", "// note", "*second", "\x82\xA0 text", "; in the block", "*third"});
  ASSERT_EQ(result, 1);
  EXPECT_EQ(labels.size(), 2u);
  ASSERT_TRUE(labels.count(crc32_hash("first")) && labels.count(crc32_hash("second")));
  EXPECT_EQ(labels.at(crc32_hash("first")).line, 1);
  EXPECT_EQ(labels.at(crc32_hash("second")).line, 3);
  EXPECT_EQ(flags, (ReadFlagMap{{4, 0}}));
}

// The same script without its comment lines.
std::string withoutComments(const std::string& script) {
  std::string out;
  for (const std::string& line : lines(script))
    if (!isCommentLine(line)) out += line + "\n";
  return out;
}

// Nor is a comment line text to the message layout: a page ends at the blank line after its last
// text line, and a speaker's name standing alone takes the next text line as its message, whatever
// comment lines stand between. The script reads as it reads without them.
TEST(ScriptContainer, CommentLinesDoNotMoveAPageEnd) {
  struct Case {
    const char* what;
    const char* script;
    const char* output;
  };
  const Case cases[] = {
      {"before the blank line", "setMessLine 0, 2\n\x82\xA0\n; a note\n\ngetPage %1\nprint %1\n", "1"},
      {"two before the blank line",
       "setMessLine 0, 2\n\x82\xA0\n; a note\n// another\n\ngetPage %1\nprint %1\n", "1"},
      {"the line after next", "setMessLine 0, 6\n\x82\xA0\n\n; a note\n\ngetPage %1\nprint %1\n", "1"},
      {"every page of a longer script",
       "setMessLine 0, 2\nsufMessGosub '*w'\n\x82\xA0\n; a note\n\n\x82\xA2\n// two\n\nprint 'end'\nend\n"
       "*w\ngetPage %1\nprint '[', %1, ']'\nreturn\n",
       "[1][1]end"},
      {"a speaker's name alone",
       "setMessLine 0, 2\n\x81\x79\x96\xBC\x81\x7A\n; a note\n\x82\xA0\x82\xA2\n\ngetLog 0, $0\nprint $0\n",
       "\xE3\x81\x82\xE3\x81\x84\f"},  // printed in UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string plain = withoutComments(c.script);
    ASSERT_NE(plain, c.script);
    for (const std::string& script : {std::string(c.script), plain}) {
      ScriptRunResult r = runScript0(script);
      EXPECT_EQ(r.result, 1) << script;
      EXPECT_TRUE(r.boxes.empty()) << script << ": " << (r.boxes.empty() ? "" : r.boxes[0]);
      EXPECT_EQ(r.output, c.output) << script;
    }
  }
}

TEST(ScriptContainer, StartUpFailures) {
  struct Case {
    const char* name;
    ScriptFiles files;
    std::string report;
  };
  const Case cases[] = {
      {"no start script", {{"script/9.txt", "cal %0 = 1\n"}}, "開始スクリプトが読み込めませんでした"},
      {"empty container", {}, "開始スクリプトが読み込めませんでした"},
      {"bad label", {{"script/0.txt", "*a!b\n"}}, "[1] *a!b ※ラベル名が不正です"},
      {"duplicate label", {{"script/0.txt", "*x\nend\n*x\n"}}, "[3] *x ※ラベルが重複しています"},
      {"duplicate across scripts", {{"script/0.txt", "*y\n"}, {"script/1.txt", "*y\n"}}, "*y ※ラベルが重複しています"},
  };
  for (const Case& c : cases) {
    ScriptRunResult r = runScripts(c.files);
    EXPECT_EQ(r.result, 0) << c.name;
    ASSERT_EQ(r.boxes.size(), 1u) << c.name;
    EXPECT_NE(r.boxes[0].find(c.report), std::string::npos) << c.name << ": " << r.boxes[0];
  }
}

TEST(ScriptContainer, MissingOrDamagedContainerIsRefused) {
  TempDir dir;
  resetInterpreter();
  g_szBaseDir = dir.path().string() + "/";
  EXPECT_EQ(loadLabel(), 0);
  // A count that claims more records than the file holds.
  packScripts(dir, {{"script/0.txt", "end\n"}});
  const std::string good = TempDir::read(dir.file("script.dat"));
  std::string bytes = good;
  bytes[0] ^= 0x10;
  dir.write("script.dat", bytes);
  EXPECT_EQ(loadLabel(), 0);
  // A script stream damaged past zlib's check.
  bytes = good;
  bytes[bytes.size() - 3] ^= 0x55;
  dir.write("script.dat", bytes);
  EXPECT_EQ(loadLabel(), 0);
  clearFileIndexes();
}

TEST(ScriptContainer, AnEmptyScriptRunsAndShutsDown) {
  ScriptRunResult r = runScript0("");
  EXPECT_EQ(r.result, 1);
  EXPECT_TRUE(r.boxes.empty());
}

namespace {

// The container of one script with the unpacked-size field of its record set to size.
void forgeUnpackedSize(const TempDir& dir, uint32_t size) {
  std::string bytes = TempDir::read(dir.file("script.dat"));
  uint64_t id;
  std::memcpy(&id, bytes.data() + 4, 8);
  const uint32_t field = size ^ uint32_t(id);
  std::memcpy(bytes.data() + 4 + 17, &field, 4);
  dir.write("script.dat", bytes);
}

}  // namespace

// The unpacked size of a script entry is the inflate limit: 0 for a stream holding a script fails
// as a broken entry does, and a forged size reserves no more than the stored bytes could fill.
TEST(ScriptContainer, UnpackedSizeIsBoundedByTheStream) {
  struct Case {
    const char* name;
    std::string script;
    uint32_t size;
    int result;
    const char* report;
  } cases[] = {
      {"size 0 of a script", "cal %0 = 1\nend\n", 0, 0, ": スクリプトの読み込みに失敗しました"},
      {"size 0 of an empty script", "", 0, 1, nullptr},
      {"size near 2 GiB", "cal %0 = 7\nend\n", 0x7FFFFFFFu, 1, nullptr},
      {"size near 4 GiB", "cal %0 = 8\nend\n", 0xFFFFFFF0u, 1, nullptr},
  };
  for (const Case& c : cases) {
    TempDir dir;
    resetInterpreter();
    packScripts(dir, {{"script/0.txt", c.script}});
    forgeUnpackedSize(dir, c.size);
    freeMemory(g_pFileMemory);
    g_pFileMemory = nullptr;
    g_nFileMemorySize = 0;
    g_szBaseDir = dir.path().string() + "/";
    BoxRecorder boxes;
    EXPECT_EQ(runScript(), c.result) << c.name;
    if (c.report) {
      ASSERT_EQ(boxes.texts.size(), 1u) << c.name;
      EXPECT_NE(boxes.texts[0].find(c.report), std::string::npos) << c.name << ": " << boxes.texts[0];
      EXPECT_EQ(g_aIntVar[0], 0) << c.name;
    } else {
      EXPECT_TRUE(boxes.texts.empty()) << c.name;
    }
    EXPECT_LE(g_nFileMemorySize, 2u * 1032u * 64u) << c.name << ": reserved for a stream of a few bytes";
  }
  clearFileIndexes();
}

// A line chaining many `if (1) ` and `else ` splits into its statements and runs; each empty line
// and each token of the loaded script costs a few bytes, with no allocation of its own.
TEST(ScriptContainer, LongChainsAndManyEmptyLinesStaySmall) {
  std::string chain;
  for (int i = 0; i < 20000; ++i) chain += "if (1) ";
  ScriptLine tokens = statements(chain + "cal %0 = 1");
  ASSERT_EQ(tokens.size(), 40002u);
  EXPECT_EQ(tokens[39998], "if");
  EXPECT_EQ(tokens[40000], "cal");
  std::string elses;
  for (int i = 0; i < 3000; ++i) elses += "else ";
  ScriptLine elseTokens = statements(elses + "cal %1 = 2");
  EXPECT_EQ(elseTokens.size(), 2u * 3001u);
  ScriptRunResult r = runScript0(chain + "cal %0 = 1\n");
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(g_aIntVar[0], 1);

  ScriptSlot slot;
  for (int i = 0; i < 200000; ++i) addScriptLine(slot, "", 0, i + 1);
  EXPECT_EQ(slot.size(), 200000u);
  EXPECT_TRUE(slot[199999].empty());
  EXPECT_LE(slot.memoryUse(), 200000u * 8u) << "an empty line costs a 4-byte entry";
  for (int i = 0; i < 100000; ++i) addScriptLine(slot, "end", 3, i + 1);
  EXPECT_EQ(slot[200000][0], "end");
  EXPECT_LE(slot.memoryUse(), 200000u * 8u + 100000u * 48u);
}
