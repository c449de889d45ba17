// The packer program makes a game folder; the engine reads every file back byte for byte.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "core/crc.h"
#include "core/error_report.h"
#include "core/file_access.h"
#include "core/game_title.h"
#include "platform/os/text_encoding.h"
#include "platform/ui/message_box.h"
#include "script_runtime/script_container.h"
#include "script_runtime/script_state.h"
#include "support/box_recorder.h"
#include "support/temp_dir.h"

namespace {

std::string quote(const std::string& s) { return "'" + s + "'"; }

// The exit code only: a crash is never taken for one.
int runCommand(const std::string& command) {
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runPack(const std::string& args) {
  return runCommand(std::string(ENGINE_BIN_DIR) + "/pack " + args + " > /dev/null 2>&1");
}

struct PackRun {
  int exitCode;
  std::string out, err;  // UTF-8, as a terminal shows them
};

// Runs pack keeping what it prints, in files of the folder.
PackRun runPackKept(const std::string& args, const TempDir& dir) {
  const std::string out = dir.file("pack.out"), err = dir.file("pack.err");
  const int code =
      runCommand(std::string(ENGINE_BIN_DIR) + "/pack " + args + " > " + quote(out) + " 2> " + quote(err));
  return {code, TempDir::read(out), TempDir::read(err)};
}

// The hashed name `pack scripts` printed beside a script's path, or "" when it printed none.
std::string printedHashedName(const std::string& out, const std::string& path) {
  std::istringstream lines(out);
  std::string name, shownPath;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    if (words >> name >> shownPath && shownPath == path) return name;
  }
  return "";
}

// Bytes that exercise every value, of a length that is no multiple of the path lengths.
std::string pattern(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 131 + seed * 7 + (i >> 8)) & 0xFF);
  return s;
}

uint32_t le32(const std::string& s, size_t at) {
  uint32_t v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

// An independent reader of the script container: the scripts by id.
std::map<uint64_t, std::string> readScriptContainer(const std::string& bytes, const std::string& title) {
  std::map<uint64_t, std::string> out;
  uint32_t count = le32(bytes, 0) ^ kArchiveCountMask;
  uint32_t titleLow = uint32_t(crc64Key(title));
  for (uint32_t i = 0; i < count; ++i) {
    size_t r = 4 + size_t(i) * 21;
    uint64_t id;
    std::memcpy(&id, bytes.data() + r, 8);
    uint32_t low = uint32_t(id);
    uint32_t offset = le32(bytes, r + 9) ^ low, size = le32(bytes, r + 13) ^ low, unpacked = le32(bytes, r + 17) ^ low;
    std::string data = bytes.substr(offset, size);
    for (size_t w = 0; w + 4 <= data.size(); w += 4) {
      uint32_t v = le32(data, w) ^ low ^ titleLow;
      std::memcpy(data.data() + w, &v, 4);
    }
    std::string text(unpacked, '\0');
    uLongf len = unpacked;
    if (uncompress(reinterpret_cast<Bytef*>(text.data()), &len, reinterpret_cast<const Bytef*>(data.data()),
                   data.size()) != Z_OK || len != unpacked)
      text = "<damaged>";
    out[id] = text;
  }
  return out;
}

class Pack : public ::testing::Test {
 protected:
  void TearDown() override {
    clearFileIndexes();
    g_bArchive = 0;
    g_szBaseDir.clear();
  }
  BoxRecorder recorder;
  std::vector<std::string>& boxes = recorder.texts;
};

TEST_F(Pack, GameFolderReadsBackByteForByteArchivedAndLoose) {
  TempDir src, game;
  std::map<std::string, std::string> files = {
      {"bg/ev01.png", pattern(1000, 1)},   {"bg/sub/a.bin", pattern(7, 2)}, {"se/click.wav", pattern(70001, 3)},
      {"x", pattern(10, 4)},               {"bg/empty.dat", ""},
      {"画像/立ち絵.png", pattern(333, 5)},  // a Shift-JIS key from a UTF-8 file name
  };
  for (const auto& [path, bytes] : files) src.write(platform::sjisToUtf8(path), bytes);
  src.write("sound/bgm.ogg", pattern(5000, 6));
  ASSERT_EQ(runPack("archive " + quote(game.file("arc0.dat")) + " " + quote(src.path().string()) + " bg x " +
                    quote(platform::sjisToUtf8("画像")) + " se"),
            0);
  ASSERT_EQ(runPack("archive --plain " + quote(game.file("arc1.dat")) + " " + quote(src.path().string()) + " sound"), 0);
  // A loose file in the game folder, and a file in both places: the archive wins.
  game.write("loose/readme.txt", "loose bytes");
  game.write("x", "disk copy of x");

  g_szBaseDir = game.path().string() + "/";
  loadArchiveIndex();
  EXPECT_EQ(g_mapArchive.size(), files.size() + 1);
  files["sound/bgm.ogg"] = pattern(5000, 6);
  files["loose/readme.txt"] = "loose bytes";
  uint8_t* buffer = nullptr;
  uint32_t capacity = 0;
  for (const auto& [path, bytes] : files) {
    std::string s;
    ASSERT_EQ(loadFileString(path.c_str(), s), 1) << path;
    EXPECT_TRUE(s == bytes) << path;
    if (bytes.empty()) continue;
    uint32_t size = 0;
    ASSERT_EQ(loadFile(path.c_str(), &buffer, &size, &capacity), 1) << path;
    EXPECT_TRUE(std::string(reinterpret_cast<char*>(buffer), size) == bytes) << path;
  }
  freeMemory(buffer);
  EXPECT_TRUE(boxes.empty());
  // arc0 is scrambled (the stored bytes differ), arc1 is plain.
  std::string arc0 = TempDir::read(game.file("arc0.dat")), arc1 = TempDir::read(game.file("arc1.dat"));
  EXPECT_EQ(arc0.find(files["se/click.wav"]), std::string::npos);
  EXPECT_NE(arc1.find(files["sound/bgm.ogg"]), std::string::npos);
}

TEST_F(Pack, ScriptContainerKeyedByTheGameTitle) {
  TempDir src, game;
  src.write("script/0.txt", "*start\r\nprint \"はじめ\"\n");
  src.write("script/1.txt", "");
  src.write("script/sub/story.txt", std::string(3001, 'a') + "\n");
  ASSERT_EQ(runPack("scripts " + quote(game.file("script.dat")) + " " + quote(src.path().string()) + " script"), 0);
  auto scripts = readScriptContainer(TempDir::read(game.file("script.dat")), kGameTitle);
  ASSERT_EQ(scripts.size(), 3u);
  EXPECT_EQ(scripts[crc64String("script/0.txt")], "*start\r\nprint \"はじめ\"\n");
  EXPECT_EQ(scripts[crc64String("script/1.txt")], "");
  EXPECT_EQ(scripts[crc64String("script/sub/story.txt")], std::string(3001, 'a') + "\n");
  // Another title gives another key: the scripts no longer unpack with the built-in one.
  ASSERT_EQ(runPack("scripts --title Other " + quote(game.file("script.dat")) + " " + quote(src.path().string())), 0);
  EXPECT_EQ(readScriptContainer(TempDir::read(game.file("script.dat")), "Other")[crc64String("script/0.txt")],
            "*start\r\nprint \"はじめ\"\n");
  EXPECT_EQ(readScriptContainer(TempDir::read(game.file("script.dat")), kGameTitle)[crc64String("script/0.txt")],
            "<damaged>");
}

// The engine reads scripts as Shift-JIS. A script that is not (UTF-8, whose pairs garble its text
// or swallow its line ends) is still packed, and standard error names it with its first such line;
// a Shift-JIS script is packed without a word, also one whose half-width kana read as UTF-8 too.
TEST_F(Pack, ScriptsThatAreNotShiftJisAreNamedWithTheirLine) {
  const std::string utf8Words = platform::sjisToUtf8("終わり"), utf8Start = platform::sjisToUtf8("はじめ");
  const struct {
    const char* what;
    std::string text;
    std::string warning;  // after "script/a.txt: "; empty: standard error stays empty
  } cases[] = {
      {"Shift-JIS kana, kanji and half-width kana", "*start\nprint \"はじめ\"\nｶﾀｶﾅの漢字\n\n*next\n", ""},
      {"CR LF line ends", "*start\r\nprint \"はじめ\"\r\n\n*next\r", "line 1 ends in a carriage return (3 lines in all);"},
      {"Shift-JIS half-width kana that read as UTF-8 too", "ﾃｽ\n", ""},
      {"UTF-8 whose bytes also pair as Shift-JIS", "*start\nprint \"" + utf8Start + "\"\n\n*next\n",
       "line 2 is not Shift-JIS text;"},
      {"UTF-8 whose last pair takes the line end", "*start\n" + utf8Words + "\n*next\nprint \"" + utf8Start + "\"\n",
       "line 2 is not Shift-JIS text (2 lines in all);"},
      {"a Shift-JIS lead byte at a line's end", "*start\nabc\x82\n*next\n", "line 2 is not Shift-JIS text;"},
      {"a UTF-8 byte-order mark", "\xEF\xBB\xBF*start\nprint 1\n", "line 1 is not Shift-JIS text;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir src, game;
    src.write("script/a.txt", c.text);
    const PackRun run = runPackKept("scripts " + quote(game.file("script.dat")) + " " + quote(src.path().string()), game);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    if (c.warning.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_NE(run.err.find("pack: warning: script/a.txt: " + c.warning), std::string::npos) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one line per script: " << run.err;
    }
    EXPECT_EQ(readScriptContainer(TempDir::read(game.file("script.dat")), kGameTitle)[crc64String("script/a.txt")],
              c.text)
        << "packed as it is";
  }
}

// `pack scripts` prints each script's hashed name beside its path: the name the engine's reports
// give the script ("BN2E99BU5C4E6[8] ..."), so an author finds the file a report means.
TEST_F(Pack, PrintedHashedNamesAreTheNamesReportsGive) {
  TempDir src, game;
  src.write("script/0.txt", "*start\n");
  src.write("script/sub/story.txt", "print 1\n*bad!label\n");
  const PackRun run = runPackKept("scripts " + quote(game.file("script.dat")) + " " + quote(src.path().string()), game);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string story = printedHashedName(run.out, "script/sub/story.txt");
  EXPECT_EQ(story, scriptHashedName(crc64String("script/sub/story.txt"))) << run.out;
  EXPECT_NE(printedHashedName(run.out, "script/0.txt"), "") << run.out;

  g_szBaseDir = game.path().string() + "/";
  EXPECT_EQ(loadLabel(), 0);
  g_mapLabel.clear();
  g_mapScriptName.clear();
  g_mapScriptInfo.clear();
  clearScriptIndex();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], story + "[2] *bad!label ※ラベル名が不正です");
}

// The count line speaks English: one file, two files.
TEST_F(Pack, CountLineSaysFileForOneAndFilesForMore) {
  const struct {
    const char* verb;
    std::vector<const char*> files;
    const char* count;
  } cases[] = {
      {"archive", {"bg/a.png"}, "1 file"},
      {"archive", {"bg/a.png", "bg/b.png"}, "2 files"},
      {"scripts", {"script/0.txt"}, "1 file"},
      {"scripts", {"script/0.txt", "script/1.txt", "script/2.txt"}, "3 files"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.verb) + " " + c.count);
    TempDir src, game;
    for (const char* file : c.files) src.write(file, "print 1\n");
    const std::string output = game.file("out.dat");
    const PackRun run = runPackKept(std::string(c.verb) + " " + quote(output) + " " + quote(src.path().string()), game);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "pack: " + std::string(c.count) + " into " + output) << run.out;
  }
}

TEST_F(Pack, CommandLineErrors) {
  TempDir src;
  src.write("a.txt", "a");
  const std::string out = quote(src.file("o.dat")), root = quote(src.path().string());
  // 2: the command line is not understood (the usage is printed); 1: the packing failed.
  const struct {
    const char* what;
    std::string args;
    int exitCode;
  } cases[] = {
      {"no verb", "", 2},
      {"unknown verb", "unpack x y", 2},
      {"the other verb's option", "archive --title t " + out + " " + root, 2},
      {"unknown option", "scripts --plain " + out + " " + root, 2},
      {"no root", "archive " + out, 2},
      {"missing root", "archive " + out + " " + quote(src.file("missing")), 1},
      {"root is a file", "archive " + out + " " + quote(src.file("a.txt")), 1},
      {"missing path inside the root", "archive " + out + " " + root + " nothing", 1},
      {"output folder missing", "archive " + quote(src.file("no/o.dat")) + " " + root, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(runPack(c.args), c.exitCode) << c.what;
  EXPECT_FALSE(std::filesystem::exists(src.file("o.dat")));
  // The output inside the root is not packed into itself, also on a second run.
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(runPack("archive " + quote(src.file("arc0.dat")) + " " + quote(src.path().string() + "/.")), 0);
    EXPECT_EQ(le32(TempDir::read(src.file("arc0.dat")), 0) ^ kArchiveCountMask, 1u);
  }
}

// PATH selects files inside ROOT: one that climbs out of it is refused and nothing is written,
// while a path that only passes through ".." inside ROOT still works.
TEST_F(Pack, PathsLeavingTheRootAreRefused) {
  TempDir top;
  top.write("secret.txt", "not part of the game");
  top.write("game/bg/a.png", "a");
  const std::string root = top.file("game");
  const std::string out = top.file("arc0.dat");
  for (const char* path : {"../secret.txt", "bg/../../secret.txt", "..", "../game/../secret.txt"}) {
    EXPECT_NE(runPack("archive " + quote(out) + " " + quote(root) + " " + quote(path)), 0) << path;
    EXPECT_FALSE(std::filesystem::exists(out)) << path;
  }
  ASSERT_EQ(runPack("archive --plain " + quote(out) + " " + quote(root) + " " + quote("bg/../bg")), 0);
  const std::string archive = TempDir::read(out);
  EXPECT_EQ(le32(archive, 0) ^ kArchiveCountMask, 1u);
  EXPECT_EQ(archive.find("not part of the game"), std::string::npos);
}

// A hashed name shown beside a script path in the README or docs/, in each form they use: as pack
// prints it ("NAME  script/a.txt"), "`NAME` is `script/a.txt`" and "`NAME[6]` is line 6 of
// `script/a.txt`".
struct ShownName {
  std::string page, name, path;
};

std::vector<std::string> authorPages() {
  std::vector<std::string> pages{"README.md"};
  for (const auto& entry : std::filesystem::directory_iterator(std::string(ENGINE_SOURCE_DIR) + "/docs"))
    if (entry.path().extension() == ".md") pages.push_back("docs/" + entry.path().filename().string());
  std::sort(pages.begin() + 1, pages.end());
  return pages;
}

// Every name a reader can look a script up by must stand beside its path somewhere on its page: a
// name that is shown alone (or in a form this reader does not know) goes to `unpaired`.
std::vector<ShownName> hashedNamesShown(std::vector<std::string>* unpaired) {
  static const std::regex pair(
      R"(\b([0-9A-V]{13})(?:\[[0-9]+\])?`?(?: {2,}|\s+is\s+`|\s+is\s+line\s+[0-9]+\s+of\s+`)(script/[A-Za-z0-9_./-]*[A-Za-z0-9_]))");
  static const std::regex name(R"(\b[0-9A-V]{13}\b)");
  std::vector<ShownName> shown;
  for (const std::string& page : authorPages()) {
    const std::string text = TempDir::read(std::string(ENGINE_SOURCE_DIR) + "/" + page);
    std::set<std::string> paired;
    for (std::sregex_iterator m(text.begin(), text.end(), pair), end; m != end; ++m) {
      shown.push_back({page, (*m)[1], (*m)[2]});
      paired.insert((*m)[1]);
    }
    for (std::sregex_iterator m(text.begin(), text.end(), name), end; m != end; ++m)
      if (!paired.count(m->str())) unpaired->push_back(page + ": " + m->str());
  }
  return shown;
}

TEST(PackDocs, HashedNamesBesideScriptPathsAreWhatPackPrints) {
  std::vector<std::string> unpaired;
  const std::vector<ShownName> shown = hashedNamesShown(&unpaired);
  // A change of the pages' forms must not leave this test checking nothing.
  EXPECT_GE(shown.size(), 5u);
  std::string wrong;
  for (const ShownName& s : shown) {
    const std::string printed = scriptHashedName(crc64String(s.path.c_str()));
    if (s.name != printed) wrong += s.page + ": " + s.name + " beside " + s.path + ", pack prints " + printed + "\n";
  }
  EXPECT_EQ(wrong, "");
  EXPECT_TRUE(unpaired.empty()) << "hashed names shown without their script's path:\n" << ::testing::PrintToString(unpaired);
}

}  // namespace
