// File and folder commands and the text-line buffer, run as own scripts on scratch folders.
#include "script_runtime/file_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/archive_writer.h"
#include "display/screen_modes.h"
#include "script_runner.h"
#include "script_runtime/text_buffer.h"
#include "script_runtime/variables.h"

namespace {

// A path that itself holds a single quote would end the script's literal early, so callers pass
// paths without one.
std::string quoted(const std::string& s) { return "'" + s + "'"; }

}  // namespace

TEST(FileCommands, PathParts) {
  struct Case {
    std::string path, folder, base, extension, file;
  };
  // One separator at the end is dropped before the split, so dir/ has the base name dir and no
  // folder, and a//b keeps a single slash. A dot counts as the start of an extension only inside
  // the last part, neither first nor last in it. In Shift-JIS the second byte of ソ equals a
  // backslash and must not be taken for a separator.
  for (const Case& c : std::vector<Case>{
           {"a/b/c.txt", "a/b/", "c", ".txt", "c.txt"},
           {"a\\b", "a\\", "b", "", "b"},
           {"a//b", "a/", "b", "", "b"},
           {"dir/", "", "dir", "", "dir"},
           {".txt", "", ".txt", "", ".txt"},
           {"file.", "", "file.", "", "file."},
           {"a.b/c", "a.b/", "c", "", "c"},
           {"ソ\\x.png", "ソ\\", "x", ".png", "x.png"},
       }) {
    SCOPED_TRACE(c.path);
    const std::string p = quoted(c.path);
    ScriptRunResult r = runScript0("getParentFolderName " + p + ", $0\ngetBaseName " + p + ", $1\ngetExtensionName " +
                                   p + ", $2\ngetFileName " + p + ", $3\n");
    EXPECT_TRUE(r.boxes.empty());
    EXPECT_EQ(g_aStringVar[0], c.folder);
    EXPECT_EQ(g_aStringVar[1], c.base);
    EXPECT_EQ(g_aStringVar[2], c.extension);
    EXPECT_EQ(g_aStringVar[3], c.file);
  }
  ScriptRunResult r = runScript0("cal $0 = 'keep'\ngetBaseName '', $0\n");
  ASSERT_EQ(r.boxes.size(), 1u);
  // Finding the text at position 0 makes this a starts-with test, which leaves the rest of the box
  // open.
  EXPECT_EQ(r.boxes[0].rfind("正常にパスが読み込めませんでした", 0), 0u);
  EXPECT_EQ(g_aStringVar[0], "keep");
}

TEST(FileCommands, ExistCopyMoveDeleteSaveLoad) {
  TempDir dir;
  const std::string a = dir.write("a.txt", std::string("one\0two", 7));
  const std::string b = dir.write("b.txt", "bee");
  std::filesystem::create_directory(dir.path() / "folder");
  // Neither new nor deep exists yet, so the first copyFile has to create both.
  const std::string copied = dir.file("new/deep/c.txt");
  const std::string saved = dir.file("out/s.txt");
  // The commands build on one another. The copy of a is overwritten by b, the move of a onto b is
  // refused so that both files can be read back unchanged, and the second deleteFile answers 0
  // because the first one removed the copy.
  ScriptRunResult r = runScripts(
      dir, {{"script/0.txt",
             "existFile 'a.txt', %0\nexistFile 'folder', %1\nexistFile 'none.txt', %2\n"
             "existFile " + quoted(a) + ", %3\n"
             "copyFile " + quoted(a) + ", " + quoted(copied) + ", %4\n"
             "copyFile " + quoted(b) + ", " + quoted(copied) + ", %5\n"
             "moveFile " + quoted(a) + ", " + quoted(b) + ", %6\n"
             "deleteFile " + quoted(copied) + ", %7\ndeleteFile " + quoted(copied) + ", %8\n"
             "saveFile " + quoted(saved) + ", 'saved text'\nloadFile " + quoted(saved) + ", $0\n"
             "loadFile " + quoted(a) + ", $1\n"}});
  EXPECT_TRUE(r.boxes.empty()) << r.boxes[0];
  EXPECT_EQ(g_aIntVar[0], 1);
  EXPECT_EQ(g_aIntVar[1], 0);  // a folder is no file
  EXPECT_EQ(g_aIntVar[2], 0);
  EXPECT_EQ(g_aIntVar[3], 1);
  EXPECT_NE(g_aIntVar[4], 0);
  EXPECT_NE(g_aIntVar[5], 0);  // a copy replaces the target
  EXPECT_EQ(g_aIntVar[6], 0);  // a move never replaces one
  EXPECT_EQ(TempDir::read(a), std::string("one\0two", 7));
  EXPECT_EQ(TempDir::read(b), "bee");
  EXPECT_EQ(g_aIntVar[7], 1);
  EXPECT_EQ(g_aIntVar[8], 0);
  EXPECT_FALSE(std::filesystem::exists(copied));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "new/deep"));
  EXPECT_EQ(TempDir::read(saved), "saved text");
  EXPECT_EQ(g_aStringVar[0], "saved text");
  EXPECT_EQ(g_aStringVar[1], std::string("one\0two", 7));  // NUL bytes kept
}

// existFile and the engine command existFile2 answer alike: with a display scale above 1 the disk
// test takes the "z/" variant when it exists, while an archive entry counts under its own name.
TEST(FileCommands, ExistFileTakesTheHighResolutionVariant) {
  // Each row holds the expected answers for the four names in the order the script asks for them.
  struct Case {
    float scale;
    int plain, variantOnly, archived, missing;
  } cases[] = {{1.0f, 1, 0, 1, 0}, {1.5f, 1, 1, 1, 0}};
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("bg/plain.png", "p");
    dir.write("z/bg/hi.png", "z");
    std::FILE* f = std::fopen(dir.file("arc0.dat").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(writeArchive(f, {{"bg/arc.png", "archived"}}, nullptr));
    std::fclose(f);
    // The scale is global: it is set only after the assertions that could leave the test early,
    // and put back straight after the run.
    g_fResolutionScale = c.scale;
    std::string script;
    int var = 0;
    // Variables are numbered through both loops, so existFile fills %0 to %3 and existFile2 %4 to
    // %7, which the checks address as 4 * k plus the name's place. The name with a backslash must
    // also match the file stored under a slash.
    for (const char* command : {"existFile", "existFile2"})
      for (const char* name : {"bg/plain.png", "bg\\hi.png", "bg/arc.png", "bg/none.png"})
        script += std::string(command) + " '" + name + "', %" + std::to_string(var++) + "\n";
    ScriptRunResult r = runScripts(dir, {{"script/0.txt", script}});
    g_fResolutionScale = 1.0f;
    EXPECT_TRUE(r.boxes.empty()) << r.boxes[0];
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(g_aIntVar[4 * k], c.plain) << c.scale;
      EXPECT_EQ(g_aIntVar[4 * k + 1], c.variantOnly) << c.scale;
      EXPECT_EQ(g_aIntVar[4 * k + 2], c.archived) << c.scale;
      EXPECT_EQ(g_aIntVar[4 * k + 3], c.missing) << c.scale;
    }
  }
}

TEST(FileCommands, FileListsSkipHiddenFilesAndLinkLoops) {
  TempDir dir;
  const std::string root = dir.path().string();
  for (const char* name : {"b.txt", "a.txt", "c.png", ".hidden.txt", "Thumbs.db", "sub/d.txt", "sub/.x/e.txt"})
    dir.write(name, "x");
  // The link leads back to the root, so a listing that followed it would meet the same files again
  // under sub/loop.
  std::filesystem::create_directory_symlink(dir.path(), dir.path() / "sub/loop");
  // The third argument is 1 to include sub-folders, 10 to append a descending list, and 0 to start
  // a new list. The first call finds 3 files and the second appends 2, so index 3 is b.txt, the
  // first of the descending part. The folder is given with and without a slash at its end, and the
  // names come out alike.
  ScriptRunResult r = runScripts(
      dir, {{"script/0.txt",
             "setFileList " + quoted(root) + ", '*.txt', 1, %0\n"
             "getFileList $0, 0\ngetFileList $1, 1\ngetFileList $2, 2\n"
             "setFileList " + quoted(root + "/") + ", '*.txt', 10, %1\ngetFileList $3, 3\n"
             "setFileList " + quoted(root) + ", 'c.png', 0, %2\ngetFileList $4, 0\n"
             "cal $5 = 'keep'\ngetFileList $5, -1\n"}});
  const std::string base = root + "/";
  EXPECT_EQ(g_aIntVar[0], 3);
  EXPECT_EQ(g_aStringVar[0], base + "a.txt");
  EXPECT_EQ(g_aStringVar[1], base + "b.txt");
  EXPECT_EQ(g_aStringVar[2], base + "sub/d.txt");
  EXPECT_EQ(g_aIntVar[1], 5);  // appended: the second listing is descending, without sub-folders
  EXPECT_EQ(g_aStringVar[3], base + "b.txt");
  EXPECT_EQ(g_aIntVar[2], 1);
  EXPECT_EQ(g_aStringVar[4], base + "c.png");
  // Index -1 is outside the list: it is reported, and the target keeps its value.
  EXPECT_EQ(g_aStringVar[5], "keep");
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0].rfind("リストの範囲を超えています", 0), 0u);
}

TEST(TextBuffer, RoundTripsShiftJisAndUtf16) {
  struct Case {
    const char* what;
    std::string bytes;
    int lines;
    std::string addedFeed;
  };
  // The UTF-16 texts hold NUL bytes, so their lengths are given. The little-endian literal is
  // split after the mark because the letter a would otherwise be read as a further hex digit of
  // \xFE. A feed at the very end opens no further line, so the second text has 2.
  const std::vector<Case> cases = {
      {"Shift-JIS with CR LF", "あソ\r\n  abc  \r\nlast", 3, "\r\n"},
      {"ends with a line feed", "x\ny\n", 2, "\r\n"},
      {"UTF-16 LE", std::string("\xFF\xFE" "a\0\n\0b\0\n\0c\0", 12), 3, std::string("\x0A\x00", 2)},
      {"UTF-16 BE", std::string("\xFE\xFF\0a\0\n\0b", 8), 2, std::string("\x00\x0A", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string in = dir.write("in.txt", c.bytes);
    const std::string out = dir.file("o/out.txt");
    const std::string edited = dir.file("edited.txt");
    runScripts(dir, {{"script/0.txt", "loadText " + quoted(in) + ", %0\nsaveText " + quoted(out) +
                                          "\nsetText 'Z', 1, 1\nsaveText " + quoted(edited) + ", 0, 1\n"}});
    EXPECT_EQ(g_aIntVar[0], c.lines);
    EXPECT_EQ(TempDir::read(out), c.bytes);
    EXPECT_EQ(TempDir::read(edited), "Z" + c.addedFeed);
  }
}

TEST(TextBuffer, ReadEditAndRangeReports) {
  TempDir dir;
  const std::string in = dir.write("in.txt", "  abc  \r\nsecond\r\nthird");
  const std::string out = dir.file("out.txt");
  // getText and insertText count lines from 1, saveText from 0. After the insert and the add the
  // buffer holds five lines, so 0 and 6 are both out of range and give the three reports. A third
  // argument of 1 makes getText keep the outer blanks and the feed that it otherwise strips.
  ScriptRunResult r = runScripts(
      dir, {{"script/0.txt",
             "loadText " + quoted(in) + ", %0\ngetText $0, 1\ngetText $1, 1, 1\n"
             "insertText 'new', 2, 1\naddText 'tail', 1, 0\n"
             "cal $2 = 'keep'\ngetText $2, 0\ngetText $2, 6\ninsertText 'x', 6, 1\n"
             "saveText " + quoted(out) + ", 1, 100\n"}});
  EXPECT_EQ(g_aIntVar[0], 3);
  EXPECT_EQ(g_aStringVar[0], "abc");
  EXPECT_EQ(g_aStringVar[1], "  abc  \r\n");
  EXPECT_EQ(g_aStringVar[2], "keep");
  ASSERT_EQ(r.boxes.size(), 3u);
  for (const std::string& box : r.boxes) EXPECT_EQ(box.rfind("行数の指定が範囲を超えています", 0), 0u);
  // Lines 2 to the end, the end clamped to the buffer.
  EXPECT_EQ(TempDir::read(out), "new\r\nsecond\r\nthird\r\ntail");
}

TEST(TextBuffer, SortFlags) {
  struct Case {
    std::string args, expected;
  };
  // The arguments are first line, last line and flags; 0, 0 takes the whole buffer. Flag 1 drops
  // duplicates, 2 sorts descending and 4 ignores case; without 4 capitals come first, as in byte
  // order. With 2, 4, 0 only b, a, B are sorted, and the c on either side stays in place.
  for (const Case& c : std::vector<Case>{
           {"0, 0, 0", "B\na\nb\nc\nc\n"},
           {"0, 0, 2", "c\nc\nb\na\nB\n"},
           {"0, 0, 1", "B\na\nb\nc\n"},
           {"0, 0, 4", "a\nb\nB\nc\nc\n"},  // b and B compare equal; the sort is not stable
           {"2, 4, 0", "c\nB\na\nb\nc\n"},
           {"1, 2, 2", "c\nb\na\nc\nB\n"},  // descending counts from the end: the last two lines
       }) {
    SCOPED_TRACE(c.args);
    TempDir dir;
    const std::string in = dir.write("in.txt", "c\nb\na\nB\nc\n");
    const std::string out = dir.file("out.txt");
    ScriptRunResult r = runScripts(
        dir, {{"script/0.txt", "loadText " + quoted(in) + ", %0\nsortText " + c.args + "\nsaveText " + quoted(out) + "\n"}});
    EXPECT_TRUE(r.boxes.empty());
    std::string got = TempDir::read(out);
    // Either order of the equal lines b and B is accepted.
    if (c.args == "0, 0, 4") {
      EXPECT_TRUE(got == "a\nb\nB\nc\nc\n" || got == "a\nB\nb\nc\nc\n") << got;
    } else {
      EXPECT_EQ(got, c.expected);
    }
  }
  ScriptRunResult r = runScript0("addText 'a', 0, 1\nsortText 0, 2, 0\nclearText\ngetText $0, 1\n");
  EXPECT_EQ(r.boxes.size(), 2u);
}
