/*
 * Runs the platform's file calls on real files in a temporary folder, and its clock calls on a
 * replaceable time source. The file tests check what a call returns, then read the disk back, so a
 * refused call must also leave the old contents alone. The atomic-write tests rest on one
 * convention: the temporary for a target is the target's path plus ".tmp". They plant, lock or
 * link that name before the call and look for it afterwards. The clock test swaps a process-wide
 * source and must put the real one back.
 */
#include "platform/os/atomic_file.h"
#include "platform/os/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>

#include "platform/os/clock.h"
#include "support/temp_dir.h"

namespace {

using platform::PathKind;

TEST(OsFiles, ReadingOpensRegularFilesOnly) {
  TempDir dir;
  dir.write("sub/a.txt", "a");
  // Cleared first so that EISDIR below can only come from this call. A plain fopen for reading
  // succeeds on a folder on Linux and fails only at the first read, so the refusal has to be made
  // at opening.
  errno = 0;
  EXPECT_EQ(platform::openStream(dir.file("sub"), "rb"), nullptr);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(platform::openStream(dir.file("sub/"), "r"), nullptr);
  std::FILE* f = platform::openStream(dir.file("sub/a.txt"), "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(platform::openStream(dir.file("missing"), "rb"), nullptr);
  EXPECT_EQ(errno, ENOENT);
}

// Archive entries are reached by seeking from the start; offsets past what a 32-bit long holds work.
TEST(OsFiles, SeekStreamMovesFromTheStart) {
  TempDir dir;
  std::FILE* f = platform::openStream(dir.write("a.bin", "abcdef"), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(platform::seekStream(f, 3));
  EXPECT_EQ(std::fgetc(f), 'd');
  EXPECT_TRUE(platform::seekStream(f, 1));
  EXPECT_EQ(std::fgetc(f), 'b');
  // 5 << 30 is 5368709120, more than 32 bits can hold, so a cut-off offset would show in ftello.
  // Seeking past the end of the file is allowed; only the read there gives EOF.
  const uint64_t far = uint64_t{5} << 30;
  EXPECT_TRUE(platform::seekStream(f, far));
  EXPECT_EQ(uint64_t(::ftello(f)), far);
  EXPECT_EQ(std::fgetc(f), EOF);
  // This offset does not fit a signed 64-bit file position and would turn into -1 if merely cast,
  // so it has to be refused.
  EXPECT_FALSE(platform::seekStream(f, UINT64_MAX));
  std::fclose(f);
}

TEST(OsFiles, MoveNeverReplacesCopyDoes) {
  TempDir dir;
  std::string a = dir.write("a.txt", "first"), b = dir.write("b.txt", "second");
  EXPECT_FALSE(platform::moveFileNoReplace(a, b));
  EXPECT_EQ(TempDir::read(a), "first");
  EXPECT_EQ(TempDir::read(b), "second");
  // The copy leaves a.txt in place, which the successful move below depends on.
  EXPECT_TRUE(platform::copyFileReplacing(a, b));
  EXPECT_EQ(TempDir::read(b), "first");
  std::string c = dir.file("c.txt");
  EXPECT_TRUE(platform::moveFileNoReplace(a, c));
  EXPECT_EQ(platform::pathKind(a), PathKind::Missing);
  EXPECT_EQ(TempDir::read(c), "first");
  // A copy whose source is missing must fail before it touches the target.
  EXPECT_FALSE(platform::copyFileReplacing(dir.file("none"), c));
  EXPECT_EQ(TempDir::read(c), "first");
}

TEST(OsFiles, RemoveTakesFilesNotFolders) {
  TempDir dir;
  // The folder is empty on purpose: the C library's remove() would delete an empty folder, while a
  // filled one would be refused anyway.
  std::filesystem::create_directories(dir.path() / "empty");
  EXPECT_FALSE(platform::removeFile(dir.file("empty")));
  EXPECT_EQ(platform::pathKind(dir.file("empty")), PathKind::Folder);
  std::string f = dir.write("f", "x");
  EXPECT_TRUE(platform::removeFile(f));
  EXPECT_FALSE(platform::removeFile(f));
}

TEST(OsFiles, FoldersTimesSizesAndListing) {
  TempDir dir;
  EXPECT_TRUE(platform::createFolders(dir.file("a/b/c/")));
  EXPECT_EQ(platform::pathKind(dir.file("a/b/c")), PathKind::Folder);
  std::string f = dir.write("a/x.bin", std::string(1234, 'z'));
  EXPECT_EQ(platform::fileSize(f), 1234u);
  EXPECT_FALSE(platform::fileSize(dir.file("a")).has_value());
  auto t0 = platform::fileTimeMs(f);
  ASSERT_TRUE(t0.has_value());
  // The tolerance is one day in milliseconds, wide enough for clock differences yet far too narrow
  // for another epoch or for seconds.
  EXPECT_NEAR(double(*t0), double(std::time(nullptr)) * 1000, 86400e3);  // counted from 1970
  std::filesystem::last_write_time(f, std::filesystem::last_write_time(f) - std::chrono::seconds(1000));
  // 1000 seconds back is 1000000 ms. The shift is in whole seconds, so the part below a second
  // stays the same and exact equality holds.
  EXPECT_EQ(platform::fileTimeMs(f), *t0 - 1000000);
  EXPECT_FALSE(platform::fileTimeMs(dir.file("a")).has_value());
  auto entries = platform::listFolder(dir.file("a"));
  // Two entries mean that "." and ".." are left out and that a/b/c, one level deeper, is not
  // listed.
  ASSERT_EQ(entries.size(), 2u);
  // Sorted here because the test relies on no particular order from the listing.
  std::sort(entries.begin(), entries.end(), [](auto& l, auto& r) { return l.name < r.name; });
  EXPECT_EQ(entries[0].name, "b");
  EXPECT_TRUE(entries[0].isFolder);
  EXPECT_EQ(entries[1].name, "x.bin");
  EXPECT_FALSE(entries[1].isFolder);
  EXPECT_TRUE(platform::listFolder(dir.file("nothing")).empty());
}

// Case is ignored, and "*.*" also matches a name without a dot. The last rows guard double-byte
// names: ソ and ゾ share their first byte in Shift-JIS, so both bytes must be compared.
TEST(OsFiles, WindowsWildcards) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.png", "ev01.png", true},     {"*.png", "EV01.PNG", true},   {"*.png", "ev01.png.bak", false},
      {"*.*", "README", true},         {"ev??.png", "ev01.png", true}, {"ev??.png", "ev1.png", false},
      {"*", "", true},                 {"a*b*c", "aXbYbZc", true},     {"a*b*c", "aXbYbZ", false},
      {"?.txt", "表.txt", true},        // one double-byte character is one '?'
      {"ソ*", "ソフト", true},          {"*ト", "ソフト", true},
      {"ソ", "ゾ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::matchWildcard(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(OsFiles, AtomicWriteReplacesWholeAndRefusesFolders) {
  TempDir dir;
  std::string f = dir.write("s.dat", "old old old");
  EXPECT_TRUE(platform::writeFileAtomically(f, "new"));
  EXPECT_EQ(TempDir::read(f), "new");
  EXPECT_FALSE(platform::writeFileAtomically(dir.path().string(), "x"));
  // Nothing but the file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A write killed half-way leaves the target's one temporary file; the next write takes it over, so
// temporaries never pile up beside the file, and a copy does the same.
TEST(OsFiles, KilledWriteLeavesOneTemporaryThatTheNextWriteTakesOver) {
  TempDir dir;
  const std::string f = dir.write("s.dat", "old");
  dir.write("s.dat.tmp", "half-written by a killed run");
  EXPECT_TRUE(platform::writeFileAtomically(f, "new"));
  EXPECT_EQ(TempDir::read(f), "new");
  EXPECT_FALSE(std::filesystem::exists(f + ".tmp"));
  dir.write("s.dat.tmp", "left again");
  EXPECT_TRUE(platform::copyFileReplacing(f, dir.file("copy.dat")));
  EXPECT_TRUE(platform::writeFileAtomically(f, "newer"));
  EXPECT_EQ(TempDir::read(f), "newer");
  EXPECT_EQ(TempDir::read(dir.file("copy.dat")), "new");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
  // A link at the temporary name is never followed.
  std::filesystem::create_symlink(dir.file("elsewhere.txt"), f + ".tmp");
  // The link's target does not exist, so an open that followed the link would create
  // elsewhere.txt; the last check looks for exactly that.
  EXPECT_FALSE(platform::writeFileAtomically(f, "x"));
  EXPECT_EQ(TempDir::read(f), "newer");
  EXPECT_FALSE(std::filesystem::exists(dir.file("elsewhere.txt")));
}

// A real write error part-way (the file-size limit, in a child process, as a full disk gives one):
// every way of writing a file whole keeps the old file and leaves no temporary file.
TEST(OsFiles, AWriteThatFailsPartWayKeepsTheOldFileWhole) {
  using Write = bool (*)(const std::string& target, const std::string& source, const std::string& bytes);
  // The lambdas capture nothing, so they convert to one plain function type; each ignores the
  // argument it has no use for.
  const struct {
    const char* what;
    Write write;
  } ways[] = {
      {"bytes", [](const std::string& target, const std::string&, const std::string& bytes) {
         return platform::writeFileAtomically(target, bytes);
       }},
      {"copy", [](const std::string& target, const std::string& source, const std::string&) {
         return platform::copyFileReplacing(source, target);
       }},
      {"stream", [](const std::string& target, const std::string&, const std::string& bytes) {
         // On a short write the function returns without commit(), and the object's destruction
         // must then remove the temporary. The caller reads errno after that, so the cleanup may
         // not disturb it.
         platform::AtomicFile file;
         std::FILE* out = file.open(target) ? file.stream() : nullptr;
         return out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() && file.commit();
       }},
  };
  TempDir dir;
  // Four times the 64 KiB limit set below, so the failure comes after some bytes could already be
  // written.
  const std::string bytes(256 * 1024, 'n');
  const std::string source = dir.write("big.src", bytes);
  for (const auto& w : ways) {
    SCOPED_TRACE(w.what);
    const std::string target = dir.write("s.dat", "old old old");
    // The limit is set in a child because it applies to the whole process, and a lowered hard
    // limit cannot be raised again without privilege; the later tests would inherit it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit limit{64 * 1024, 64 * 1024};
      // By default SIGXFSZ kills the process. Ignored, it lets the write return with EFBIG, the
      // error tested here.
      signal(SIGXFSZ, SIG_IGN);
      const bool refused = setrlimit(RLIMIT_FSIZE, &limit) == 0 && !w.write(target, source, bytes) && errno == EFBIG;
      // _exit skips exit handlers and the flushing of stdio buffers copied from the parent, so the
      // child's only output is its status.
      _exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write did not fail with EFBIG";
    EXPECT_EQ(TempDir::read(target), "old old old");
    EXPECT_FALSE(std::filesystem::exists(target + ".tmp"));
  }
}

// A temporary that a killed write left is removed; one that a write holds (locked) stays, and so
// does a link at the name.
TEST(OsFiles, StaleTemporaryIsRemovedUnlessAWriteHoldsIt) {
  TempDir dir;
  const std::string f = dir.write("s.dat", "whole");
  EXPECT_FALSE(platform::removeStaleTemporary(f));
  dir.write("s.dat.tmp", "half-written by a killed run");
  // flock belongs to the open file description, not to the process, so a lock held here also
  // blocks another open of the same file by the call under test. Closing the descriptor releases
  // it, and the same call then succeeds.
  const int held = ::open((f + ".tmp").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  EXPECT_FALSE(platform::removeStaleTemporary(f));
  EXPECT_TRUE(std::filesystem::exists(f + ".tmp"));
  ::close(held);
  EXPECT_TRUE(platform::removeStaleTemporary(f));
  EXPECT_FALSE(std::filesystem::exists(f + ".tmp"));
  EXPECT_EQ(TempDir::read(f), "whole");
  std::filesystem::create_symlink(dir.file("elsewhere.txt"), f + ".tmp");
  EXPECT_FALSE(platform::removeStaleTemporary(f));
  EXPECT_TRUE(std::filesystem::is_symlink(f + ".tmp"));
}

uint32_t g_fakeNow = 0;
uint32_t fakeClock() { return g_fakeNow; }

TEST(OsClock, SignedDifferenceAcrossTheWrap) {
  platform::setClockSource(fakeClock);
  g_fakeNow = 0xFFFFFFF0u;
  uint32_t start = platform::timeMs();
  g_fakeNow = 0x10u;
  // From 0xFFFFFFF0 there are 0x10 ticks to the wrap and 0x10 after it, 0x20 in all. The reverse
  // order must give the negative value, not a huge unsigned one.
  EXPECT_EQ(platform::timeDiff(platform::timeMs(), start), 0x20);
  EXPECT_EQ(platform::timeDiff(start, platform::timeMs()), -0x20);
  // Null brings back the real clock. Without it the sleep below would measure nothing, and later
  // tests would read the fixed fake time.
  platform::setClockSource(nullptr);
  uint32_t a = platform::timeMs();
  platform::sleepMs(5);
  EXPECT_GE(platform::timeDiff(platform::timeMs(), a), 5);
}

}  // namespace
