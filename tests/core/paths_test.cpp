/*
 * Checks the path routines in two layers: pure text work on Shift-JIS strings, then calls that
 * touch the disk inside a temporary folder. Both '/' and '\\' count as separators, but a 0x5C that
 * is the second byte of a Shift-JIS character must not, which is why ソ and 表 recur in the inputs.
 * The disk tests build a small tree first and then run in order, as later steps use the files that
 * earlier ones left.
 */
#include "core/paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/os/text_encoding.h"
#include "support/temp_dir.h"

namespace {

// Separators are rewritten to the requested one and runs of them collapse, so "a//b" has the
// folder "a/". A trailing separator is dropped before splitting, which makes "dir/" a base name
// without a folder. A dot that is the first or last character of the name starts no extension, and
// neither does a dot in a folder name.
TEST(Paths, ParsePathParts) {
  struct Case {
    const char* path;
    char sep;
    const char *folder, *base, *ext;
  } cases[] = {
      {"bg/ev01.png", '/', "bg/", "ev01", ".png"},
      {"readme", '/', "", "readme", ""},
      {"a\\b/c.txt", '/', "a/b/", "c", ".txt"},
      {"a//b", '/', "a/", "b", ""},
      {"a\\b", '\\', "a\\", "b", ""},
      {"dir/", '/', "", "dir", ""},
      {".txt", '/', "", ".txt", ""},
      {"file.", '/', "", "file.", ""},
      {"a.b/c", '/', "a.b/", "c", ""},
      {"/usr/x.y", '/', "/usr/", "x", ".y"},
      {"ソフト\\表.png", '/', "ソフト/", "表", ".png"},  // ソ and 表 end in 0x5C
  };
  for (const auto& c : cases) {
    PathParts p;
    ASSERT_EQ(parsePath(p, c.path, 0, c.sep), 1) << c.path;
    EXPECT_EQ(p.folder, c.folder) << c.path;
    EXPECT_EQ(p.baseName, c.base) << c.path;
    EXPECT_EQ(p.extension, c.ext) << c.path;
    EXPECT_EQ(p.fileName, std::string(c.base) + c.ext) << c.path;
  }
  PathParts p;
  EXPECT_EQ(parsePath(p, "", 0, '/'), 0);
  // With 1 as the third argument a path that does not exist is refused; the cases above pass 0 and
  // need no files.
  EXPECT_EQ(parsePath(p, "/no/such/file.txt", 1, '/'), 0);
}

TEST(Paths, SmallTextRoutines) {
  std::string full;
  // A drive letter or a leading slash marks a path as absolute and keeps it unchanged; other paths
  // get the base folder in front.
  makeFullPath(full, "C:/x.png", "/game/");
  EXPECT_EQ(full, "C:/x.png");
  makeFullPath(full, "bg/x.png", "/game/");
  EXPECT_EQ(full, "/game/bg/x.png");
  makeFullPath(full, "/abs/x.png", "/game/");
  EXPECT_EQ(full, "/abs/x.png");

  // The result tells whether a separator was found, not whether the text changed: "a/b/" returns 1
  // and stays as it is.
  struct Cut {
    std::string in, out;
    int result;
  } cuts[] = {{"a/b/c.txt", "a/b/", 1}, {"a\\b", "a\\", 1}, {"a/b/", "a/b/", 1}, {"ソ", "ソ", 0}, {"", "", 0}};
  // Each case is taken by value because cutFileName edits its argument in place.
  for (auto c : cuts) {
    EXPECT_EQ(cutFileName(c.in), c.result);
    EXPECT_EQ(c.in, c.out);
  }
  // The result is the index of the final separator, with 0 standing for none.
  EXPECT_EQ(findTrailingSeparator("a/b/"), 3);
  EXPECT_EQ(findTrailingSeparator("ソ"), 0);  // its trail byte is no separator
  EXPECT_EQ(findTrailingSeparator("ab"), 0);
  std::string s = "a\\ソ\\b";
  EXPECT_EQ(toSlashPath(s), "a/ソ/b");
  EXPECT_EQ(toBackslashPath(s), "a\\ソ\\b");
}

TEST(Paths, KindsFoldersRenameRemove) {
  TempDir dir;
  std::string base = dir.path().string() + "/";
  dir.write("a/f.txt", "x");
  // The kinds are 1 for a folder, 0 for a file and -1 for nothing there.
  EXPECT_EQ(getPathKind((base + "a/").c_str()), 1);
  EXPECT_EQ(getPathKind((base + "a\\f.txt").c_str()), 0);
  // A trailing separator does not turn a file into a folder or a missing path.
  EXPECT_EQ(getPathKind((base + "a/f.txt/").c_str()), 0);
  EXPECT_EQ(getPathKind((base + "b").c_str()), -1);

  EXPECT_EQ(createFolder((base + "a/b/c/").c_str()), 1);  // only a exists: b and c are made
  EXPECT_EQ(getPathKind((base + "a/b/c").c_str()), 1);
  // The part after the last separator is taken as a file name and not created, so a folder needs
  // its closing separator to be made.
  EXPECT_EQ(createFolder((base + "x/y/file.txt").c_str()), 1);  // up to the last separator
  EXPECT_EQ(getPathKind((base + "x/y").c_str()), 1);
  EXPECT_EQ(getPathKind((base + "x/y/file.txt").c_str()), -1);
  EXPECT_EQ(createFolder(""), 1);
  std::string deep = base;  // longer than a 256-byte buffer
  // Each name is 100 bytes, within the usual limit for a single name, while the three together
  // take the path past 300.
  for (int i = 0; i < 3; ++i) deep += std::string(100, char('d' + i)) + "/";
  EXPECT_EQ(createFolder(deep.c_str()), 1);
  EXPECT_EQ(getPathKind(deep.c_str()), 1);
  dir.write("a/g.txt", "g");
  EXPECT_EQ(createFolder((base + "a/f.txt").c_str()), 1);  // exists

  // A rename never replaces an existing target, whereas the copy on the next line does.
  EXPECT_EQ(fileRename((base + "a/f.txt").c_str(), (base + "a/g.txt").c_str()), 0);
  EXPECT_EQ(fileCopy((base + "a/f.txt").c_str(), (base + "a/g.txt").c_str()), 1);
  // Reading "x" shows that the copy replaced the "g", and that the refused rename left its source
  // in place.
  EXPECT_EQ(TempDir::read(base + "a/g.txt"), "x");
  EXPECT_EQ(fileRename((base + "a/f.txt").c_str(), (base + "a/h.txt").c_str()), 1);
  EXPECT_EQ(fileRemove((base + "a/h.txt").c_str()), 1);
  EXPECT_EQ(fileRemove((base + "a/h.txt").c_str()), 0);
  EXPECT_EQ(getFileTimeMs((base + "nothing").c_str()), 0u);
  EXPECT_GT(getFileTimeSec((base + "a/g.txt").c_str()), 1600000000u);
}

TEST(Paths, ListFilesSortedOverSubfoldersWithoutThumbsDb) {
  TempDir dir;
  for (const char* f : {"b.png", "a.PNG", "c.jpg", "Thumbs.db", ".hidden.png", "sub/z.png", "sub/deeper/m.png",
                        ".git/x.png", "sub/Thumbs.db"})
    dir.write(f, "x");
  std::string base = dir.path().string() + "/";
  // Flag 1 descends into subfolders. The pattern ignores letter case, names starting with a dot
  // are left out for files and folders alike, and the order follows the whole path, so sub/deeper
  // comes before sub/z.png.
  auto list = listFiles(base.c_str(), "*.png", 1, nullptr);
  std::vector<std::string> expected = {base + "a.PNG", base + "b.png", base + "sub/deeper/m.png", base + "sub/z.png"};
  EXPECT_EQ(list, expected);
  // Flag 2 reverses the order and combines with flag 1.
  auto desc = listFiles(base.c_str(), "*.png", 1 | 2, nullptr);
  EXPECT_EQ(desc, std::vector<std::string>(expected.rbegin(), expected.rend()));
  // No wildcard: no descent. A backslash folder gives backslash separators.
  std::string back = base + "sub";
  toBackslashPath(back);
  EXPECT_EQ(listFiles(back.c_str(), "z.png", 1, nullptr), std::vector<std::string>{back + "\\z.png"});
  // A file given in place of a folder is returned as the only entry.
  EXPECT_EQ(listFiles((base + "b.png").c_str(), "*", 0, nullptr), std::vector<std::string>{base + "b.png"});
  EXPECT_TRUE(listFiles((base + "none/").c_str(), "*", 0, nullptr).empty());
  // Flag 4 sorts katakana with hiragana and letters without case.
  TempDir kana;
  // The names go to disk in UTF-8, while the list is expected back in Shift-JIS.
  for (const char* f : {"い.txt", "ア.txt", "B.txt", "a.txt"}) kana.write(platform::sjisToUtf8(f), "k");
  std::string kb = kana.path().string() + "/";
  // Plain byte order would put B (0x42) before a (0x61) and い (lead 0x82) before ア (lead 0x83);
  // folding reverses both pairs.
  EXPECT_EQ(listFiles(kb.c_str(), "*.txt", 4, nullptr),
            (std::vector<std::string>{kb + "a.txt", kb + "B.txt", kb + "ア.txt", kb + "い.txt"}));
}

TEST(Paths, StreamReadsAndWholeFileWrites) {
  TempDir dir;
  std::string f = dir.file("w.bin");
  EXPECT_EQ(writeBufferToFile(f.c_str(), std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9), "wb"), 1);
  EXPECT_EQ(writeBufferToFile(f.c_str(), std::string("\x0A", 1), "ab"), 1);
  // A folder cannot be opened for writing, so the call reports failure.
  EXPECT_EQ(writeBufferToFile(dir.path().c_str(), "x", "wb"), 0);
  std::FILE* in = std::fopen(f.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(readU8(in), 1u);
  // Bytes 02 03 04 05 follow the one already read, and the lowest comes first in the value.
  EXPECT_EQ(readU32(in), 0x05040302u);
  uint64_t v;
  EXPECT_FALSE(readU64(in, v));  // only 5 bytes left
  std::fclose(in);
  EXPECT_FALSE(getExeFolder().empty());
  EXPECT_EQ(getExeFolder().back(), '/');
}

}  // namespace
