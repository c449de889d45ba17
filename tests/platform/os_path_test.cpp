#include "platform/os/path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/os/atomic_file.h"
#include "platform/os/file_system.h"
#include "platform/os/library.h"
#include "platform/os/text_encoding.h"
#include "support/temp_dir.h"

namespace {

using platform::toOsPath;

TEST(OsPath, ConversionKeepsTrailBytesAndTurnsBackslashes) {
  struct Case {
    const char* engine;
    std::string os;
  } cases[] = {
      {"bg\\ev01.png", "bg/ev01.png"},
      {"a/b\\c", "a/b/c"},
      // ソ is 0x83 0x5C: its trail byte is no separator.
      {"ソフト\\x.txt", platform::sjisToUtf8("ソフト") + "/x.txt"},
      {"表\\", platform::sjisToUtf8("表") + "/"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(toOsPath(c.engine), c.os) << c.engine;
}

TEST(OsPath, AbsolutePaths) {
  struct Case {
    const char* path;
    bool absolute;
  } cases[] = {{"/usr/x", true}, {"\\x", true}, {"C:/game", true}, {"http://x", true},
               {"bg/a.png", false}, {"", false}, {"ソ:", true}, {"a", false}};
  for (const auto& c : cases) EXPECT_EQ(platform::isAbsolutePath(c.path), c.absolute) << c.path;
}

// A file named in UTF-8 on disk is found by its Shift-JIS path, in any ASCII case, with either separator.
TEST(OsPath, SjisNameFoundByItsPathInOtherCase) {
  TempDir dir;
  std::string folderUtf8 = platform::sjisToUtf8("Data/ソフト");
  dir.write(folderUtf8 + "/" + platform::sjisToUtf8("画像.PNG"), "pixels");
  std::string base = *platform::utf8ToSjis(dir.path().string() + "/");
  for (const char* rel : {"Data/ソフト/画像.PNG", "data/ソフト/画像.png", "DATA\\ソフト\\画像.Png"}) {
    std::FILE* f = platform::openStream(base + rel, "rb");
    ASSERT_NE(f, nullptr) << rel;
    char buf[16] = {};
    EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 6u);
    EXPECT_STREQ(buf, "pixels");
    std::fclose(f);
    EXPECT_EQ(platform::pathKind(base + rel), platform::PathKind::File);
  }
  EXPECT_EQ(platform::pathKind(base + "data/ソフト/"), platform::PathKind::Folder);
  EXPECT_EQ(platform::pathKind(base + "data/ソフト/画像.jpg"), platform::PathKind::Missing);
  // A new file goes into the existing folder of other case.
  ASSERT_TRUE(platform::writeFileAtomically(base + "DATA/ソフト/new.txt", "n"));
  EXPECT_EQ(TempDir::read(dir.file(folderUtf8 + "/new.txt")), "n");
  // Appending goes to the file of other case, as on Windows, not to a second file beside it.
  std::FILE* log = platform::openStream(base + "data/ソフト/NEW.TXT", "a");
  ASSERT_NE(log, nullptr);
  std::fputs("+", log);
  std::fclose(log);
  EXPECT_EQ(TempDir::read(dir.file(folderUtf8 + "/new.txt")), "n+");
}

TEST(OsPath, AFolderOnThePathMayDifferInCaseFromAFileBesideIt) {
  // The program "Launcher" and the loose files of "Launcher/" in one folder, as "Launcher.exe" and
  // "Launcher\" share one on Windows.
  TempDir dir;
  dir.write("Launcher", "program");
  dir.write("launcher/Launcher.csv", "table");
  const std::string base = dir.path().string() + "/";
  EXPECT_EQ(platform::resolveOsPath(base + "Launcher/Launcher.csv"), base + "launcher/Launcher.csv");
  EXPECT_EQ(platform::resolveOsPath(base + "Launcher"), base + "Launcher");
  EXPECT_EQ(platform::pathKind(base + "LAUNCHER/launcher.CSV"), platform::PathKind::File);
  // With no folder of that name the path stays as written, and opening it fails.
  dir.write("Setting", "program");
  EXPECT_EQ(platform::resolveOsPath(base + "Setting/x.csv"), base + "Setting/x.csv");
  EXPECT_EQ(platform::pathKind(base + "Setting/x.csv"), platform::PathKind::Missing);
}

TEST(OsPath, ProgramFolderIsTheStartPathNotTheLinkTarget) {
  TempDir dir;
  std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  std::filesystem::create_symlink(exe, dir.path() / "Game");
  platform::setProgramPath((dir.path() / "Game").c_str());
  EXPECT_EQ(platform::programFolder(), dir.path().string() + "/");
  platform::setProgramPath(nullptr);
  EXPECT_EQ(platform::programFolder(), std::filesystem::path(exe).parent_path().string() + "/");
}

TEST(OsPath, DocumentsFolderFromXdgThenHome) {
  TempDir dir;
  std::string home = dir.path().string();
  const char* oldHome = std::getenv("HOME");
  std::string savedHome = oldHome ? oldHome : "";
  ::setenv("HOME", home.c_str(), 1);
  ::unsetenv("XDG_DOCUMENTS_DIR");
  ::setenv("XDG_CONFIG_HOME", (home + "/cfg").c_str(), 1);
  EXPECT_EQ(platform::documentsFolder(), home + "/Documents");
  dir.write("cfg/user-dirs.dirs", "# x\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_DOCUMENTS_DIR=\"$HOME/Docs/\"\n");
  EXPECT_EQ(platform::documentsFolder(), home + "/Docs");
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace

namespace {

TEST(OsLibrary, DllNamesMapToSharedLibrariesInTheProgramFolder) {
  TempDir dir;
  dir.write("Game", "");
  dir.write("plugin/wuvorbis.so", "");
  dir.write("own.so", "");
  platform::setProgramPath((dir.path() / "Game").c_str());
  std::string base = dir.path().string() + "/";
  struct Case {
    std::string name, path;
  } cases[] = {
      {"plugin/wuvorbis.dll", base + "plugin/wuvorbis.so"},
      {"plugin/WUVORBIS.DLL", base + "plugin/wuvorbis.so"},
      {"wuvorbis.dll", base + "plugin/wuvorbis.so"},  // the plugin folder is the search folder
      {"own.dll", base + "own.so"},
      {base + "own.so", base + "own.so"},
      {"missing.dll", ""},
      {"plugin", ""},  // a folder is no library
  };
  for (const auto& c : cases) EXPECT_EQ(platform::findLibraryPath(c.name), c.path) << c.name;
  platform::setProgramPath(nullptr);
}

}  // namespace
