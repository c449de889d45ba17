// A scratch folder for one test, removed with everything in it when the test ends, once the programs
// the test started that still work in it have ended.
#pragma once
#include <filesystem>
#include <string>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Path of a file in the folder, as a string with a trailing component.
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  // Writes bytes to a file in the folder (creating sub-folders) and returns its path.
  std::string write(const std::string& name, const std::string& bytes) const;
  // Reads a whole file; empty when missing.
  static std::string read(const std::string& path);

 private:
  std::filesystem::path path_;
};
