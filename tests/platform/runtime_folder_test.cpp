// The runtime folder a program gives itself when its environment names none: a private folder of
// the user's in the temporary folder, never one somebody else could have prepared.
#include "platform/os/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Keeps a variable of the environment and puts it back.
class SavedVariable {
 public:
  // Keeps the name's pointer, so the name must outlive the object, as the literals here do. The
  // value is copied because a later setenv may invalidate what getenv returned.
  explicit SavedVariable(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) value_ = v;
  }
  // A variable that was unset is unset again, not left as an empty string.
  ~SavedVariable() {
    if (value_) setenv(name_, value_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> value_;
};

// The temporary folder of one case (TMPDIR names it, so TempDir cannot make it).
class Folder {
 public:
  explicit Folder(fs::path path) : path_(std::move(path)) { fs::create_directories(path_); }
  const fs::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  // Returns the full path, so a case can write a file and name it as the variable's value in one
  // step.
  std::string write(const std::string& name, const std::string& bytes) const {
    std::FILE* f = std::fopen(file(name).c_str(), "wb");
    if (f) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    return file(name);
  }

 private:
  fs::path path_;
};

// Looks at the entry itself with lstat: a link to a folder does not pass S_ISDIR. A missing entry
// gives 0, which fails it too.
mode_t modeOf(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

TEST(RuntimeFolder, APrivateFolderWhenTheEnvironmentNamesNone) {
  SavedVariable keepRuntime("XDG_RUNTIME_DIR"), keepTmp("TMPDIR");
  // For user id 1000 this is "runtime-1000".
  const std::string own = "runtime-" + std::to_string(geteuid());
  // Kept leaves the variable as it was, Own is the folder named above, and Fresh is that name with
  // "-" and a further part, used when something else holds the plain name.
  enum class Expect { Kept, Own, Fresh };
  const struct {
    const char* what;
    std::function<std::optional<std::string>(const Folder&)> setUp;  // the variable's value, or unset
    Expect expect;
  } cases[] = {
      {"unset", [](const Folder&) { return std::nullopt; }, Expect::Own},
      {"empty", [](const Folder&) { return std::string(); }, Expect::Own},
      {"relative", [](const Folder&) { return std::string("run/user"); }, Expect::Own},
      {"a folder that is not there", [](const Folder& t) { return t.file("gone"); }, Expect::Own},
      {"a file, not a folder", [](const Folder& t) { return t.write("file", "x"); }, Expect::Own},
      {"a folder that is there is kept",
       [](const Folder& t) {
         fs::create_directory(t.path() / "mine");
         return t.file("mine");
       },
       Expect::Kept},
      {"our folder left open to others is closed",
       [own](const Folder& t) {
         fs::create_directory(t.path() / own);
         // Set outright, since the mode create_directory leaves depends on the umask. The check at
         // the end then sees 0755 turned into 0700.
         chmod(t.file(own).c_str(), 0755);
         return std::nullopt;
       },
       Expect::Own},
      {"a link in the folder's place is not followed",
       [own](const Folder& t) {
         // The link leads to a real folder, so code that followed it would find nothing amiss.
         fs::create_directory(t.path() / "elsewhere");
         fs::create_directory_symlink(t.path() / "elsewhere", t.path() / own);
         return std::nullopt;
       },
       Expect::Fresh},
      {"a file in the folder's place",
       [own](const Folder& t) {
         t.write(own, "x");
         return std::nullopt;
       },
       Expect::Fresh},
  };
  // Made before the loop changes TMPDIR, so it lies in the usual temporary folder and holds every
  // case's folder.
  TempDir all;
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder per case (1, 2, 3...), or the runtime folder made by one case would be found by
    // the next.
    const Folder tmp(all.path() / std::to_string(++number));
    setenv("TMPDIR", tmp.path().c_str(), 1);
    const std::optional<std::string> before = c.setUp(tmp);
    if (before) setenv("XDG_RUNTIME_DIR", before->c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
    platform::ensureRuntimeFolder();
    const char* after = std::getenv("XDG_RUNTIME_DIR");
    // Stops here on null, from which the string below cannot be built.
    ASSERT_NE(after, nullptr);
    const std::string folder = after;
    switch (c.expect) {
      case Expect::Kept:
        EXPECT_EQ(folder, *before);
        // Goes on to the next case, past the mode checks: a folder the environment named is
        // compared by its path alone.
        continue;
      case Expect::Own:
        EXPECT_EQ(folder, tmp.file(own));
        break;
      case Expect::Fresh:
        EXPECT_EQ(fs::path(folder).parent_path(), tmp.path());
        // A test for a prefix: "runtime-1000-x" gives 0, while plain "runtime-1000" gives npos and
        // fails.
        EXPECT_EQ(fs::path(folder).filename().string().rfind(own + "-", 0), 0u) << folder;
        break;
    }
    const mode_t mode = modeOf(folder);
    EXPECT_TRUE(S_ISDIR(mode)) << folder;
    EXPECT_EQ(mode & 0777, 0700u) << folder;
  }
}

}  // namespace
