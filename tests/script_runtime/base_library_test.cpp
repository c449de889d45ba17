// Base library commands run as small own scripts: text commands, kana, random numbers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "script_runner.h"
#include "script_runtime/random.h"
#include "script_runtime/regex_binding.h"
#include "script_runtime/text_commands.h"
#include "script_runtime/variables.h"

namespace {

// A variable that a case leaves out of both lists goes unchecked, so a row names each result that
// matters to it.
struct ScriptCase {
  std::string script;
  std::vector<std::pair<int, std::string>> strings;  // $n -> expected bytes
  std::vector<std::pair<int, int>> ints;             // %n -> expected value
  std::string box;                                   // expected start of the only box, or none
};

// Each case runs as a script of its own, and its results are read from the global variable arrays
// afterwards. Failed values only add to the report, so one run shows every wrong variable of a
// case.
void runCases(const std::vector<ScriptCase>& cases) {
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.script);
    ScriptRunResult r = runScript0(c.script);
    for (const auto& [n, s] : c.strings) EXPECT_EQ(g_aStringVar[n], s) << "$" << n;
    for (const auto& [n, v] : c.ints) EXPECT_EQ(g_aIntVar[n], v) << "%" << n;
    if (c.box.empty()) {
      EXPECT_TRUE(r.boxes.empty()) << (r.boxes.empty() ? "" : r.boxes[0]);
    } else {
      // This has to be fatal because the next line reads the first box. It leaves the whole
      // function, so the cases after it do not run.
      ASSERT_EQ(r.boxes.size(), 1u);
      // Only the start is compared, so a box may carry further text after the expected words.
      EXPECT_EQ(r.boxes[0].substr(0, c.box.size()), c.box);
    }
  }
}

// count and match report this for a separator of several characters and for an empty one. The
// cases preset %0 to 9 to show that the target is then left unwritten.
const std::string kBadChar = "第二引数が文字数が１文字ではありません";

// Runs with the plug-in's entries hidden, as before regexp_create.
struct PluginHidden {
  RegexPlugin saved;
  PluginHidden() {
    // The module travels with its entry points, so both come back together when the scope ends.
    saved.module = std::move(g_regexPlugin.module);
    std::swap(saved.BMatch, g_regexPlugin.BMatch);
    std::swap(saved.BSubst, g_regexPlugin.BSubst);
    std::swap(saved.BTrans, g_regexPlugin.BTrans);
    std::swap(saved.BSplit, g_regexPlugin.BSplit);
    std::swap(saved.BRegfree, g_regexPlugin.BRegfree);
  }
  // Runs on an early return from a failed check too. The list mirrors the constructor's: an entry
  // swapped there and not here would stay hidden for later tests.
  ~PluginHidden() {
    g_regexPlugin.module = std::move(saved.module);
    std::swap(saved.BMatch, g_regexPlugin.BMatch);
    std::swap(saved.BSubst, g_regexPlugin.BSubst);
    std::swap(saved.BTrans, g_regexPlugin.BTrans);
    std::swap(saved.BSplit, g_regexPlugin.BSplit);
    std::swap(saved.BRegfree, g_regexPlugin.BRegfree);
  }
};

}  // namespace

// Starts count from 0, and lengths are in bytes. A start at the end gives an empty text, a length
// past the end is cut, and -1 takes the rest. Fractions are dropped: 2.9 and 1.9 read one byte
// from position 2. len gives 0 for a number.
TEST(TextCommands, LengthSubstringAndHex) {
  runCases({
      {"mid $0, 'abcdef', 2, 3\nmid $1, 'abcdef', 6, 1\nmid $2, 'abcdef', 4, 100\nmid $3, 'abcdef', 1, -1\n",
       {{0, "cde"}, {1, ""}, {2, "ef"}, {3, "bcdef"}}, {}, ""},
      // A start before the text is clamped to its first byte.
      {"mid $0, 'abcdef', -2, 3\nmid $1, 'abcdef', 2.9, 1.9\n", {{0, "abc"}, {1, "c"}}, {}, ""},
      {"itos16 $0, 255\nitos16 $1, 0\nitos16 $2, 4294967295\nitos16 $3, -1\nitos16 $4, 3.9\n",
       {{0, "FF"}, {1, "0"}, {2, "FFFFFFFF"}, {3, "FFFFFFFF"}, {4, "3"}}, {}, ""},
      {"len %0, 'あいう'\nlen %1, 5\nlen %2, ''\n", {}, {{0, 6}, {1, 0}, {2, 0}}, ""},
  });
}

TEST(TextCommands, CaseChangesKeepDoubleByteCharacters) {
  // ヂ ends in the byte 'a', ア in the byte 'A': neither may change.
  runCases({
      {"cal $0 = 'abヂZ'\nupper $0\ncal $1 = 'ABアz'\nlower $1\n", {{0, "ABヂZ"}, {1, "abアz"}}, {}, ""},
  });
}

// Positions are byte offsets found character by character: in 'aあb' the b is at 3. ソ ends in the
// byte of a backslash, so the real one after it is found at 2, not 1. A target written as $4=x
// takes x when no piece reaches it, and a separator of several characters splits nothing without a
// box.
TEST(TextCommands, CountMatchAndSplitByOneCharacter) {
  runCases({
      {"count 'あいあ', 'あ', %0\ncount 'aアa', 'A', %1\ncount 'xyz', 'q', %2\n", {}, {{0, 2}, {1, 0}, {2, 0}}, ""},
      {"cal %0 = 9\ncount 'abc', 'abc', %0\n", {}, {{0, 9}}, kBadChar},
      {"match 'aあb', 'b', %0\nmatch 'aあb', 'あ', %1\nmatch 'aあb', 'z', %2\nmatch 'ソ\\', '\\', %3\n", {},
       {{0, 3}, {1, 1}, {2, -1}, {3, 2}}, ""},
      {"cal %0 = 9\nmatch 'abc', '', %0\n", {}, {{0, 9}}, kBadChar},
      {"split 'a,,b,', ',', $0, $1, $2, $3, $4=x\n", {{0, "a"}, {1, ""}, {2, "b"}, {3, ""}, {4, "x"}}, {}, ""},
      {"split 'aあbあc', 'あ', $0, $1, $2\nsplit 'a-b', 'abc', $3=q\n", {{0, "a"}, {1, "b"}, {2, "c"}, {3, "q"}}, {},
       ""},
  });
}

TEST(TextCommands, KanaOptionsWithAndWithoutThePlugin) {
  struct Case {
    std::string text, options, expected;
  };
  // With cK the ガ made from ｶﾞ stays katakana, because c does not act again on what K produced.
  const std::vector<Case> cases = {
      {"ｶﾞｷﾞｶﾊﾟﾝｰ", "H", "がぎかぱんー"},
      {"ｶﾞｶｿﾞｿｳﾞ", "K", "ガカゾソヴ"},
      {"がぎかーそ", "C", "ガギカーソ"},
      {"がかぞ", "h", "ｶﾞｶｿﾞ"},
      {"ヴガヵソゼ", "c", "ヴがかそぜ"},
      {"ガソー", "k", "ｶﾞｿｰ"},
      {"かｶ", "Ch", "カｶ"},      // only C
      {"カｶﾞ", "cK", "かガ"},     // c, then K
      {"abc\\[", "CcH", "abc\\["},  // nothing to convert
  };
  auto check = [&](const char* mode) {
    for (const Case& c : cases) {
      // convertKana changes its argument in place, so each pass needs a fresh copy.
      std::string text = c.text;
      convertKana(text, c.options);
      EXPECT_EQ(text, c.expected) << mode << " " << c.options;
    }
  };
  {
    PluginHidden hidden;
    check("without plug-in");
    runCases({{"cal $0 = 'ｶﾞｶ'\nkana $0, 'H'\n", {{0, "がか"}}, {}, ""}});
  }
  // The block above must have closed by now, since its destructor would put the saved entries back
  // over newly loaded ones.
  ASSERT_EQ(loadBregexp(ENGINE_BIN_DIR "/plugin/bregexp.dll"), 1);
  check("through the plug-in");
}

TEST(RandomNumbers, StandardSequenceAndRanges) {
  seedRandom(5489);
  EXPECT_EQ(uint32_t(nextRandom(0, -1)), 3499211612u);  // the whole 32-bit range
  seedRandom(5489);
  // The remainder of 3499211612 by 6 is 2, so the result is 3.
  EXPECT_EQ(nextRandom(1, 6), int32_t(1 + 3499211612u % 6));
  seedRandom(5489);
  // The span 3 - 5 + 1 wraps to 0xFFFFFFFF, which leaves the drawn number whole; adding 5 gives
  // 3499211617, or -795755679 as a signed value.
  EXPECT_EQ(nextRandom(5, 3), int32_t(5u + 3499211612u % 0xFFFFFFFFu));  // the span wraps
  bool seen[7] = {};
  for (int i = 0; i < 600; ++i) {
    int32_t v = nextRandom(1, 6);
    // Fatal, because v indexes the seven flags on the next line.
    ASSERT_TRUE(v >= 1 && v <= 6) << v;
    seen[v] = true;
  }
  for (int v = 1; v <= 6; ++v) EXPECT_TRUE(seen[v]) << v;
  for (int i = 0; i < 50; ++i) {
    // The bounds lose their fractions, giving 1 to 3, and equal bounds can only give that one
    // number.
    runScript0("rand %0, 1.9, 3.9\nrand %1, 7, 7\n");
    ASSERT_TRUE(g_aIntVar[0] >= 1 && g_aIntVar[0] <= 3) << g_aIntVar[0];
    ASSERT_EQ(g_aIntVar[1], 7);
  }
}

// A recording column standing in for a language whose results are returned, not stored.
namespace {

struct Recorder {
  std::vector<std::string> args;
  std::vector<std::string> pushed;  // values and list operations in order
};

Recorder& rec(ScriptContext c) { return *static_cast<Recorder*>(c); }
// Arguments count from 1. One out of range reads as an empty text, which the number getters turn
// into 0.
const char* recArg(ScriptContext c, int i) {
  return i >= 1 && size_t(i) <= rec(c).args.size() ? rec(c).args[size_t(i - 1)].c_str() : "";
}
// The functions keep no state: everything goes through the context pointer to the Recorder.
// Entries not set here stay empty, so a body that calls another one needs it added first.
ScriptBinding recordingColumn(int vmKind) {
  ScriptBinding b{};
  for (auto& f : b.argCount) f = [](ScriptContext c) { return int(rec(c).args.size()); };
  b.argType = [](ScriptContext, int) { return 4; };
  b.isIntTarget = b.isStringTarget = [](ScriptContext, int) { return 1; };
  b.getInt = b.getIntWide = [](ScriptContext c, int i) { return int32_t(std::atoi(recArg(c, i))); };
  b.getFloat = [](ScriptContext c, int i) { return float(std::atof(recArg(c, i))); };
  b.getDouble = [](ScriptContext c, int i) { return std::atof(recArg(c, i)); };
  b.getString = recArg;
  b.getStringLen = [](ScriptContext c, int i, int* n) {
    const char* s = recArg(c, i);
    if (n) *n = int(std::strlen(s));
    return s;
  };
  b.popValues = [](ScriptContext, int) {};
  b.setInt = [](ScriptContext c, int, int32_t v) { rec(c).pushed.push_back(std::to_string(v)); };
  b.setString = [](ScriptContext c, int, const char* s) { rec(c).pushed.push_back(s); };
  b.setStringLen = [](ScriptContext c, int, const char* s, int n) { rec(c).pushed.emplace_back(s, size_t(n)); };
  b.pushNil = [](ScriptContext c) { rec(c).pushed.push_back("nil"); };
  b.newList = [](ScriptContext c) { rec(c).pushed.push_back("["); };
  // Logged after the value it stores, so "4", "@1" means that 4 went into field 1.
  b.setListField = [](ScriptContext c, int k) { rec(c).pushed.push_back("@" + std::to_string(k)); };
  b.appendList = [](ScriptContext, int) {};
  b.requestEnd = [](ScriptContext) {};
  b.stringType = 4;
  b.vmKind = vmKind;
  return b;
}

// The recorder lives on this stack frame, so the own-script binding is put back before returning;
// later tests that run scripts depend on it too.
std::vector<std::string> callBody(CommandBody body, std::vector<std::string> args, int vmKind) {
  Recorder r{std::move(args), {}};
  bindLanguage(recordingColumn(vmKind), 3, &r);
  body(&r);
  bindOwnScript();
  return r.pushed;
}

}  // namespace

// A match list holds position, length and text. For b in 'aあb' the byte offset 3 becomes 4 with
// kind 2 and stays 3 with kind 3. The regexp form does not shift: b in abc is at 1 even with kind
// 2.
TEST(TextCommands, ListFormsForReturnedResults) {
  using V = std::vector<std::string>;
  EXPECT_EQ(callBody(bodyMatchList, {"aあb", "b"}, 2), (V{"[", "4", "@1", "1", "@2", "b", "@3"}));  // Lua: 1-based
  EXPECT_EQ(callBody(bodyMatchList, {"aあb", "b"}, 3), (V{"[", "3", "@1", "1", "@2", "b", "@3"}));
  EXPECT_EQ(callBody(bodyMatchList, {"abc", "z"}, 2), (V{"nil"}));
  EXPECT_EQ(callBody(bodyMatchList, {"abc", "abc"}, 1), (V{"nil"}));  // reported, no list
  EXPECT_EQ(callBody(bodySplitList, {"a,,b,", ","}, 2), (V{"[", "a", "@1", "", "@2", "b", "@3", "", "@4"}));
  EXPECT_EQ(callBody(bodyCount, {"あいあ", "あ"}, 2), (V{"2"}));
  ASSERT_EQ(loadBregexp(ENGINE_BIN_DIR "/plugin/bregexp.dll"), 1);
  EXPECT_EQ(callBody(bodyRegexpMatchList, {"abc", "m/b/"}, 2), (V{"[", "1", "@1", "1", "@2", "b", "@3"}));
  EXPECT_EQ(callBody(bodyRegexpMatchList, {"abc", "m/x*/"}, 2), (V{"nil"}));  // a match of no length
  EXPECT_EQ(callBody(bodyRegexpSplitList, {"", "m/,/"}, 2), (V{"[", "", "@1"}));
}

TEST(TextCommands, KanaThroughThePluginEqualsTheDirectTable) {
  // Every kana kind side by side, with ASCII '\' and '[' between them.
  const std::string text =
      "ｶﾞがガﾊﾟぱパｳﾞヴｰー\\[ソそｿゼぜｾﾞヵヶゎヮﾜゐヰｲゑヱｴ゛゜ﾞﾟあいうえおアイウエオｱｲｳｴｵﾝんンｯっッ";
  ASSERT_EQ(loadBregexp(ENGINE_BIN_DIR "/plugin/bregexp.dll"), 1);
  for (const char* options : {"C", "h", "c", "k", "H", "K", "CcH", "hkK", "cK"}) {
    SCOPED_TRACE(options);
    std::string viaPlugin = text;
    convertKana(viaPlugin, options);
    std::string direct = text;
    {
      PluginHidden hidden;
      convertKana(direct, options);
    }
    EXPECT_EQ(viaPlugin, direct);
    // Without this, two conversions that both did nothing would pass as equal.
    EXPECT_NE(viaPlugin, text);
  }
}
